#pragma once
// The image library (libvips) as the site uses it: set up once per process with only
// the raster loaders enabled (JPEG, PNG, WebP, GIF, TIFF, HEIF), so vector and document
// files (SVG, PDF, PostScript) and everything else fail to open and never reach their
// parsers; image sizes and aspect-exact thumbnails saved in the format their file
// extension names.
#include <cstdint>
#include <filesystem>
#include <string>

#include "base/src/error.hpp"

namespace tpl_extend::image {

struct Size {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool operator==(const Size&) const = default;
};

// The pixel size from the file's header. Failure: the library's message.
utils::Result<Size> read_size(const std::filesystem::path& file);

// Scales `source` to exactly `size` (which keeps its aspect ratio: the caller computes
// it) and saves it to `target`, written beside it under a temporary name and renamed,
// so a reader never sees half a file. Failure: the library's message.
utils::Result<void> write_thumbnail(const std::filesystem::path& source, const std::filesystem::path& target,
                                    Size size);

}  // namespace tpl_extend::image
