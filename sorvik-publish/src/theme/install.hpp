#pragma once
// Installing a theme: its latest release from the release API, the release's first asset
// downloaded into work_dir/"theme", unpacked there and deleted.
#include <filesystem>
#include <string>

#include "base/src/error.hpp"

namespace theme {

utils::Result<void> install(const std::filesystem::path& work_dir, const std::string& theme);

}  // namespace theme
