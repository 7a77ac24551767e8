/*
 * Runs a load once on the caller's thread, then connects a file watcher to a ReloadGroup that
 * holds the load for later runs. The watcher's handler shares ownership of the group, so the group
 * lives at least as long as the handler.
 */
#include "sorvik-publish/src/preview/hot_reload.hpp"

#include <chrono>

#include "base/src/log.hpp"
#include "sorvik-publish/src/preview/reload_group.hpp"

namespace preview {

namespace {

constexpr const char* kTarget = "sorvik_publish::preview";
constexpr std::chrono::milliseconds kDebounceWindow{2000};
constexpr std::chrono::milliseconds kBusyPeriod{4000};

}  // namespace

utils::Result<std::unique_ptr<FsWatcher>> hot_reload(boost::asio::io_context* io, const std::vector<std::string>& paths,
                                                     bool watch, std::function<void()> load) {
    load();
    if (!watch) return std::unique_ptr<FsWatcher>();
    if (!io) return utils::fail("the runtime is not running");

    auto group = std::make_shared<ReloadGroup>(*io, std::move(load), kBusyPeriod);
    auto watcher = TRY(FsWatcher::create(kDebounceWindow, [group](const WatchBatch& batch) { group->on_batch(batch); }));
    // Called before any path is registered, so file changes cannot reach the group ahead of it.
    group->start();
    for (const std::string& path : paths) {
        LOG_INFO(kTarget, "watch {}", path);
        // An early return destroys the watcher, which ends its thread and the watches already
        // made.
        if (auto watched = watcher->watch(path); !watched) return std::unexpected(std::move(watched.error()));
    }
    return watcher;
}

}  // namespace preview
