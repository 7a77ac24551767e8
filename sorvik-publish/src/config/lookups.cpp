/*
 * Answers questions about the site and theme configurations, either of which may be missing. The
 * site takes precedence: its values are laid over the theme's where results are merged, and its
 * entries are tried first where a single hit is wanted. Each lookup works on a snapshot passed in,
 * and a second overload fetches the current snapshot and forwards to it. Callers that need several
 * consistent answers should pass one snapshot to all the calls.
 */
#include "sorvik-publish/src/config/lookups.hpp"

#include <algorithm>
#include <vector>

#include "sorvik-publish/src/config/slots.hpp"

namespace config {
namespace {

constexpr std::string_view DEFAULT_TIMEZONE = "Asia/Chongqing";

// Returns a pointer into the record, or null when the record or its list is missing. It is valid
// only while the snapshot keeps that record alive.
template <class Record>
const std::vector<Location>* context_of(const std::shared_ptr<const Record>& record) {
    return record && record->context ? &*record->context : nullptr;
}

template <class Record>
const std::vector<DirContext>* directory_of(const std::shared_ptr<const Record>& record) {
    return record && record->directory ? &*record->directory : nullptr;
}

// A timezone that is not a string counts as missing, so the search moves on to the next source.
template <class Record>
std::optional<std::string> timezone_of(const std::shared_ptr<const Record>& record) {
    if (!record || !record->cfg) return std::nullopt;
    auto it = record->cfg->find("timezone");
    if (it == record->cfg->end() || !it->is_string()) return std::nullopt;
    return it->template get<std::string>();
}

}  // namespace

// The first listed prefix that fits is returned, even if a later one is longer. The result refers
// into this object and must not outlive it.
std::optional<std::pair<std::string_view, const QsMap&>> Location::get_qs(std::string_view path) const {
    for (const std::string& prefix : location)
        if (path.starts_with(prefix)) return std::pair<std::string_view, const QsMap&>(prefix, qs);
    return std::nullopt;
}

std::optional<QsMap> locations_to_qs(std::span<const Location> locations, std::string_view path) {
    std::vector<std::pair<std::string_view, const QsMap*>> applying;
    for (const Location& loc : locations)
        if (auto m = loc.get_qs(path)) applying.emplace_back(m->first, &m->second);
    // All these prefixes fit the same path, so text order puts shorter ones first: `/a/` comes
    // before `/a/b/`, and the more specific entry overwrites it below. The stable sort keeps equal
    // prefixes in file order, so the later one wins.
    std::stable_sort(applying.begin(), applying.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    QsMap merged;
    for (const auto& [prefix, qs] : applying)
        for (const auto& [k, v] : *qs) merged.insert_or_assign(k, v);
    if (merged.empty()) return std::nullopt;
    return merged;
}

nlohmann::json get_cfg(const ConfigSnapshot& configs) {
    nlohmann::json settings = nlohmann::json::object();
    if (configs.theme && configs.theme->cfg) settings = *configs.theme->cfg;
    // A merge patch combines nested objects and removes keys set to null: theme `{"a":1,"b":2}`
    // with site `{"b":null,"c":3}` gives `{"a":1,"c":3}`.
    if (configs.site && configs.site->cfg) settings.merge_patch(*configs.site->cfg);
    return settings;
}

nlohmann::json get_cfg() {
    ConfigSnapshot loaded;
    return get_cfg(ConfigSnapshot::current(loaded));
}

// Specificity counts only within one configuration. A site key replaces the theme's even if the
// theme matched a longer prefix.
std::optional<QsMap> get_qs(const ConfigSnapshot& configs, std::string_view path) {
    QsMap qs;
    if (const auto* list = context_of(configs.theme)) qs = locations_to_qs(*list, path).value_or(QsMap{});
    if (const auto* list = context_of(configs.site))
        if (auto site_qs = locations_to_qs(*list, path))
            for (auto& [k, v] : *site_qs) qs.insert_or_assign(k, std::move(v));
    if (qs.empty()) return std::nullopt;
    return qs;
}

// The theme argument is ignored; the current snapshot decides which theme applies.
std::optional<QsMap> get_qs(std::string_view path, std::optional<std::string_view> /*theme*/) {
    ConfigSnapshot loaded;
    return get_qs(ConfigSnapshot::current(loaded), path);
}

// Tries the site, then the theme, then the built-in default, so there is always a result.
std::string get_timezone(const ConfigSnapshot& configs) {
    if (auto tz = timezone_of(configs.site)) return *tz;
    if (auto tz = timezone_of(configs.theme)) return *tz;
    return std::string(DEFAULT_TIMEZONE);
}

std::string get_timezone() {
    ConfigSnapshot loaded;
    return get_timezone(ConfigSnapshot::current(loaded));
}

// List order decides, not length, so a broad path listed first hides a narrower one after it. A
// theme entry is used only when no site entry fits.
std::optional<DirContext> get_dir_context(const ConfigSnapshot& configs, std::string_view content_path) {
    auto first_match = [&](const std::vector<DirContext>* list) -> std::optional<DirContext> {
        if (!list) return std::nullopt;
        for (const DirContext& dir : *list)
            if (content_path.starts_with(dir.path)) return dir;
        return std::nullopt;
    };
    if (auto hit = first_match(directory_of(configs.site))) return hit;
    return first_match(directory_of(configs.theme));
}

std::optional<DirContext> get_dir_context(std::string_view content_path) {
    ConfigSnapshot loaded;
    return get_dir_context(ConfigSnapshot::current(loaded), content_path);
}

// Here the configured url must begin with the one asked for, and equal slash counts keep the match
// on one level: `/docs/` finds `/docs/index.html` but not `/docs/a/`.
std::optional<std::string> search_dir_by_url(const ConfigSnapshot& configs, std::string_view url) {
    const auto slashes = std::ranges::count(url, '/');
    auto first_match = [&](const std::vector<DirContext>* list) -> std::optional<std::string> {
        if (!list) return std::nullopt;
        for (const DirContext& dir : *list)
            if (std::string_view(dir.url).starts_with(url) && std::ranges::count(dir.url, '/') == slashes)
                return dir.path;
        return std::nullopt;
    };
    if (auto hit = first_match(directory_of(configs.site))) return hit;
    return first_match(directory_of(configs.theme));
}

std::optional<std::string> search_dir_by_url(std::string_view url) {
    ConfigSnapshot loaded;
    return search_dir_by_url(ConfigSnapshot::current(loaded), url);
}

}  // namespace config
