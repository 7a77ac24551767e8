#pragma once
// What the static server of `web` and the preview server share: the read-error answer
// of the static-file service, the "Not Found" fallback, "/state/ping", the content-type
// correction of static answers and the start of the listener.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "base/src/error.hpp"
#include "base/src/runtime.hpp"
#include "sorvik-publish/src/http/router.hpp"
#include "sorvik-publish/src/http/static_files.hpp"

namespace preview {

// Drops the read error (not logged) and answers 500 "Something went wrong...".
http::Response handle_error(utils::Error error);

// 404 "Not Found", for any method.
http::Response not_found_handler();

// 200 "PONG" in plain text.
http::Response ping_handler();

// When the answer has no Content-Type or exactly "application/octet-stream" and `dir`
// is given, sniffs the served file's leading bytes below `dir` and sets the type found;
// otherwise, or when nothing is found, the answer passes unchanged (a WARN line says so).
// Only the file that the static-file service resolved inside its directory is read.
http::Response overwrite_content_type(const std::optional<std::filesystem::path>& dir, const http::ServedFile& served,
                                      http::Response res);

// The response mapper of the `web` server: sniffs below the work directory.
http::Response static_header(const std::string& work_dir, const http::ServedFile& served, http::Response res);

// Binds `listen` ("invalid listen addr" when it is not a socket address) on the
// runtime's I/O, calls `on_bound` (when given) once the socket listens, and serves the
// router until the listener fails.
utils::Result<void> serve_router(utils::Runtime* runtime, std::string_view listen, http::Router router,
                                 std::function<void()> on_bound = {});

}  // namespace preview
