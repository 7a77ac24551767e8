#pragma once
// Storage behind a Document: every node and every text that nodes point into.
#include <algorithm>
#include <deque>
#include <memory>
#include <string>
#include <vector>
#include <string_view>

#include "base/src/html/dom.hpp"

namespace utils::html {

struct Arena {
    // Nodes come in chunks that double from 32 up to 1024 nodes.
    std::vector<std::unique_ptr<Node[]>> chunks;
    std::size_t chunk_size = 0;
    std::size_t used = 0;
    std::deque<std::string> texts;
    Node* root = nullptr;

    Node* make(NodeKind kind) {
        if (used == chunk_size) {
            chunk_size = chunk_size == 0 ? 32 : std::min<std::size_t>(chunk_size * 2, 1024);
            chunks.push_back(std::make_unique<Node[]>(chunk_size));
            used = 0;
        }
        Node* n = &chunks.back()[used++];
        n->kind_ = kind;
        n->arena_ = this;
        return n;
    }
    std::string_view keep(std::string text) { return texts.emplace_back(std::move(text)); }
};

// Parses `html` (which must outlive the nodes, normally kept in the arena) into children
// of `context`. End tags close only elements opened inside this call.
void parse_into(Arena& arena, Node& context, std::string_view html);

// Name tables shared by parser and serialiser; `name` is lower-case.
bool is_void_element(std::string_view name);
bool is_raw_text_element(std::string_view name);
bool iequals(std::string_view a, std::string_view b);

// The HTML whitespace that separates names and attributes in a tag.
inline bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// Equality of short names: length and first byte decide most comparisons without a call.
inline bool same_name(std::string_view a, std::string_view b) {
    return a.size() == b.size() && (a.empty() || (a[0] == b[0] && a.compare(b) == 0));
}

// The node after `n` in a pre-order walk of `root`'s descendants, or null at the end.
inline Node* next_in_walk(const Node* n, const Node* root) {
    if (Node* child = n->first_child()) return child;
    while (n && n != root && !n->next_sibling()) n = n->parent();
    return n && n != root ? n->next_sibling() : nullptr;
}

}  // namespace utils::html
