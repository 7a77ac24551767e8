#pragma once
// Parsing YAML text into one document tree (yaml-cpp does the scanning).
#include <cstddef>
#include <string_view>

#include "base/src/error.hpp"
#include "base/src/yaml/node.hpp"

namespace utils::yaml {

// The message for a stream that holds a second document.
inline constexpr std::string_view MORE_THAN_ONE_DOCUMENT =
    "deserializing from YAML containing more than one document is not supported";

// The deepest nesting of sequences and mappings a document may have, aliases expanded;
// the same bound as the template engine's values, so every walk over the tree and the
// JSON made from it stays shallow. It lies below yaml-cpp's own recursion guard (about
// 500 levels), so deep text is refused with this reader's message.
inline constexpr std::size_t MAX_DEPTH = 256;

// Parses `text` as a single YAML document. Text with no document at all (empty, only
// comments) gives a plain empty scalar without position, which reads as null. Fails on
// bytes that are not UTF-8 and on syntax errors (each with its position), a second
// document, nesting deeper than MAX_DEPTH, an alias that refers to a node containing it, and alias expansion that
// would blow the document up far beyond its written size.
Result<NodePtr> parse_document(std::string_view text);

}  // namespace utils::yaml
