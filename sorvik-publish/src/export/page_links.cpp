#include "sorvik-publish/src/export/page_links.hpp"

#include "base/src/log.hpp"
#include "base/src/urlencode.hpp"
#include "template-engine/src/slug/slug.hpp"

namespace export_ {

namespace {

constexpr const char* kTarget = "sorvik_publish::export";

// An attribute value is written back as name="value" without escaping.
std::string attr_escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '&') out += "&amp;";
        else if (c == '"') out += "&quot;";
        else out += c;
    }
    return out;
}

bool has_anchor_pair(const utils::url::Url& url) {
    if (!url.query) return false;
    for (const auto& [name, value] : url.query_pairs())
        if (name == "__") return true;
    return false;
}

utils::Result<utils::url::Url> resolve(const std::string& href, const utils::url::Url& page) {
    if (is_url(href)) return utils::with_context(utils::url::parse(href), "parse url failed");
    return utils::with_context(utils::url::parse(href, &page), "make absolute url failed");
}

}  // namespace

std::string anchor_name(std::string_view fragment) { return temra::slug::slugify(fragment); }

utils::Result<void> rewrite_links(utils::html::Document& doc, const utils::url::Url& page, UrlQueue& queue) {
    for (utils::html::Node* a : doc.root().select("a")) {
        auto raw = a->attr("href");
        if (!raw) continue;
        std::string href = utils::html::decode_entities(*raw);
        if (href.starts_with('#')) continue;
        utils::url::Url target = TRY(resolve(href, page));

        if (has_anchor_pair(target)) {
            // An anchor on a page of another site is that site's business.
            if (!queue.on_origin(target)) continue;
            std::string anchored = target.path_text();
            if (target.fragment) anchored += "#" + anchor_name(urlencode::urldecode(*target.fragment));
            a->set_attr("href", attr_escape(anchored));
            continue;
        }

        std::string abs = target.serialize(true);
        bool follow = queue.try_push(abs);
        LOG_DEBUG(kTarget, "found link: {}, abs_url: {}, is_follow: {}", href, abs, follow ? "true" : "false");
        if (!follow && !UrlQueue::is_ignore(abs)) continue;
        std::string rewritten = href.substr(0, href.find_first_of("?#"));
        if (target.fragment) rewritten += "#" + *target.fragment;
        // An href that stays the same keeps its markup as written.
        if (rewritten != href) a->set_attr("href", attr_escape(rewritten));
    }
    return {};
}

}  // namespace export_
