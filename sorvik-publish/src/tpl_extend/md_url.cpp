/*
 * Builds the URL path of a post in three steps: the timestamp becomes year, month and day text,
 * these and the slug fill a URL pattern, and the result goes through the URL parser under the base
 * prefix. Time zone, pattern and prefix come from shared configuration, so the same post can get
 * another URL once these change. A failing step logs and ends the work with nothing.
 */
#include "sorvik-publish/src/tpl_extend/md_url.hpp"

#include "base/src/log.hpp"
#include "base/src/urlencode.hpp"
#include "sorvik-publish/src/config/lookups.hpp"
#include "sorvik-publish/src/tpl_extend/site_settings.hpp"
#include "template-engine/src/date/format.hpp"
#include "template-engine/src/date/zone.hpp"
#include "template-engine/src/slug/slug.hpp"

namespace extend {

namespace {

constexpr const char* kTarget = "sorvik_publish::extend";

// The search resumes after the inserted text, so a replacement that itself contains `from` is not
// expanded again. `from` must not be empty.
void replace_all(std::string& text, std::string_view from, std::string_view to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

}  // namespace

std::optional<std::string> md_url(std::string_view path, std::string_view slug, std::int64_t date,
                                  const utils::url::Url* link) {
    // An unknown zone name reads as UTC here; front-matter dates do not parse in it.
    auto zone = temra::date::find_zone(config::get_timezone());
    auto when = temra::date::from_timestamp(date, zone ? *zone : temra::date::find_zone("UTC").value_or(nullptr));
    if (!when || !when->valid()) {
        LOG_ERROR(kTarget, "parse item date failed: {}", date);
        return std::nullopt;
    }
    static const auto kParts = temra::date::parse_format("%Y|%m|%d").value();
    auto parts = temra::date::format(*when, kParts);
    if (!parts) {
        LOG_ERROR(kTarget, "parse item date failed: {}", date);
        return std::nullopt;
    }
    std::string_view ymd = *parts;  // "YYYY|MM|DD"
    // In "2024|03|09" the bars are at 4 and 7, so the month is the 2 characters from position 5.
    size_t bar1 = ymd.find('|'), bar2 = ymd.rfind('|');

    auto dir = config::get_dir_context(path);
    std::string url = dir ? dir->url : std::string("{{slug}}.html");
    replace_all(url, "{{slug}}", slug);
    replace_all(url, "{{year}}", ymd.substr(0, bar1));
    replace_all(url, "{{month}}", ymd.substr(bar1 + 1, bar2 - bar1 - 1));
    replace_all(url, "{{day}}", ymd.substr(bar2 + 1));
    // Slashes at the front go because the join below adds one; a pattern of slashes alone becomes
    // empty.
    size_t lead = url.find_first_not_of('/');
    url.erase(0, lead == std::string::npos ? url.size() : lead);

    std::string base;
    if (auto args = tpl_extend::SERVE_ARGS.load()) base = args->get_base_prefix();
    auto parsed = utils::url::parse("sorvik:" + base + "/" + url);
    if (!parsed) {
        LOG_ERROR(kTarget, "parse final link failed: {}", parsed.error().to_string());
        return std::nullopt;
    }
    if (link) {
        // The post's path comes first, ahead of the link's own pairs.
        utils::url::QueryPairs pairs{{"path", std::string(path)}};
        for (auto& pair : link->query_pairs()) pairs.push_back(std::move(pair));
        parsed->append_query_pairs(pairs);
        if (link->fragment) parsed->fragment = temra::slug::slugify(urlencode::urldecode(*link->fragment));
    }
    std::string result = parsed->serialize().substr(std::string_view("sorvik:").size());
    LOG_DEBUG(kTarget, "inner link resolved post: {}, final url: {}", path, result);
    return result;
}

}  // namespace extend
