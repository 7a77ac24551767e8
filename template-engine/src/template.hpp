#pragma once
// One template of a template set after parsing: its tree and what the set and the
// renderer need without walking the tree again (macros, macro imports, parent, blocks).
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "template-engine/src/errors.hpp"
#include "template-engine/src/tree/ast.hpp"

namespace temra {

class MacroCollection;

// The length of a template's last output, so that the next render of it reserves its
// buffer once instead of growing it step by step. Copies take the current value.
class OutputSizeHint {
public:
    OutputSizeHint() = default;
    OutputSizeHint(const OutputSizeHint& other) : bytes_(other.get()) {}
    OutputSizeHint& operator=(const OutputSizeHint& other) {
        set(other.get());
        return *this;
    }
    size_t get() const { return bytes_.load(std::memory_order_relaxed); }
    void set(size_t bytes) const { bytes_.store(bytes, std::memory_order_relaxed); }

private:
    mutable std::atomic<size_t> bytes_{0};
};

struct Template {
    std::string name;
    // The file the template came from; where none, the name stands in for it.
    std::optional<std::string> path;
    // The tree after the whitespace pass.
    ast::NodeList ast;
    // Copies of the top-level macro definitions, by name.
    std::unordered_map<std::string, ast::MacroDefinition> macros;
    // (template file, namespace) per top-level import tag, in source order.
    std::vector<std::pair<std::string, std::string>> macro_imports;
    // The template this one extends.
    std::optional<std::string> parent;
    // Copies of the blocks at the top level and, at any depth, of the blocks nested
    // directly in blocks, by name.
    std::unordered_map<std::string, ast::Block> blocks;
    // Filled by the template set.
    std::vector<std::string> ancestors;
    std::unordered_map<std::string, std::vector<std::pair<std::string, ast::Block>>> block_chains;
    // The registry stamp of the set at which the calls of all the above were last bound
    // (0: never); see bind_calls.hpp.
    std::uint64_t calls_bound_at = 0;
    // The macro namespaces a render of this template starts from, built by the set when it
    // finishes adding templates, with the outcome of building them. They borrow from that
    // set's templates: valid only while the set's template stamp equals `macro_index_stamp`.
    std::shared_ptr<const MacroCollection> macro_index;
    Result<void> macro_index_status;
    std::uint64_t macro_index_stamp = 0;
    // Written by renders, which may run at once on a shared set.
    OutputSizeHint output_size;

    // Parses the source, applies the whitespace pass and collects macros, imports, parent
    // and blocks. A syntax error or a duplicated block or macro name fails.
    static Result<Template> new_(std::string_view name, std::optional<std::string> path, std::string_view source);

    // The same from an already parsed node list (before the whitespace pass).
    static Result<Template> from_nodes(std::string_view name, std::optional<std::string> path, ast::NodeList nodes);
};

// Adds the blocks of a node list to a block map: every Block node, and recursively the
// blocks in its body; other nodes are not looked into. A name met twice fails.
Result<void> find_blocks(const ast::NodeList& nodes, std::unordered_map<std::string, ast::Block>& blocks);

}  // namespace temra
