/*
 * Turns raw inotify records into debounced batches for a handler. watch() registers directories or
 * files in the shared State under its mutex; the thread started by create() polls the inotify
 * descriptor, maps records to paths through the watch table, feeds the debouncer and hands over
 * what has fallen due. The debouncer is used by that thread alone, whereas the tables are used by
 * both sides. The handler is called with the mutex released, and a write to the eventfd ends the
 * thread.
 */
#include "sorvik-publish/src/preview/fs_watcher.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "sorvik-publish/src/preview/debouncer.hpp"

namespace preview {

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kMask = IN_CREATE | IN_DELETE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_FROM | IN_MOVED_TO |
                           IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;

using Inode = std::pair<dev_t, ino_t>;

std::string os_error(int err, const std::string& path) {
    return std::error_code(err, std::generic_category()).message() + " about " + path;
}

// One record may carry several bits, so the order of the tests decides; attribute changes and
// finished writes fall through to Modify.
WatchKind kind_of(uint32_t mask) {
    if (mask & IN_CREATE) return WatchKind::Create;
    if (mask & (IN_DELETE | IN_DELETE_SELF)) return WatchKind::Remove;
    if (mask & (IN_MOVED_FROM | IN_MOVED_TO | IN_MOVE_SELF)) return WatchKind::Rename;
    return WatchKind::Modify;
}

}  // namespace

struct FsWatcher::State {
    // One inotify watch: a directory whose every entry counts, or the parent of
    // watched files, of which only the named entries count.
    struct Watch {
        std::string path;
        Inode inode;
        bool whole = false;
        std::set<std::string> files;
    };

    int inotify_fd = -1;
    int stop_fd = -1;
    Handler handler;
    Debouncer debouncer;
    std::mutex mutex;  // guards the tables below: watch() runs on the caller's thread
    std::unordered_map<int, Watch> watches;
    // Inodes of the directories entered by add_tree. Parents watched for single files are left
    // out, so a later add_tree still enters them.
    std::set<Inode> watched;
    std::vector<std::string> roots;
    std::thread thread;

    State(std::chrono::milliseconds window, Handler h) : handler(std::move(h)), debouncer(window) {}
    ~State() {
        if (inotify_fd >= 0) ::close(inotify_fd);
        if (stop_fd >= 0) ::close(stop_fd);
    }

    // Adds `dir` and the directories below it; failures below the top go to `errors`.
    utils::Result<void> add_tree(const std::string& dir, std::vector<WatchError>& errors, bool top) {
        struct stat info {};
        if (::stat(dir.c_str(), &info) != 0) {
            if (top) return utils::fail(os_error(errno, dir));
            return {};  // vanished meanwhile
        }
        Inode inode{info.st_dev, info.st_ino};
        if (watched.contains(inode)) return {};  // already watched: a link cycle or a second path
        // IN_ONLYDIR makes the call fail if the path has stopped being a directory since the stat.
        // Registering before listing matters: a subdirectory created meanwhile shows up in the
        // listing, as an event, or both.
        int wd = ::inotify_add_watch(inotify_fd, dir.c_str(), kMask | IN_ONLYDIR);
        if (wd < 0) {
            if (top) return utils::fail(os_error(errno, dir));
            errors.push_back({os_error(errno, dir), dir});
            return {};
        }
        watched.insert(inode);
        // inotify returns the same descriptor for a directory already watched for single files, so
        // this upgrades that entry and keeps its file names.
        Watch& w = watches[wd];
        w.path = dir;
        w.inode = inode;
        w.whole = true;

        std::error_code ec;
        std::vector<std::string> names;
        for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
            names.push_back(it->path().filename().string());
        if (ec) errors.push_back({ec.message() + " about " + dir, dir});
        std::sort(names.begin(), names.end());
        for (const std::string& name : names) {
            std::string child = dir + "/" + name;
            struct stat child_info {};
            if (::stat(child.c_str(), &child_info) == 0 && S_ISDIR(child_info.st_mode)) {
                if (auto r = add_tree(child, errors, false); !r) return r;
            }
        }
        return {};
    }

    utils::Result<void> add_file(const std::string& file) {
        struct stat info {};
        if (::stat(file.c_str(), &info) != 0) return utils::fail(os_error(errno, file));
        fs::path path(file);
        // A bare name such as "a.md" has no parent path, so the current directory is watched.
        std::string parent = path.has_parent_path() ? path.parent_path().string() : std::string(".");
        int wd = ::inotify_add_watch(inotify_fd, parent.c_str(), kMask | IN_ONLYDIR);
        if (wd < 0) return utils::fail(os_error(errno, file));
        Watch& w = watches[wd];
        if (w.path.empty()) w.path = parent;
        w.files.insert(path.filename().string());
        return {};
    }

    // Drains the descriptor until it would block. EAGAIN is therefore the normal end, and after
    // EINTR the next poll reports the remaining data.
    void read_events(std::vector<WatchError>& errors) {
        alignas(inotify_event) char buf[64 * 1024];
        for (;;) {
            ssize_t n = ::read(inotify_fd, buf, sizeof buf);
            if (n <= 0) {
                if (n < 0 && errno != EAGAIN && errno != EINTR) errors.push_back({os_error(errno, "inotify"), std::nullopt});
                return;
            }
            const auto now_wall = std::chrono::system_clock::now();
            const auto now = Debouncer::Clock::now();
            std::lock_guard lock(mutex);
            for (ssize_t off = 0; off < n;) {
                const auto* ev = reinterpret_cast<const inotify_event*>(buf + off);
                // Records vary in length: the header is followed by len bytes of name, padded with
                // null bytes.
                off += ssize_t(sizeof(inotify_event) + ev->len);
                // An overflow record has the descriptor -1 and belongs to no watch, so it is
                // handled before the lookup.
                if (ev->mask & IN_Q_OVERFLOW) {
                    // Changes were lost: every root counts as changed.
                    for (const std::string& root : roots) debouncer.add({WatchKind::Rescan, root, now_wall}, now);
                    continue;
                }
                auto found = watches.find(ev->wd);
                if (found == watches.end()) continue;
                // The kernel sends IN_IGNORED when a watch is gone, for example after its
                // directory was deleted. Forgetting the inode lets a new directory that reuses the
                // number be watched again.
                if (ev->mask & IN_IGNORED) {
                    watched.erase(found->second.inode);
                    watches.erase(found);
                    continue;
                }
                Watch& w = found->second;
                std::string name = ev->len ? std::string(ev->name) : std::string();
                // A parent of watched files also reports its other entries and itself; these are
                // dropped here.
                if (!w.whole && !w.files.contains(name)) continue;
                std::string path = name.empty() ? w.path : w.path + "/" + name;
                if (w.whole && (ev->mask & IN_ISDIR) && (ev->mask & (IN_CREATE | IN_MOVED_TO)))
                    (void)add_tree(path, errors, false);
                debouncer.add({kind_of(ev->mask), std::move(path), now_wall}, now);
            }
        }
    }

    void run() {
        for (;;) {
            int timeout = -1;
            if (auto due = debouncer.next_due()) {
                // Rounding up avoids waking just before the deadline and spinning: 0.4 ms left
                // gives a 1 ms timeout, not 0. An overdue change gives 0, and with nothing held
                // the timeout stays -1, which waits without limit.
                auto left = std::chrono::ceil<std::chrono::milliseconds>(*due - Debouncer::Clock::now()).count();
                timeout = int(std::clamp<long long>(left, 0, 60'000));
            }
            pollfd fds[2] = {{inotify_fd, POLLIN, 0}, {stop_fd, POLLIN, 0}};
            int ready = ::poll(fds, 2, timeout);
            if (ready < 0 && errno != EINTR) return;
            // A stop comes before pending work: changes still held are not delivered.
            if (fds[1].revents) return;
            std::vector<WatchError> errors;
            if (fds[0].revents) read_events(errors);
            if (!errors.empty()) handler(WatchBatch{std::move(errors)});
            std::vector<WatchEvent> due;
            {
                std::lock_guard lock(mutex);
                due = debouncer.take_due(Debouncer::Clock::now());
            }
            if (!due.empty()) handler(WatchBatch{std::move(due)});
        }
    }
};

utils::Result<std::unique_ptr<FsWatcher>> FsWatcher::create(std::chrono::milliseconds window, Handler handler) {
    auto state = std::make_unique<State>(window, std::move(handler));
    state->inotify_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (state->inotify_fd < 0) return utils::fail(os_error(errno, "inotify"));
    state->stop_fd = ::eventfd(0, EFD_CLOEXEC);
    if (state->stop_fd < 0) return utils::fail(os_error(errno, "eventfd"));
    try {
        // The thread holds a plain pointer to the state, so the state has to outlive it; the
        // destructor joins before the state is freed.
        state->thread = std::thread([s = state.get()] { s->run(); });
    } catch (const std::system_error& e) {
        return utils::fail(e.what());
    }
    return std::unique_ptr<FsWatcher>(new FsWatcher(std::move(state)));
}

FsWatcher::FsWatcher(std::unique_ptr<State> state) : state_(std::move(state)) {}

FsWatcher::~FsWatcher() {
    uint64_t one = 1;
    // The watcher must not be destroyed from its own handler, as the thread would then join
    // itself.
    if (::write(state_->stop_fd, &one, sizeof one) == sizeof one && state_->thread.joinable()) {
        state_->thread.join();
    } else if (state_->thread.joinable()) {
        // Cannot be told to stop: leave it to end with the process.
        state_->thread.detach();
        (void)state_.release();
    }
}

utils::Result<void> FsWatcher::watch(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return utils::fail(os_error(errno, path));
    std::vector<WatchError> errors;
    {
        std::lock_guard lock(state_->mutex);
        state_->roots.push_back(path);
        if (S_ISDIR(info.st_mode)) {
            if (auto r = state_->add_tree(path, errors, true); !r) return r;
        } else {
            if (auto r = state_->add_file(path); !r) return r;
        }
    }
    // Called outside the lock, so the handler may call watch() itself. It can run here while the
    // watcher's thread is calling it too.
    if (!errors.empty()) state_->handler(WatchBatch{std::move(errors)});
    return {};
}

}  // namespace preview
