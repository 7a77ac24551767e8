// Start-up of the preview server as far as it exists: the settings are logged and every
// directory the server needs is checked in the order the start-up uses them, so a
// broken workspace is reported exactly as the full server reports it. The server itself
// is not built yet, which is returned as an error.
#include "sorvik-publish/src/preview/serve.hpp"

#include "base/src/log.hpp"
#include "base/src/process.hpp"

namespace preview {

namespace fs = std::filesystem;

namespace {

constexpr const char* kTarget = "sorvik_publish::preview";

}  // namespace

utils::Result<void> serve(ServeArgs args, bool /*watch*/) {
    if (args.dev_dir) {
        LOG_INFO(kTarget, "dev dir: {}", *args.dev_dir);
    } else {
        LOG_INFO(kTarget, "work dir: {}", args.work_dir);
    }
    if (auto lang = args.get_lang()) LOG_INFO(kTarget, "use language: {}", *lang);

    // Asset copy: outside development mode the theme directory must exist.
    if (!args.dev_dir) (void)args.get_assets_source_dir();

    // Templates.
    if (!args.get_tpls_dir()) {
        LOG_ERROR(kTarget, "模板目录未找到");
        utils::exit_now(1);
    }
    (void)args.get_manifest_dir();

    // Site configuration (optional) and theme configuration (required).
    auto dev = args.get_dev_dir();
    (void)path_exists((dev ? *dev : args.get_work_dir()) / "sorvik.yaml");
    fs::path theme_config = (dev ? *dev : args.get_theme_dir()) / "sorvik-theme.yaml";
    if (!path_exists(theme_config)) {
        LOG_ERROR(kTarget, "not found theme config: {}", path_text(theme_config));
        utils::exit_now(1);
    }

    // Language packs and posts (both optional).
    (void)args.get_i18_dir();
    (void)args.get_content_post_dir();

    return utils::fail("the preview server is not available yet");
}

}  // namespace preview
