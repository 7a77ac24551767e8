/*
 * Publishes template sets through a cell that copies of a SharedTemra have in common. Merging
 * works on a clone and stores the result as a new set, so snapshots taken earlier do not change
 * under their readers.
 */
#include "tpls/src/shared_temra.hpp"

#include "tpls/src/engine_error.hpp"

namespace tpls {

utils::Result<SharedTemra> SharedTemra::create_from_loader_with_assets(LoadTpls&& loader,
                                                                       const embed::Embed* assets) {
    SharedTemra shared = new_();
    temra::Temra loaded = TRY(loader.load_with_assets(assets));
    shared.init(std::move(loaded));
    return shared;
}

// Const because the pointer to the cell stays the same; just the cell's content is replaced.
void SharedTemra::init(temra::Temra set) const {
    current_->store(std::make_shared<const temra::Temra>(std::move(set)));
}

utils::Result<void> SharedTemra::overwrite(temra::Temra overlay) {
    overlay_.reset();
    overlay_.emplace(std::move(overlay));
    return maybe_extend(true);
}

utils::Result<void> SharedTemra::maybe_extend(std::optional<bool> overlay_first) {
    // The first preference sticks: after maybe_extend(false), the true passed by overwrite no
    // longer counts.
    if (overlay_first && !overlay_first_) overlay_first_ = overlay_first;
    if (!overlay_) return {};
    Snapshot current = current_->load();
    if (!current) return {};
    bool overlay_wins = overlay_first_.value_or(false);
    // The set whose names win is the one cloned, and the other is then added to it.
    temra::Temra merged = overlay_wins ? overlay_->clone() : current->clone();
    const temra::Temra& other = overlay_wins ? *current : *overlay_;
    if (auto extended = merged.extend(other); !extended)
        return utils::fail(from_engine_error(extended.error()));
    init(std::move(merged));
    return {};
}

utils::Result<SharedTemra::Snapshot> SharedTemra::try_temra() const {
    Snapshot current = current_->load();
    if (!current) return utils::fail("templates not initialize");
    return current;
}

}  // namespace tpls
