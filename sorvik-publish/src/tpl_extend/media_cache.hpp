#pragma once
// Facts of media files that every render of a post asks again: a file's digest and an
// image's pixel size, kept per path while the file's identity, size, and change and
// modification times stay the same. A failure is never kept.
#include <filesystem>
#include <string>

#include "base/src/error.hpp"
#include "sorvik-publish/src/tpl_extend/image_lib.hpp"

namespace tpl_extend {

// utils::sha256_file of the file.
utils::Result<std::string> cached_sha256_file(const std::filesystem::path& file);

// image::read_size of the file.
utils::Result<image::Size> cached_image_size(const std::filesystem::path& file);

}  // namespace tpl_extend
