/*
 * Runs the loads behind the preview server's start and its reload groups, and stops a returned
 * error here: each function tests the Result and, on failure, writes one ERROR line and returns
 * normally. A caller therefore cannot tell a failed load from a successful one, and serve goes on
 * starting after either.
 */
#include "sorvik-publish/src/preview/inputs.hpp"

#include "base/src/log.hpp"
#include "sorvik-publish/src/config/load.hpp"
#include "sorvik-publish/src/preview/reload_lang.hpp"
#include "sorvik-publish/src/render/reload_templates.hpp"
#include "sorvik-publish/src/tpl_extend/posts.hpp"

namespace preview {

namespace {

constexpr const char* kTarget = "sorvik_publish::preview";

}  // namespace

// `args` is only borrowed for the call; serve's closure holds its own copy for later reruns.
void load_templates_input(const config::ServeArgs& args) {
    if (auto r = render::reload_templates(args); !r) LOG_ERROR(kTarget, "reload template failed: {}", r.error().to_string());
}

void load_site_config_input(const std::filesystem::path& path) {
    if (auto r = config::load_config(path); !r) LOG_ERROR(kTarget, "load site config failed: {}", r.error().to_string());
}

void load_theme_config_input(const std::filesystem::path& path) {
    if (auto r = config::load_theme_config(path); !r)
        LOG_ERROR(kTarget, "load theme config failed: {}", r.error().to_string());
}

void load_lang_input(const std::string& dir) {
    if (auto r = reload_lang(dir); !r) LOG_ERROR(kTarget, "reload lang failed: {}", r.error().debug());
}

void load_posts_input(const std::string& dir) {
    if (auto r = tpl_extend::load_posts(dir); !r) LOG_ERROR(kTarget, "reload contents failed, {}", r.error().to_string());
}

}  // namespace preview
