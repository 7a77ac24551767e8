#pragma once
// The process-wide template-service settings: replaced whole at every successful
// template load, read as snapshots by the asset functions and the error pages.
#include <memory>
#include <optional>
#include <string>

#include "base/src/slot.hpp"
#include "template-engine/src/context.hpp"
#include "tpls/src/shared_temra.hpp"

namespace tpls::setup {

struct SetupConf {
    // URL prefix of published assets.
    std::string cdn_prefix;
    // The template set the error pages render with.
    std::shared_ptr<const SharedTemra> templates;
    // Entries added to every error page's context.
    std::optional<temra::Context> context;
    // Directory of the script function's module files.
    std::optional<std::string> js_module_dir;

    // Stores the settings in SHARED_SETTINGS, replacing the previous ones.
    static void register_(SetupConf conf);
    // A snapshot of the current settings; null before the first register_.
    static std::shared_ptr<const SetupConf> shared();
};

extern utils::Slot<SetupConf> SHARED_SETTINGS;

}  // namespace tpls::setup
