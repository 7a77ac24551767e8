#pragma once
// The YAML document tree: what the reader keeps of one parsed document before it is
// typed. Scalars keep their text as written and whether they were plain, so callers can
// either type them by the core schema or take the text verbatim; mappings keep every
// entry in document order, duplicates included, so each caller decides how to report them.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace utils::yaml {

// A position in the source text, both counted from 1 (the column in bytes).
struct Mark {
    std::size_t line = 0;
    std::size_t column = 0;
};

struct Node;
// Nodes are shared: an alias refers to the very node its anchor named.
using NodePtr = std::shared_ptr<const Node>;

struct Node {
    enum class Kind { Scalar, Sequence, Mapping };

    Kind kind = Kind::Scalar;
    // Scalar text after YAML unescaping and folding. A plain null word keeps its word
    // ("~", "null", "Null", "NULL"); an empty node has the empty text.
    std::string text;
    // Plain (unquoted, non-block) scalar: the only kind that the core schema types.
    bool plain = true;
    // Explicit tag in full form ("tag:yaml.org,2002:str", "!local"), empty when none.
    std::string tag;
    // Where the node starts; absent for the implicit null of an empty document.
    std::optional<Mark> mark;
    std::vector<NodePtr> items;                          // sequence items
    std::vector<std::pair<NodePtr, NodePtr>> entries;    // mapping entries, in order
    // Node count of the subtree with every alias expanded (saturating).
    std::size_t expanded_size = 1;
    // Nesting of sequences and mappings in the subtree with every alias expanded: a
    // scalar has 0, "[]" and "[1]" have 1.
    std::size_t expanded_depth = 0;

    bool is_scalar() const { return kind == Kind::Scalar; }
    bool is_sequence() const { return kind == Kind::Sequence; }
    bool is_mapping() const { return kind == Kind::Mapping; }
};

// Appends " at line L column C" when the node has a position.
std::string located(std::string message, const Node& node);

}  // namespace utils::yaml
