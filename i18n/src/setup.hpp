#pragma once
// The process-wide language settings: the current bundle, replaced whole by each
// successful pack load and read as snapshots by the translation function.
#include <memory>

#include "base/src/slot.hpp"
#include "i18n/src/lang.hpp"

namespace i18n::setup {

struct SetupConf {
    std::shared_ptr<const LangBundle> bundle;

    // Publishes the settings in SHARED_SETTINGS, replacing the previous ones.
    static void register_(SetupConf conf);
    // A snapshot of the current settings; null before the first register_.
    static std::shared_ptr<const SetupConf> shared();
};

extern utils::Slot<SetupConf> SHARED_SETTINGS;

}  // namespace i18n::setup
