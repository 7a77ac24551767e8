/*
 * Wraps libvips for reading image sizes and writing thumbnails. Both public functions first pass
 * through the shared one-time setup, then hold their image in a guard that releases it on every
 * return path.
 */
#include "sorvik-publish/src/tpl_extend/image_lib.hpp"

#include <vips/vips.h>

#include <atomic>
#include <mutex>
#include <thread>

#include <unistd.h>

namespace tpl_extend::image {

namespace fs = std::filesystem;

namespace {

// The library's message of the failure just seen on this thread, then cleared.
std::string take_error() {
    // The text is copied out before the clear, which empties the library's buffer.
    std::string message = vips_error_buffer();
    vips_error_clear();
    while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
    return message.empty() ? std::string("image library failed") : message;
}

bool ready() {
    // The static runs the setup once, even with concurrent first calls, and a failed start is
    // remembered, not retried.
    static const bool ok = [] {
        if (VIPS_INIT("sorvik-publish") != 0) return false;
        // Order matters: blocking the base class blocks every loader under it, so the allowed ones
        // must be opened afterwards.
        vips_operation_block_set("VipsForeignLoad", TRUE);
        for (const char* allowed : {"VipsForeignLoadJpeg", "VipsForeignLoadPng", "VipsForeignLoadWebp",
                                    "VipsForeignLoadGif", "VipsForeignLoadTiff", "VipsForeignLoadHeif"})
            vips_operation_block_set(allowed, FALSE);
        vips_cache_set_max(0);  // every call reads the file as it is now
        return true;
    }();
    return ok;
}

struct ImageRef {
    VipsImage* image = nullptr;
    ~ImageRef() {
        if (image) g_object_unref(image);
    }
};

}  // namespace

utils::Result<Size> read_size(const fs::path& file) {
    if (!ready()) return utils::fail("image library failed to start");
    ImageRef ref;
    ref.image = vips_image_new_from_file(file.c_str(), nullptr);
    if (!ref.image) return utils::fail(take_error());
    return Size{std::uint32_t(vips_image_get_width(ref.image)), std::uint32_t(vips_image_get_height(ref.image))};
}

utils::Result<void> write_thumbnail(const fs::path& source, const fs::path& target, Size size) {
    if (!ready()) return utils::fail("image library failed to start");
    ImageRef ref;
    // Forcing the size ignores the source's proportions, and a zero side is raised to 1, so 200x0
    // becomes 200x1.
    if (vips_thumbnail(source.c_str(), &ref.image, int(std::max<std::uint32_t>(size.width, 1)), "height",
                       int(std::max<std::uint32_t>(size.height, 1)), "size", VIPS_SIZE_FORCE, nullptr) != 0)
        return utils::fail(take_error());
    static std::atomic<unsigned> counter{0};
    // Same directory, so the rename stays within one file system; process id and counter keep
    // writers apart; the target's name comes last because libvips picks the format by extension.
    fs::path temp = target.parent_path() /
                    (".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" +
                     target.filename().string());
    if (vips_image_write_to_file(ref.image, temp.c_str(), nullptr) != 0) {
        std::error_code ignored;
        fs::remove(temp, ignored);
        return utils::fail(take_error());
    }
    std::error_code ec;
    fs::rename(temp, target, ec);
    if (ec) {
        fs::remove(temp, ec);
        return utils::fail_code(ec);
    }
    return {};
}

}  // namespace tpl_extend::image
