#pragma once
// What a file watcher reports: changes to paths, and its own errors.
#include <chrono>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace preview {

enum class WatchKind { Create, Modify, Remove, Rename, Rescan };

struct WatchEvent {
    WatchKind kind = WatchKind::Modify;
    std::string path;
    std::chrono::system_clock::time_point time;

    // WatchEvent { kind: Modify, path: "/t/page.html", time: 1766774400.123456s }
    std::string debug() const;
};

struct WatchError {
    std::string message;
    std::optional<std::string> path;

    // WatchError { message: "No space left on device", path: Some("/t/new") }
    std::string debug() const;
};

// One delivery of the debouncer: either changes or errors.
using WatchBatch = std::variant<std::vector<WatchEvent>, std::vector<WatchError>>;

}  // namespace preview
