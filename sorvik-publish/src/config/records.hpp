#pragma once
// The records of the site configuration "sorvik.yaml" (ProjectConfig) and the theme
// configuration "sorvik-theme.yaml" (ThemeConfig), and their readers.
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/src/error.hpp"

namespace config {

// Default query parameters: parameter name to value.
using QsMap = std::unordered_map<std::string, std::string>;

// One entry of a "context" list: default query parameters for paths under its prefixes.
struct Location {
    std::vector<std::string> location;  // URL path prefixes
    std::optional<std::string> theme;   // held with the entry; no lookup depends on it
    QsMap qs;

    // The first prefix in list order that `path` begins with (byte comparison, no regard
    // to "/" boundaries) together with this entry's parameters; nothing when no prefix
    // applies.
    std::optional<std::pair<std::string_view, const QsMap&>> get_qs(std::string_view path) const;
};

// One entry of a "directory" list: a content path prefix and the URL pattern of its posts.
struct DirContext {
    std::string path;
    std::string url;

    bool operator==(const DirContext&) const = default;
};

struct ProjectConfig {
    std::optional<nlohmann::json> cfg;  // a JSON object
    std::optional<std::vector<Location>> context;
    std::optional<std::vector<DirContext>> directory;
};

struct ThemeConfig {
    std::string name;
    std::optional<std::string> author;
    std::string repository;
    std::optional<std::string> demo;
    std::optional<std::vector<std::string>> screenshots;
    std::optional<nlohmann::json> cfg;  // a JSON object
    std::optional<std::vector<Location>> context;
    std::optional<std::vector<DirContext>> directory;
};

// Parse one YAML document into a record. Errors are the YAML reader's: syntax errors,
// "missing field `name`", "duplicate field `cfg`", "invalid type: …, expected …" and the
// more-than-one-document message.
utils::Result<ProjectConfig> parse_project_config(std::string_view text);
utils::Result<ThemeConfig> parse_theme_config(std::string_view text);

}  // namespace config
