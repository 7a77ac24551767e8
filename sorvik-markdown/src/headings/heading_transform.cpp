/*
 * Visits the headings of an HTML tree, collects title, id and level of each, and adds link anchors
 * inside the heading element itself. The tree is changed in place, and the returned list is what
 * the table of contents is built from.
 */
#include <charconv>

#include "sorvik-markdown/src/headings/headings.hpp"
#include "template-engine/src/slug/slug.hpp"

namespace sorvik_markdown {

std::vector<HeadingMeta> heading_transform(utils::html::Node& root) {
    static const auto kHeadings = *utils::html::Selector::parse("h1, h2, h3, h4, h5, h6, h7");
    std::vector<HeadingMeta> out;
    for (auto* h : root.select(kHeadings)) {
        HeadingMeta meta;
        meta.title = h->text_content();
        std::string slug = temra::slug::slugify(meta.title);
        auto id = h->attr("id");
        meta.id = id && !id->empty() ? std::string(*id) : slug;
        // The tag name without its leading "h" is the level: "h3" leaves "3". A rest that is not
        // wholly a number counts as level 1.
        std::string_view digits = h->tag_name();
        while (digits.starts_with('h')) digits.remove_prefix(1);
        std::uint64_t level = 0;
        auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), level);
        meta.level = ec == std::errc() && ptr == digits.data() + digits.size() && !digits.empty() ? level : 1;

        std::string anchors;
        // The id falls back to the slug, so the two differ only when the heading carries its own
        // id; the extra anchor then lets links made from the title work as well.
        if (meta.id != slug) anchors += "<a name=\"" + slug + "\" href=\"#" + slug + "\"></a>";
        anchors += "<a name=\"" + meta.id + "\" href=\"#" + meta.id + "\" class=\"heading-anchor\"></a>";
        h->append_inner_html(anchors);
        out.push_back(std::move(meta));
    }
    return out;
}

}  // namespace sorvik_markdown
