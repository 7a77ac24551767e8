#pragma once
// Where a post's YAML front matter is: only at the very start of the file (after
// optional white space, blank lines included) a line that begins with three hyphens
// opens it; the block runs, at least one character long, up to the next three hyphens
// wherever they stand. A body whose thematic breaks ("---") enclose prose is Markdown,
// never front matter.
#include <cstddef>
#include <optional>
#include <string_view>

namespace tpl_extend {

struct FrontMatter {
    std::string_view meta;  // the text between the opening line and the closing hyphens
    std::size_t end = 0;    // byte offset just after the closing hyphens
};

// The front matter of a post's text, or nothing.
std::optional<FrontMatter> find_front_matter(std::string_view text);

}  // namespace tpl_extend
