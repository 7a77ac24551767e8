/*
 * Builds the distribution directory in three steps: images through the img_assets release, then
 * the configuration files, then the templates. Configuration files and templates are optional and
 * skipped when absent, while a failed copy ends the packing with its context. Files already in the
 * distribution directory are overwritten, and nothing is deleted from it.
 */
#include "sorvik-publish/src/theme/pack.hpp"

#include <filesystem>

#include "base/src/utf8.hpp"
#include "img-assets/src/release.hpp"

namespace theme {

namespace fs = std::filesystem;

namespace {

std::string text_of(const fs::path& p) { return utils::utf8_lossy(p.native()); }

utils::Result<void> with_code(std::error_code ec, const char* context) {
    if (!ec) return {};
    return utils::fail(utils::Error::from_code(ec).context(context));
}

}  // namespace

utils::Result<void> package_theme(const std::optional<std::string>& dev_dir, const std::optional<std::string>& dist_dir) {
    fs::path source = dev_dir ? fs::path(*dev_dir) / "src" : fs::path("./src");
    fs::path templates = source / "templates";
    fs::path dist = dist_dir ? fs::path(*dist_dir) : fs::path("./dist");

    // Released images and their manifest go below "assets/img" of the package.
    fs::path image_dir = dist / "assets/img";
    std::error_code ec;
    if (!fs::exists(image_dir, ec)) {
        fs::create_directories(image_dir, ec);
        if (auto r = with_code(ec, "create assets image dir failed"); !r) return r;
    }
    if (auto r = img_assets::dist(text_of(source), text_of(source), text_of(image_dir)); !r) return r;

    for (const char* name : {"sorvik-theme.yaml", "sorvik.yaml"}) {
        // The configuration files lie beside the source directory, not in it: with dev_dir "blog"
        // they are "blog/src/../sorvik.yaml", that is "blog/sorvik.yaml".
        fs::path config = source / ".." / name;
        if (!fs::exists(config, ec)) continue;
        // `dist` exists by now, because the image directory below it was made first.
        fs::copy_file(config, dist / name, fs::copy_options::overwrite_existing, ec);
        if (auto r = with_code(ec, "copy config files failed"); !r) return r;
    }
    if (fs::is_directory(templates, ec)) {
        fs::copy(templates, dist / "templates", fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
        if (auto r = with_code(ec, "copy template files failed"); !r) return r;
    }
    return {};
}

}  // namespace theme
