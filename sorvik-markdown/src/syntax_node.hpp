#pragma once
// The parse tree of the renderer's two small grammars: each node carries the rule that
// matched, the matched text and its child nodes, like a PEG runtime's result tree.
#include <string>
#include <string_view>
#include <vector>

namespace sorvik_markdown {

struct SyntaxNode {
    std::string_view rule;
    std::string_view text;  // a view into the parsed input
    std::vector<SyntaxNode> children;
};

// A parse failure: where the grammar stopped and what it expected there.
struct SyntaxError {
    std::size_t offset = 0;
    std::string expected;

    // "expected <what> at offset <n>"
    std::string message() const { return "expected " + expected + " at offset " + std::to_string(offset); }
};

}  // namespace sorvik_markdown
