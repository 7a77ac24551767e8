#pragma once
// Copying the theme's assets into the output tree at server start (theme mode only).
#include <filesystem>

#include "base/src/error.hpp"
#include "sorvik-publish/src/config/serve_args.hpp"

namespace preview {

// Copies the theme's "assets" directory into the distribution directory (below the base
// prefix when one is set and no CDN prefix is given) as a directory named "assets":
// missing directories are made, files are overwritten, files only the target has stay.
// Nothing happens in development mode or without an assets directory.
utils::Result<void> copy_assets(const config::ServeArgs& args);

// The recursive copy itself: `source` becomes `target_parent`/<name of source>.
// Symbolic links are followed only when they resolve inside `boundary`; links that
// leave it, and links to directories, are skipped with a WARN line.
utils::Result<void> copy_dir_into(const std::filesystem::path& source, const std::filesystem::path& target_parent,
                                  const std::filesystem::path& boundary);

}  // namespace preview
