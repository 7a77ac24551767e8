#pragma once
// The loads of the preview server's reloadable inputs. Each runs one load and logs a
// failure at ERROR with its fixed text, keeping the input's previous value; the server
// start runs each once and a file watcher can rerun the same function.
#include <filesystem>
#include <string>

#include "sorvik-publish/src/config/serve_args.hpp"

namespace preview {

// render::reload_templates; failure: "reload template failed: <chain>".
void load_templates_input(const config::ServeArgs& args);
// config::load_config; failure: "load site config failed: <chain>".
void load_site_config_input(const std::filesystem::path& path);
// config::load_theme_config; failure: "load theme config failed: <chain>".
void load_theme_config_input(const std::filesystem::path& path);
// reload_lang; failure: "reload lang failed: <debug form>".
void load_lang_input(const std::string& dir);
// tpl_extend::load_posts; failure: "reload contents failed, <chain>".
void load_posts_input(const std::string& dir);

}  // namespace preview
