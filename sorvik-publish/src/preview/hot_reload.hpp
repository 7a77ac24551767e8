#pragma once
// Keeping one input of the preview server current: its load runs once, and with
// watching on, its paths are watched and the load reruns after they change (a 2 s
// debounce window, then a 4 s busy period after each load; see ReloadGroup).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <boost/asio/io_context.hpp>

#include "base/src/error.hpp"
#include "sorvik-publish/src/preview/fs_watcher.hpp"

namespace preview {

// Runs `load` once; with `watch` off returns no handle. Otherwise logs "watch <path>"
// for each path in order and watches it (a directory with everything below it); the
// first path that cannot be watched is the error. The returned handle ends the
// watching when dropped; the group's task lives on `io` until the process ends.
utils::Result<std::unique_ptr<FsWatcher>> hot_reload(boost::asio::io_context* io, const std::vector<std::string>& paths,
                                                     bool watch, std::function<void()> load);

}  // namespace preview
