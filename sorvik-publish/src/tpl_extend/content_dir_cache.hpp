#pragma once
// The content post directory of a run's serve settings, resolved once per settings
// snapshot instead of canonicalising two directories on every image, inner link and
// include of every render. A resolved directory is kept while it is still the same
// directory (device and inode); a failed resolution is never kept, so its error line is
// logged every time as before.
#include <memory>
#include <optional>
#include <string>

#include "sorvik-publish/src/config/serve_args.hpp"

namespace tpl_extend {

// What `args.get_content_post_dir()` answers.
std::optional<std::string> content_post_dir(const std::shared_ptr<const config::ServeArgs>& args);

}  // namespace tpl_extend
