/*
 * Renders watcher events and errors as one-line text for the log, with paths and messages passed
 * through one quoting helper.
 */
#include "sorvik-publish/src/preview/watch_event.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace preview {

namespace {

const char* kind_name(WatchKind kind) {
    switch (kind) {
        case WatchKind::Create: return "Create";
        case WatchKind::Modify: return "Modify";
        case WatchKind::Remove: return "Remove";
        case WatchKind::Rename: return "Rename";
        case WatchKind::Rescan: return "Rescan";
    }
    // Reached only by a value outside the enumerators.
    return "Modify";
}

// Dumping as a JSON string adds the quotes and escapes line breaks; the replace handler
// substitutes invalid UTF-8, where the default would throw.
std::string quoted(const std::string& text) {
    return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

std::string WatchEvent::debug() const {
    auto micros = std::chrono::duration_cast<std::chrono::microseconds>(time.time_since_epoch()).count();
    // The fraction is zero-padded to six digits: 2000005 microseconds print as "2.000005s", not
    // "2.5s".
    return fmt::format("WatchEvent {{ kind: {}, path: {}, time: {}.{:06}s }}", kind_name(kind), quoted(path),
                       micros / 1000000, micros % 1000000);
}

std::string WatchError::debug() const {
    return fmt::format("WatchError {{ message: {}, path: {} }}", quoted(message),
                       path ? "Some(" + quoted(*path) + ")" : std::string("None"));
}

}  // namespace preview
