/*
 * Publishes and reads the settings through one global slot; a snapshot already handed out stays
 * valid.
 */
#include "i18n/src/setup.hpp"

namespace i18n::setup {

utils::Slot<SetupConf> SHARED_SETTINGS;

void SetupConf::register_(SetupConf conf) { SHARED_SETTINGS.store(std::move(conf)); }

std::shared_ptr<const SetupConf> SetupConf::shared() { return SHARED_SETTINGS.load(); }

}  // namespace i18n::setup
