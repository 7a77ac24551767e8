#pragma once
// The shared template set every page renders with: the current set in an atomic cell
// that readers snapshot without locks, plus an optional overlay set merged over it.
//
// Use: SharedTemra::create_from_loader_with_assets(TplDirSource(tpls_dir), &manifest_src)
// loads and publishes the theme; `overwrite(site_set)` lays the program's own functions
// and filters over it (the overlay's names win, the templates stay the loaded ones);
// readers call `try_temra()` for every render and keep the snapshot for that render.
// `overwrite` and `maybe_extend` belong to the one load that builds the SharedTemra,
// before it is published; `init` and `try_temra` may run on any thread at any time.
#include <memory>
#include <optional>

#include "base/src/embed.hpp"
#include "base/src/error.hpp"
#include "base/src/slot.hpp"
#include "template-engine/src/temra.hpp"
#include "tpls/src/load_tpls.hpp"

namespace tpls {

class SharedTemra {
public:
    using Snapshot = std::shared_ptr<const temra::Temra>;

    // An empty cell of its own, no overlay, preference unset.
    static SharedTemra new_() { return SharedTemra(); }
    SharedTemra() : current_(std::make_shared<utils::Slot<temra::Temra>>()) {}

    // Loads through the loader (which is used up) with the asset source and publishes
    // the result as the current set; a load error is returned as it is.
    static utils::Result<SharedTemra> create_from_loader_with_assets(LoadTpls&& loader, const embed::Embed* assets);

    // Publishes `set` as the current set, whole; the overlay is not applied.
    void init(temra::Temra set) const;
    // Stores `overlay` (replacing an earlier one) and republishes with the overlay first.
    utils::Result<void> overwrite(temra::Temra overlay);
    // Records the first explicit preference (true: overlay's names win) and, when there
    // are an overlay and a current set, publishes their merge. A failed merge leaves
    // the current set as it was.
    utils::Result<void> maybe_extend(std::optional<bool> overlay_first);

    // A snapshot of the current set, or "templates not initialize".
    utils::Result<Snapshot> try_temra() const;

private:
    std::shared_ptr<utils::Slot<temra::Temra>> current_;
    std::optional<temra::Temra> overlay_;
    std::optional<bool> overlay_first_;
};

}  // namespace tpls
