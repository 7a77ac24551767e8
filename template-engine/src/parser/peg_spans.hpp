#pragma once
// Rule-tagged spans over a source text: the result of a successful PEG run.
//
// A span is one successful match of a rule that produces spans: the rule's id, its begin
// and end byte offsets into the source, and the spans matched inside it (its children),
// in source order. Spans never copy the source; `text()` is a slice of it.
//
// Storage: all spans of one run lie in one vector in pre-order (a span, then its whole
// subtree, then its next sibling). Each node knows how many descendants follow it, so the
// first child of node i is node i + 1 and the next sibling is i + 1 + descendants.
//
// Lifetime: a `Pair` (a view of one span) and the ranges below hold pointers into the
// `ParseTree`'s node vector and a view of the source. They stay valid while the tree and
// the source text it was parsed from are alive (moving the tree keeps them valid).
//
// Typical use by a tree builder:
//
//   auto tree = TemraParser::parse(Rule::template_, src);      // expected<ParseTree, Failure>
//   Pair<Rule> root = tree->first();                            // the `template` span
//   for (Pair<Rule> child : root.children()) {
//       switch (child.rule()) {
//           case Rule::EOI: break;
//           case Rule::content: build(child.first_child()); break;
//           ...
//       }
//   }
//   if (auto name = tag.find(Rule::ident)) use(name->text());
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace temra::peg {

// One stored span. `rule` is the grammar's rule id as an integer.
struct SpanNode {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::uint32_t descendants = 0;  // number of nodes of the subtree below this one
    std::uint16_t rule = 0;
};

template <class R>
class Pair;

// A run of sibling spans [first, last) in the node vector; iterates `Pair<R>` values.
template <class R>
class PairRange {
public:
    class iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Pair<R>;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = Pair<R>;

        iterator() = default;
        iterator(const SpanNode* node, std::string_view source) : node_(node), source_(source) {}
        Pair<R> operator*() const { return Pair<R>(node_, source_); }
        iterator& operator++() {
            node_ += 1 + node_->descendants;
            return *this;
        }
        iterator operator++(int) {
            iterator old = *this;
            ++*this;
            return old;
        }
        bool operator==(const iterator& other) const { return node_ == other.node_; }

    private:
        const SpanNode* node_ = nullptr;
        std::string_view source_;
    };

    PairRange() = default;
    PairRange(const SpanNode* first, const SpanNode* last, std::string_view source)
        : first_(first), last_(last), source_(source) {}

    iterator begin() const { return iterator(first_, source_); }
    iterator end() const { return iterator(last_, source_); }
    bool empty() const { return first_ == last_; }

    // Number of spans in the run (walks the siblings).
    std::size_t size() const {
        std::size_t n = 0;
        for (auto it = begin(); it != end(); ++it) ++n;
        return n;
    }

    // The spans of the run as a vector (for builders that index them).
    std::vector<Pair<R>> to_vector() const {
        std::vector<Pair<R>> out;
        for (Pair<R> p : *this) out.push_back(p);
        return out;
    }

private:
    const SpanNode* first_ = nullptr;
    const SpanNode* last_ = nullptr;
    std::string_view source_;
};

// A view of one span: its rule, its offsets, its text (a slice of the source) and its
// children. Cheap to copy.
template <class R>
class Pair {
public:
    Pair(const SpanNode* node, std::string_view source) : node_(node), source_(source) {}

    R rule() const { return static_cast<R>(node_->rule); }
    std::size_t begin() const { return node_->begin; }
    std::size_t end() const { return node_->end; }
    // The source text between begin and end.
    std::string_view text() const { return source_.substr(node_->begin, node_->end - node_->begin); }
    // The whole source text the offsets index.
    std::string_view source() const { return source_; }

    // The direct children, in source order.
    PairRange<R> children() const { return PairRange<R>(node_ + 1, node_ + 1 + node_->descendants, source_); }
    bool has_children() const { return node_->descendants != 0; }
    std::size_t child_count() const { return children().size(); }

    // The first direct child; precondition: has_children().
    Pair first_child() const { return Pair(node_ + 1, source_); }

    // The first direct child of rule `r`, if any.
    std::optional<Pair> find(R r) const {
        for (Pair child : children())
            if (child.rule() == r) return child;
        return std::nullopt;
    }
    bool has(R r) const { return find(r).has_value(); }

    const SpanNode& node() const { return *node_; }
    bool operator==(const Pair& other) const { return node_ == other.node_; }

private:
    const SpanNode* node_;
    std::string_view source_;
};

// The spans of one successful run and the source text their offsets index.
template <class R>
class ParseTree {
public:
    ParseTree(std::string_view source, std::vector<SpanNode> nodes) : source_(source), nodes_(std::move(nodes)) {}

    std::string_view source() const { return source_; }
    // The top-level spans (usually one: the entry rule's span).
    PairRange<R> top() const { return PairRange<R>(nodes_.data(), nodes_.data() + nodes_.size(), source_); }
    bool empty() const { return nodes_.empty(); }
    // The first top-level span; precondition: !empty().
    Pair<R> first() const { return Pair<R>(nodes_.data(), source_); }
    // All spans in pre-order.
    const std::vector<SpanNode>& nodes() const { return nodes_; }

private:
    std::string_view source_;
    std::vector<SpanNode> nodes_;
};

}  // namespace temra::peg
