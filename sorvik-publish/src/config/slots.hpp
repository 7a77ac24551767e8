#pragma once
// The process-wide configuration slots. `load_config` is the only writer of
// PROJECT_CONFIG and `load_theme_config` the only writer of THEME_CONFIG; the lookups
// read them. Both start empty.
#include "base/src/slot.hpp"
#include "sorvik-publish/src/config/records.hpp"

namespace config {

extern utils::Slot<ProjectConfig> PROJECT_CONFIG;
extern utils::Slot<ThemeConfig> THEME_CONFIG;

}  // namespace config
