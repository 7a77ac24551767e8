#pragma once
// The renderer's regular expressions, compiled once per process on first use and shared
// read-only by every render.
#include "template-engine/src/regex/regex.hpp"

namespace sorvik_markdown {

struct Regexes {
    temra::regex::Regex RE_URL_ENCODE;            // a part of a link URL written in braces
    temra::regex::Regex RE_EMOJI;                 // an emoji short code
    temra::regex::Regex RE_MARK;                  // ==text==
    temra::regex::Regex RE_STRIKETHROUGH;         // ~~text~~
    temra::regex::Regex RE_SUBSCRIPT;             // ~text~
    temra::regex::Regex RE_INLINE_RANGE_EXTRAS;   // {attrs}#text#
    temra::regex::Regex RE_INNER_LINK;            // [[target]]
    temra::regex::Regex RE_BLOCK_EXTRAS;          // an attribute list at the very start of a block
    temra::regex::Regex RE_INLINE_EXTRAS;         // an attribute list after a link or image
    temra::regex::Regex RE_MACRO;                 // a macro paragraph
};

const Regexes& regexes();

}  // namespace sorvik_markdown
