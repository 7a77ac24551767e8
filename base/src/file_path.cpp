/*
 * Creates the missing parent directories of a file and tests whether one path lies under another.
 */
#include "base/src/file_path.hpp"

#include <algorithm>

namespace utils {

Result<void> ensure_file_path_ready(const std::filesystem::path& file) {
    namespace fs = std::filesystem;
    if (file.empty() || file.relative_path().empty()) return fail("invalid saved dir");
    fs::path parent = file.parent_path();
    if (parent.empty()) return {};
    std::error_code ec;
    if (fs::exists(parent, ec)) return {};
    fs::create_directories(parent, ec);
    if (ec) return std::unexpected(Error::from_code(ec).context("create save dir failed"));
    return {};
}

bool is_within(const std::filesystem::path& path, const std::filesystem::path& folder) {
    // Components are compared whole: for the folder /a/b, /a/b/c runs through all of it, while
    // /a/bc already differs at the second name.
    auto [in_folder, in_path] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
    return in_folder == folder.end();
}

}  // namespace utils
