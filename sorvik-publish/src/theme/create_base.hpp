#pragma once
// `create`: a new workspace directory with an empty post directory and an installed theme.
#include <string>

#include "base/src/error.hpp"

namespace theme {

// The online guide named after a successful `create`.
inline constexpr const char* kOnlineGuide = "https://sorvik.dev/guide/";

// Makes work_dir/base with "content/post", installs `theme` into it and prints how to
// start. Fails without touching anything when base holds "/" or the target exists.
utils::Result<void> create_base_struct(const std::string& base, const std::string& work_dir, const std::string& theme);

}  // namespace theme
