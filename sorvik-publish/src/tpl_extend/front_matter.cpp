#include "sorvik-publish/src/tpl_extend/front_matter.hpp"

#include "template-engine/src/regex/regex.hpp"

namespace tpl_extend {

std::optional<FrontMatter> find_front_matter(std::string_view text) {
    // Anchored at the start of the text; "." spans line breaks, \s is Unicode white space.
    static const temra::regex::Regex re = temra::regex::Regex::must(R"((?s)\A\s*---.*?\n(?P<meta>.+?)---)");
    static const size_t meta_group = *re.group_index("meta");
    auto found = re.captures(text);
    if (!found || !*found) return std::nullopt;
    const auto& caps = **found;
    return FrontMatter{*caps.get(meta_group), caps.end()};
}

}  // namespace tpl_extend
