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
    // The thread's pinned snapshot (see ConfigPin), else `storage` loaded from the slots.
    static const ConfigSnapshot& current(ConfigSnapshot& storage);
};

// For its life, the lookups called without a snapshot read `snapshot` on this thread
// instead of the slots: a page render sees the configurations its request loaded at
// its start, and no lookup pays a slot read. Pins nest; other threads are not affected.
class ConfigPin {
public:
    explicit ConfigPin(const ConfigSnapshot& snapshot);
    ~ConfigPin();
    ConfigPin(const ConfigPin&) = delete;
    ConfigPin& operator=(const ConfigPin&) = delete;

    // This thread's innermost pinned snapshot, or nullptr.
    static const ConfigSnapshot* pinned();

private:
    const ConfigSnapshot* previous_;
};

}  // namespace config
