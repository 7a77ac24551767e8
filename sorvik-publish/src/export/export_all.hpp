#pragma once
// `serve --export`: the preview server started inside the process on a free loopback
// port, crawled from the start URLs one page at a time, each page written below the
// distribution directory; then the report and the clean-up of top-level JSON files.
#include <optional>

#include "base/src/error.hpp"
#include "sorvik-publish/src/config/serve_args.hpp"

namespace export_ {

// The first port from 1025 to 65534 that can be bound on 127.0.0.1 (probed, not held).
std::optional<unsigned short> available_port();

// Removes every name ending ".json" at the top of `dist_dir` (directories whole, links
// as links); an empty or root directory is refused.
utils::Result<void> remove_json_files(const std::string& dist_dir);

// True when every page was fetched, false when some page failed. `args.start_urls`
// must be set.
utils::Result<bool> export_all(config::ServeArgs args);

}  // namespace export_
