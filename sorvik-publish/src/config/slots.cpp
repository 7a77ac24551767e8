/*
 * Defines the shared configuration slots and the per-thread pointer through which a pin overrides
 * them.
 */
#include "sorvik-publish/src/config/slots.hpp"

namespace config {

utils::Slot<ProjectConfig> PROJECT_CONFIG;
utils::Slot<ThemeConfig> THEME_CONFIG;

namespace {
thread_local const ConfigSnapshot* pinned_snapshot = nullptr;
}  // namespace

// Only the address is kept, so the snapshot must outlive the pin. Pins must end in reverse order,
// since each restores its predecessor.
ConfigPin::ConfigPin(const ConfigSnapshot& snapshot) : previous_(pinned_snapshot) { pinned_snapshot = &snapshot; }

ConfigPin::~ConfigPin() { pinned_snapshot = previous_; }

const ConfigSnapshot* ConfigPin::pinned() { return pinned_snapshot; }

// The result may refer to `storage`, which must therefore outlive its use; under a pin `storage`
// stays untouched.
const ConfigSnapshot& ConfigSnapshot::current(ConfigSnapshot& storage) {
    if (pinned_snapshot) return *pinned_snapshot;
    storage = load();
    return storage;
}

}  // namespace config
