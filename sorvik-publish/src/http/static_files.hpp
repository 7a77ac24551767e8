#pragma once
// Static-file service: answers GET and HEAD with the files below a base directory.
//
// The request path is percent-decoded and then checked: a path with a ".." segment, a
// backslash or a NUL byte never reaches the file system (404), so nothing outside the
// base directory is served. A path ending in "/" serves that directory's "index.html";
// a directory without the final "/" is redirected (307) to the path with it. A served
// file has the Content-Type of its extension, "application/octet-stream" when the
// extension has none. A missing or unreadable file is 404 with an empty body; any other
// read failure goes to the error handler. Other methods: 405 with Allow "GET,HEAD".
// Every answer then passes through the response mapper.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "base/src/error.hpp"
#include "sorvik-publish/src/http/router.hpp"

namespace http {

// What the mapper learns about the request the service answered.
struct ServedFile {
    // The URI as the service saw it: path and, when present, "?" and the query.
    std::string uri;
    // The file the request resolves to, relative to the base directory, when the path
    // passed the checks ("index.html" appended for directory paths). It lies inside the
    // base directory; it may not exist.
    std::optional<std::filesystem::path> relative;
};

using ReadErrorHandler = std::function<http::Response(utils::Error)>;
using ResponseMapper = std::function<http::Response(const http::Request&, const ServedFile&, http::Response)>;

// The request path, decoded and checked, as a relative path; nullopt for a path that
// would leave the base directory or holds a backslash or NUL.
std::optional<std::filesystem::path> safe_relative_path(std::string_view encoded_path);

// The service as a handler over `base_dir` (relative: below the current directory).
http::Handler static_files(std::filesystem::path base_dir, ReadErrorHandler on_error, ResponseMapper mapper);

}  // namespace http
