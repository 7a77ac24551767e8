#pragma once
// `theme pack`: a theme under development published into a distribution directory: its
// images released under "assets/img" with their manifest, its configuration files and
// its templates.
#include <optional>
#include <string>

#include "base/src/error.hpp"

namespace theme {

// dev_dir defaults to "./src/" on the command line (the sources are then ./src/src);
// without one the sources are "./src". dist_dir: without one "./dist".
utils::Result<void> package_theme(const std::optional<std::string>& dev_dir, const std::optional<std::string>& dist_dir);

}  // namespace theme
