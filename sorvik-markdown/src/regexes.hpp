#pragma once
// The renderer's regular expressions, compiled once per process on first use and shared
// read-only by every render.
#include "template-engine/src/regex/regex.hpp"

namespace sorvik_markdown {

struct Regexes {
    temra::regex::Regex url_encode;     // a part of a link URL written in braces
    temra::regex::Regex emoji;          // an emoji short code
    temra::regex::Regex mark;           // ==text==
    temra::regex::Regex strikethrough;  // ~~text~~
    temra::regex::Regex subscript;      // ~text~
    temra::regex::Regex inline_range;   // {attrs}#text#
    temra::regex::Regex inner_link;     // [[target]]
    temra::regex::Regex block_extras;   // an attribute list at the very start of a block
    temra::regex::Regex inline_extras;  // an attribute list after a link or image
    temra::regex::Regex macro;          // a macro paragraph
};

const Regexes& regexes();

}  // namespace sorvik_markdown
