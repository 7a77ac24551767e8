/*
 * Holds the one process-wide settings slot, which register_ replaces whole and shared reads.
 */
#include "tpls/src/setup.hpp"

namespace tpls::setup {

utils::Slot<SetupConf> SHARED_SETTINGS;

void SetupConf::register_(SetupConf conf) { SHARED_SETTINGS.store(std::move(conf)); }

std::shared_ptr<const SetupConf> SetupConf::shared() { return SHARED_SETTINGS.load(); }

}  // namespace tpls::setup
