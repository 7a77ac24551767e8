#pragma once
// The read side of the configuration. Every lookup reads one snapshot of both slots
// (the forms without one load their own, so a reload shows in the next call), returns a
// copy the caller owns, never fails and never logs. Where both files supply a value,
// the site's wins.
#include <nlohmann/json.hpp>

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "sorvik-publish/src/config/records.hpp"
#include "sorvik-publish/src/config/slots.hpp"

namespace config {

// The effective settings: the theme's "cfg" with the site's "cfg" applied over it as a
// JSON Merge Patch (RFC 7396). Always an object, empty when neither file has "cfg".
nlohmann::json get_cfg(const ConfigSnapshot& configs);
nlohmann::json get_cfg();

// The default query parameters for a URL path: the theme's "context" entries, then the
// site's, the site's value winning for every key it names. Nothing rather than an empty
// map. `theme` names the theme a caller renders for; no entry's result depends on it.
std::optional<QsMap> get_qs(const ConfigSnapshot& configs, std::string_view path);
std::optional<QsMap> get_qs(std::string_view path, std::optional<std::string_view> theme = std::nullopt);

// The merged parameters of one list for a path: the applying entries sorted by their
// matching prefix (stable, so later entries win among equal prefixes), the longer
// prefix merged later. Nothing when no pairs result.
std::optional<QsMap> locations_to_qs(std::span<const Location> locations, std::string_view path);

// The site's "cfg" "timezone" when it is a string, else the theme's, else
// "Asia/Chongqing". Reads the raw maps, not the effective settings; not validated.
std::string get_timezone(const ConfigSnapshot& configs);
std::string get_timezone();

// The first "directory" entry, site list first then theme list, whose path is a start
// of `content_path` (first in list order, not the longest).
std::optional<DirContext> get_dir_context(const ConfigSnapshot& configs, std::string_view content_path);
std::optional<DirContext> get_dir_context(std::string_view content_path);

// The path of the first "directory" entry, site list first then theme list, whose URL
// pattern begins with `url` and has as many "/" as `url`.
std::optional<std::string> search_dir_by_url(const ConfigSnapshot& configs, std::string_view url);
std::optional<std::string> search_dir_by_url(std::string_view url);

}  // namespace config
