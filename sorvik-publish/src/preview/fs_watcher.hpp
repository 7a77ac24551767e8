#pragma once
// A recursive file watcher on inotify with a debouncer, running on a thread of its own.
//
// A watched directory is watched with every directory below it; directories created
// or moved in later are added as they appear. Links are followed, and a directory
// that is already watched (the same device and inode) is not entered again, so a
// cycle of links ends. A watched file is watched through its parent directory, so an
// editor that replaces the file by a rename keeps being seen.
//
// The handler gets the debounced changes, or the watcher's errors, on the watcher's
// thread (errors met while `watch` registers a tree, on the caller's thread). Dropping
// the watcher stops the thread and ends the watching.
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "base/src/error.hpp"
#include "sorvik-publish/src/preview/watch_event.hpp"

namespace preview {

class FsWatcher {
public:
    using Handler = std::function<void(const WatchBatch&)>;

    static utils::Result<std::unique_ptr<FsWatcher>> create(std::chrono::milliseconds window, Handler handler);
    ~FsWatcher();
    FsWatcher(const FsWatcher&) = delete;
    FsWatcher& operator=(const FsWatcher&) = delete;

    // Starts watching a directory tree or a single file. Fails when the path cannot
    // be read or the system refuses the watch; directories below it that cannot be
    // watched are reported to the handler as errors instead.
    utils::Result<void> watch(const std::string& path);

    struct State;

private:
    explicit FsWatcher(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace preview
