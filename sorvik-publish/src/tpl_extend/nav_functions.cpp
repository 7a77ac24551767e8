/*
 * Answers a template's questions about where a page stands: the trail above it, its neighbours in
 * a navigation post, its query string and its dates. Published state such as POSTS and
 * BASE_URL_PREFIX is loaded anew in each call that needs it, so a reload takes effect without a
 * restart. Derived values are kept in thread-local storage together with the object they came
 * from, which avoids locks and lets a replaced object be noticed. The inner breadcrumb and
 * indicator functions report plain failures, and their public callers add the name of the template
 * function.
 */
#include "sorvik-publish/src/tpl_extend/nav_functions.hpp"

#include <map>
#include <unordered_map>

#include "base/src/html/dom.hpp"
#include "base/src/log.hpp"
#include "base/src/url/url.hpp"
#include "base/src/urlencode.hpp"
#include "sorvik-publish/src/config/lookups.hpp"
#include "sorvik-publish/src/config/kept_per_thread.hpp"
#include "sorvik-publish/src/tpl_extend/post_functions.hpp"
#include "sorvik-publish/src/tpl_extend/posts.hpp"
#include "sorvik-publish/src/tpl_extend/site_settings.hpp"
#include "template-engine/src/builtins/filter_date.hpp"
#include "template-engine/src/debug_text.hpp"
#include "template-engine/src/value/value.hpp"
#include "tpls/src/engine_error.hpp"

namespace tpl_extend {

namespace {

using temra::Json;
constexpr const char* kTarget = "sorvik_publish::tpl_extend";
// Links of a navigation post are read as URLs of this base.
constexpr std::string_view kBase = "http://sorvik.invalid";

// Cuts at the last dot: "guide.md" gives "guide" and "a.tar.gz" gives "a.tar". A name whose only
// dot comes first, such as ".hidden", is kept whole.
std::string stem_of(std::string_view name) {
    size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return std::string(name);
    return std::string(name.substr(0, dot));
}

std::string last_component(std::string_view dir) {
    size_t slash = dir.rfind('/');
    return std::string(slash == std::string_view::npos ? dir : dir.substr(slash + 1));
}

// Accepts a configured crumb as an object or as a pair, so ["Home", "/"] and {"title": "Home",
// "url": "/"} give the same result. Further members of an object are dropped.
utils::Result<Json> crumb_of(const Json& element) {
    if (element.is_object()) {
        auto t = element.find("title"), u = element.find("url");
        if (t == element.end() || !t->is_string()) return utils::fail("missing field `title`");
        if (u == element.end() || !u->is_string()) return utils::fail("missing field `url`");
        return Json{{"title", *t}, {"url", *u}};
    }
    if (element.is_array() && element.size() == 2 && element[0].is_string() && element[1].is_string())
        return Json{{"title", element[0]}, {"url", element[1]}};
    return utils::fail("invalid type: " + element.dump() + ", expected struct BreadcrumbItem");
}

// Collects crumbs from the innermost directory outwards, appends the configured ones backwards and
// reverses the whole list once at the end. For "/docs/guide/intro.md" it looks up "/docs/guide/"
// and then "/docs/"; a directory without a page adds no crumb.
utils::Result<Json> breadcrumb(const temra::Args& args) {
    const Json* path = args.get("path");
    if (!path || !path->is_string()) return utils::fail("need path parameter");
    auto posts = POSTS.load();
    if (!posts) return utils::fail("no posts found");
    const PostItem* post = posts->search_by_path(path->get_ref<const std::string&>());
    if (!post) return utils::fail("not found post: " + path->get<std::string>());

    std::vector<Json> crumbs;
    bool own_page = false;
    std::string dir = post->path;
    bool nearest = true;
    while (true) {
        size_t slash = dir.rfind('/');
        if (slash == std::string::npos) break;
        // Each round cuts the last component, so `dir` gets shorter every time and the loop must
        // end.
        dir.resize(slash);  // "" stands for the root
        if (nearest) {
            // Decided for the nearest directory alone. It holds for a file guide.md at
            // "/docs/guide/", where the first lookup leads back to the post itself.
            own_page = !dir.empty() && last_component(dir) == stem_of(post->file.filename().string());
            nearest = false;
        }
        if (dir.empty()) break;  // the root has no page of its own ("//" names no post)
        if (const PostItem* page = posts->search_by_path(dir + "/")) {
            // A url_path that already has a query gets the path as one more pair.
            std::string sep = page->url_path.find('?') == std::string::npos ? "?path=" : "&path=";
            crumbs.push_back(Json{{"title", stem_of(last_component(dir))},
                                  {"url", page->url_path + sep + urlencode::urlencode_strict(page->path)}});
        }
    }
    // The first entry is the innermost one, so [guide, docs] becomes [docs]. A lone crumb stays,
    // and because the configured ones are added later, they do not count here.
    if (own_page && crumbs.size() > 1) crumbs.erase(crumbs.begin());
    if (const Json* cfg = args.get("__cfg"); cfg && cfg->is_object()) {
        auto bc = cfg->find("breadcrumb");
        if (bc != cfg->end() && bc->is_object()) {
            auto base = bc->find("base");
            if (base != bc->end() && base->is_array() && !base->empty()) {
                // Walked backwards because the final reverse turns the order round again: a base
                // of [Home, Docs] comes out as written, ahead of the directories. One malformed
                // entry fails the whole breadcrumb.
                for (auto it = base->rbegin(); it != base->rend(); ++it) {
                    auto crumb = crumb_of(*it);
                    if (!crumb) return utils::fail(std::move(crumb.error()).context("invalid breadcrumb config"));
                    crumbs.push_back(std::move(*crumb));
                }
            }
        }
    }
    std::reverse(crumbs.begin(), crumbs.end());
    return Json(crumbs);
}

// `link` holds path, query and fragment as they are handed to the template, while `path` alone is
// compared with the current page. For "/a/b?x=1" they are "/a/b?x=1" and "/a/b".
struct NavLink {
    std::string link, path, title;
};

std::vector<NavLink> collect_links(const utils::html::Node& root) {
    std::vector<NavLink> links;
    static const auto anchors = *utils::html::Selector::parse("a");
    for (utils::html::Node* a : root.select(anchors)) {
        std::string href(a->attr("href").value_or(""));
        if (href.find("//") != std::string::npos) continue;
        // A relative href is read from the site root, like "/" + href.
        bool rooted = href.starts_with("/") || href.starts_with("?") || href.starts_with("#");
        auto url = utils::url::parse(std::string(kBase) + (rooted ? "" : "/") + href);
        if (!url) {
            LOG_ERROR(kTarget, "parse link src failed: {}", href);
            continue;
        }
        // Each URL parsed here was built on kBase, so cutting that many characters leaves the
        // site-relative part.
        links.push_back(NavLink{url->serialize().substr(kBase.size()), url->path_text(), a->text_content()});
    }
    return links;
}

// The links of a navigation post's HTML. The post's HTML is kept while its inputs hold
// (see PostContents); each thread keeps the links of the last one it read, unless
// reading them logged a line.
const std::vector<NavLink>& links_of(const std::shared_ptr<const std::string>& html) {
    // Holding the pointer keeps the text alive, so its address cannot be reused and equal pointers
    // mean the same HTML. The returned reference is good until this thread calls links_of with
    // another text.
    thread_local std::shared_ptr<const std::string> read_from;
    thread_local std::vector<NavLink> links;
    if (read_from == html) return links;
    // Cleared before `links` changes, so an exception on the way cannot leave new or partial links
    // filed under the old HTML. It also stays empty if a line was logged, which makes the next
    // call read, and log, again.
    read_from = nullptr;
    const auto lines = utils::log::lines_written_here();
    auto doc = utils::html::Document::parse(*html);
    links = collect_links(doc.root());
    if (utils::log::lines_written_here() == lines) read_from = html;
    return links;
}

// The link path as a page path: percent-decoded, the base prefix removed.
std::string page_path_of(const std::string& link_path, const std::string& base) {
    std::string decoded = urlencode::urldecode(link_path);
    // The added slash makes the prefix match whole components: with base "/blog", "/blog/a%20b"
    // becomes "/a b" while "/blogger/x" is left alone. The slash after the base remains.
    if (!base.empty() && decoded.starts_with(base + "/")) decoded.erase(0, base.size());
    return decoded;
}

// Finds the current page among the links of the post named by `from_file` and answers its
// neighbours. A page that is not listed gives an empty object, not an error.
temra::Result<Json> indicator(const temra::Args& args) {
    const Json* from = args.get("from_file");
    const Json* page = args.get("__page_path");
    auto bad = [](std::string why) {
        return std::unexpected(
            temra::Error::chain("parse nav_indicatory arguments failed", tpls::engine_cause(utils::Error(why))));
    };
    if (!from) return bad("missing field `from_file`");
    if (!from->is_string()) return bad("invalid type: " + from->dump() + ", expected a string");
    if (!page) return bad("missing field `__page_path`");
    if (!page->is_string()) return bad("invalid type: " + page->dump() + ", expected a string");
    std::string from_file = from->get<std::string>(), cur = page->get<std::string>();
    LOG_DEBUG(kTarget, "nav indicator arg: NavIndicatorArgs {{ from_file: {}, cur_page_path: {} }}",
              temra::debug::quote(from_file), temra::debug::quote(cur));
    // A fresh argument list hands on the path alone, so nothing else from this call affects how
    // the navigation post is rendered.
    temra::Args fetch_args;
    fetch_args.set("path", from_file);
    auto html = fetch_post_html(fetch_args);
    if (!html) return std::unexpected(html.error());
    const std::vector<NavLink>& links = links_of(*html);
    std::string base;
    if (auto prefix = BASE_URL_PREFIX.load()) base = *prefix;
    // Built member by member: an initializer list copies every value twice.
    auto link_json = [](const NavLink& link) {
        Json::object_t one;
        one.emplace("link", link.link);
        one.emplace("title", link.title);
        return Json(std::move(one));
    };
    Json::object_t out;
    for (size_t i = 0; i < links.size(); ++i) {
        // A link matches by its path as written or by its decoded path without the base. The first
        // match decides, so a page listed twice gets the neighbours of its first place.
        if (links[i].path != cur && page_path_of(links[i].path, base) != cur) continue;
        // With links /a, /b and /c, page /b gets prev /a and next /c. Page /a gets no `prev` and
        // /c no `next`; the member is left out.
        if (i > 0) out.emplace("prev", link_json(links[i - 1]));
        if (i + 1 < links.size()) out.emplace("next", link_json(links[i + 1]));
        break;
    }
    return Json(std::move(out));
}

}  // namespace

temra::Result<Json> FuncBaseUrl::call(const temra::Args& args) const {
    auto shared = call_shared(args);
    if (!shared) return std::unexpected(std::move(shared.error()));
    return **shared;
}

temra::Result<temra::SharedJson> FuncBaseUrl::call_shared(const temra::Args&) const {
    auto prefix = BASE_URL_PREFIX.load();
    if (!prefix) return std::unexpected(temra::Error::msg("base url not initialize"));
    // The prefix is held, so a replaced one is never taken for its successor.
    thread_local std::shared_ptr<const std::string> kept_for;
    thread_local temra::SharedJson kept;
    // Pointers are compared, not texts. The JSON has to be built before the move, which empties
    // `prefix`.
    if (kept_for != prefix) {
        kept = std::make_shared<const Json>(*prefix);
        kept_for = std::move(prefix);
    }
    return kept;
}

temra::Result<Json> post_breadcrumb(const temra::Args& args) {
    auto r = breadcrumb(args);
    if (!r) return std::unexpected(temra::Error::chain("call post_breadcrumb failed", tpls::engine_cause(r.error())));
    return std::move(*r);
}

temra::Result<Json> FuncNavIndicator::call(const temra::Args& args) const {
    auto r = indicator(args);
    if (!r) return std::unexpected(temra::Error::chain("call nav_indicatory failed", std::move(r.error())));
    return r;
}

temra::Result<Json> FuncPageQuery::call(const temra::Args& args) const {
    const Json* qs = args.get("__qs");
    // Without a "__qs" object the answer is "" even when other arguments were given.
    if (args.empty() || !qs || !qs->is_object()) return Json("");
    // The sorted map gives one value per name and a stable order, so equal inputs yield the same
    // string.
    std::map<std::string, std::string> query;
    for (const auto& [k, v] : qs->items()) query[k] = v.is_string() ? v.get<std::string>() : std::string();
    for (const auto& entry : args) {
        if (entry.name().starts_with("__")) continue;
        const Json& v = entry.value();
        if (v.is_null() || v.is_array() || v.is_object())
            return std::unexpected(temra::Error::msg("invalid type of query paramater"));
        // Overwrites the page's own value: {"page": "2", "q": "x"} called with page=3 gives
        // "page=3&q=x".
        query[std::string(entry.name())] = v.is_string() ? v.get<std::string>() : v.is_boolean() ? (v.get<bool>() ? "true" : "false") : v.dump();
    }
    std::string out;
    for (const auto& [k, v] : query) {
        if (!out.empty()) out += '&';
        out += k + "=" + urlencode::urlencode_strict(v);
    }
    LOG_DEBUG(kTarget, "query string: {}", out);
    return Json(out);
}

namespace {

// The configured time zone, and the dates this thread has formatted in it: every page of
// a site formats the same few post dates with the same one or two patterns.
struct ZoneDates {
    // Already JSON, the form in which date_in_zone passes it as the "timezone" argument.
    Json zone;
    // 'd' (default pattern) or 'f' + pattern, then the 8 bytes of the seconds -> text.
    mutable std::unordered_map<std::string, std::string> formatted;
};

// Dates kept per thread and zone before the table starts over.
constexpr size_t kKeptDates = 1024;

// Zone and table are made together, so a newly read zone starts with no dates formatted in another
// one. Each thread has its own, which is why the table can be changed without a lock.
const ZoneDates& zone_dates() {
    config::ConfigSnapshot storage;
    return config::kept_per_thread(config::ConfigSnapshot::current(storage), [](const config::ConfigSnapshot& now) {
        return ZoneDates{Json(config::get_timezone(now)), {}};
    });
}

// A null `format` is left out of the arguments, so the built-in filter falls back to its default
// pattern.
temra::Result<Json> date_in_zone(const Json& value, const Json* format, const Json& zone) {
    temra::Args with_zone;
    if (format) with_zone.set_ref("format", *format);
    with_zone.set_ref("timezone", zone);
    return temra::builtins::filters::common::date(value, with_zone);
}

}  // namespace

temra::Result<Json> date(const Json& value, const temra::Args& args) {
    if (args.contains("timezone")) return temra::builtins::filters::common::date(value, args);
    // The built-in filter reads only its format and time zone.
    const ZoneDates& kept = zone_dates();
    const Json* format = args.get("format");
    auto seconds = temra::value::fits_i64(value) ? temra::value::as_i64(value) : std::nullopt;
    // Whole seconds in a given pattern always give the same text; anything else (text
    // dates, errors) is worked out on every call.
    if (!seconds || (format && !format->is_string())) return date_in_zone(value, format, kept.zone);
    // Kept between calls so that its buffer is reused; clearing it first is what separates one
    // date from the next.
    thread_local std::string key;
    key.clear();
    if (format) {
        key += 'f';
        key += format->get_ref<const std::string&>();
    } else {
        key += 'd';
    }
    // The number takes a fixed eight bytes at the end, so pattern and seconds cannot run into each
    // other. The leading letter keeps an empty pattern apart from no pattern.
    key.append(reinterpret_cast<const char*>(&*seconds), sizeof(*seconds));
    if (auto it = kept.formatted.find(key); it != kept.formatted.end()) return Json(it->second);
    auto text = date_in_zone(value, format, kept.zone);
    if (text && text->is_string()) {
        // At 1024 entries the whole table is dropped, which bounds memory without tracking use.
        // Failed formats are not stored and run again on the next call.
        if (kept.formatted.size() >= kKeptDates) kept.formatted.clear();
        kept.formatted.emplace(key, text->get_ref<const std::string&>());
    }
    return text;
}

}  // namespace tpl_extend
