#pragma once
// The settings of one `serve` run (with or without the export) and every directory and
// URL prefix derived from them. The `get_` derivations that meet a missing directory
// the run cannot do without log one ERROR line and end the process with exit code 1;
// each has a `find_` form that gives nothing instead, for code that runs while the
// server answers requests.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace config {

struct ServeArgs {
    std::optional<std::string> dev_dir;  // present: development mode
    std::string theme;
    std::string work_dir;
    std::string dist_dir;
    std::optional<std::string> cdn_prefix;
    std::string base_prefix;  // as written on the command line
    std::string listen;
    bool export_ = false;  // the `export` flag (a C++ keyword)
    std::optional<std::vector<std::string>> start_urls;
    std::vector<std::string> stop_urls;
    std::optional<std::string> lang;

    // "" for an empty (or all-slash) option, else "/" + the option without its
    // leading and trailing slashes.
    std::string get_base_prefix() const;
    // URL prefix of published assets, always ending in "/".
    std::string get_cdn_prefix() const;
    std::filesystem::path get_work_dir() const;
    std::optional<std::string> get_lang() const;

    std::optional<std::filesystem::path> get_dev_dir() const;  // may end the process
    std::filesystem::path get_theme_dir() const;               // may end the process
    std::optional<std::string> get_tpls_dir() const;           // may end the process
    std::optional<std::string> get_tpl_img_dir() const;
    std::optional<std::string> get_manifest_dir() const;       // may end the process
    std::optional<std::string> get_assets_source_dir() const;  // may end the process
    std::filesystem::path get_assets_dist_dir() const;
    std::optional<std::string> get_i18_dir() const;            // may end the process
    std::optional<std::string> get_content_dir() const;        // may end the process
    std::optional<std::string> get_content_post_dir() const;   // may end the process

    // The theme directory (development mode: <dev>/src/templates, else
    // <work>/theme/<theme>) when a theme is named and it exists.
    std::optional<std::filesystem::path> find_theme_dir() const;
    std::optional<std::string> find_tpls_dir() const;
    std::optional<std::string> find_manifest_dir() const;
    std::optional<std::string> find_assets_source_dir() const;

    // The path as text (invalid UTF-8 replaced) when something exists there, else
    // nothing with a TRACE line.
    static std::optional<std::string> check_exists(const std::filesystem::path& path);
};

// A path as UTF-8 text, invalid sequences replaced by U+FFFD.
std::string path_text(const std::filesystem::path& path);

// Whether the path's metadata can be read, following symbolic links.
bool path_exists(const std::filesystem::path& path);

}  // namespace config
