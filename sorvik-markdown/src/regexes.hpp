#pragma once
// The renderer's regular expressions, compiled once per process on first use.
#include "template-engine/src/regex/regex.hpp"

namespace sorvik_markdown {

struct Regexes {
    temra::regex::Regex url_encode;  // a part of a link URL written in braces
    temra::regex::Regex emoji;       // an emoji short code
};

const Regexes& regexes();

}  // namespace sorvik_markdown
