#pragma once
// The process-wide configuration slots. `load_config` is the only writer of
// PROJECT_CONFIG and `load_theme_config` the only writer of THEME_CONFIG; the lookups
// read them. Both start empty.
#include "base/src/slot.hpp"
#include "sorvik-publish/src/config/records.hpp"

namespace config {

extern utils::Slot<ProjectConfig> PROJECT_CONFIG;
extern utils::Slot<ThemeConfig> THEME_CONFIG;

// Both configurations as one reader sees them: each slot loaded once, kept to the
// reader's end, so a reload in between never mixes two versions.
struct ConfigSnapshot {
    std::shared_ptr<const ProjectConfig> site;
    std::shared_ptr<const ThemeConfig> theme;

    static ConfigSnapshot load() { return {PROJECT_CONFIG.load(), THEME_CONFIG.load()}; }
};

}  // namespace config
