#include "base/src/yaml/parse.hpp"

#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/exceptions.h>
#include <yaml-cpp/mark.h>
#include <yaml-cpp/parser.h>

#include <algorithm>
#include <array>
#include <exception>
#include <limits>
#include <map>
#include <optional>
#include <sstream>

#include <fmt/format.h>

#include "base/src/utf8.hpp"

namespace utils::yaml {
namespace {

// Alias expansion may grow a document up to this many nodes, or to this many times its
// written node count when that is larger; beyond that the input is treated as hostile.
constexpr std::size_t EXPANSION_FLOOR = 100'000;
constexpr std::size_t EXPANSION_FACTOR = 10;
constexpr std::size_t SIZE_CAP = std::numeric_limits<std::size_t>::max() / 4;

std::size_t add_sizes(std::size_t a, std::size_t b) { return std::min(a + b, SIZE_CAP); }

// Internal failure carrying the message to report; never leaves this file.
struct BuildError {
    std::string message;
};

// Builds the tree from yaml-cpp's events. Collections under construction sit on a stack;
// a finished node is attached to its parent (as item, key or value) or becomes the root.
class TreeBuilder : public YAML::EventHandler {
public:
    explicit TreeBuilder(std::string_view source) : source_(source) {
        // yaml-cpp counts positions after a byte-order mark.
        if (source_.starts_with("\xEF\xBB\xBF")) offset_ = 3;
    }

    NodePtr take_root() { return std::move(root_); }
    std::size_t written_nodes() const { return written_; }

    void OnDocumentStart(const YAML::Mark&) override {}
    void OnDocumentEnd() override {}

    void OnNull(const YAML::Mark& mark, YAML::anchor_t anchor) override {
        auto node = start(Node::Kind::Scalar, mark, "");
        node->text = null_word_at(mark, at_key_position());
        finish(std::move(node), anchor);
    }

    void OnAlias(const YAML::Mark& mark, YAML::anchor_t anchor) override {
        auto it = anchors_.find(anchor);
        if (it == anchors_.end()) {
            Node where;
            where.mark = to_mark(mark);
            throw BuildError{located("alias refers to a node that contains it", where)};
        }
        ++written_;
        // An alias nests its whole node where it stands.
        check_depth(open_.size() + it->second->expanded_depth, mark);
        attach(it->second);
    }

    void OnScalar(const YAML::Mark& mark, const std::string& tag, YAML::anchor_t anchor,
                  const std::string& value) override {
        auto node = start(Node::Kind::Scalar, mark, tag);
        node->plain = tag != "!";
        node->text = value;
        finish(std::move(node), anchor);
    }

    void OnSequenceStart(const YAML::Mark& mark, const std::string& tag, YAML::anchor_t anchor,
                         YAML::EmitterStyle::value) override {
        check_depth(open_.size() + 1, mark);
        open_.push_back({start(Node::Kind::Sequence, mark, tag), anchor, nullptr});
    }
    void OnSequenceEnd() override { close(); }

    void OnMapStart(const YAML::Mark& mark, const std::string& tag, YAML::anchor_t anchor,
                    YAML::EmitterStyle::value) override {
        check_depth(open_.size() + 1, mark);
        open_.push_back({start(Node::Kind::Mapping, mark, tag), anchor, nullptr});
    }
    void OnMapEnd() override { close(); }

private:
    struct Open {
        std::shared_ptr<Node> node;
        YAML::anchor_t anchor;
        NodePtr pending_key;  // mappings: the key waiting for its value
    };

    // Refuses nesting deeper than MAX_DEPTH while yaml-cpp is still reading it: the
    // reader recurses once per level itself.
    void check_depth(std::size_t depth, const YAML::Mark& mark) const {
        if (depth <= MAX_DEPTH) return;
        Node where;
        if (!mark.is_null()) where.mark = to_mark(mark);
        throw BuildError{located(fmt::format("nested deeper than {} levels", MAX_DEPTH), where)};
    }

    Mark to_mark(const YAML::Mark& m) const {
        return Mark{static_cast<std::size_t>(m.line) + 1, static_cast<std::size_t>(m.column) + 1};
    }

    std::shared_ptr<Node> start(Node::Kind kind, const YAML::Mark& mark, const std::string& tag) {
        ++written_;
        auto node = std::make_shared<Node>();
        node->kind = kind;
        // "?" and "!" are yaml-cpp's non-specific tags, not tags written by the user.
        if (tag != "?" && tag != "!") node->tag = tag;
        if (!mark.is_null()) node->mark = to_mark(mark);
        if (kind != Node::Kind::Scalar) node->expanded_depth = 1;
        return node;
    }

    bool at_key_position() const {
        return !open_.empty() && open_.back().node->is_mapping() && !open_.back().pending_key;
    }

    // yaml-cpp reports null words and empty nodes alike; the source text tells them
    // apart. An empty value's position may point at the next key, which may itself be a
    // null word ("a:\nnull: 1"), so for values a word followed by ": " is not taken.
    std::string null_word_at(const YAML::Mark& mark, bool is_key) const {
        if (mark.is_null() || mark.pos < 0) return {};
        std::size_t pos = static_cast<std::size_t>(mark.pos) + offset_;
        if (pos >= source_.size()) return {};
        std::string_view rest = source_.substr(pos);
        for (std::string_view word : {"null", "Null", "NULL", "~"}) {
            if (!rest.starts_with(word)) continue;
            std::string_view after = rest.substr(word.size());
            if (!after.empty() && std::string_view(" \t\r\n,]}#:").find(after[0]) == std::string_view::npos)
                continue;
            if (!is_key) {
                std::size_t i = after.find_first_not_of(" \t");
                if (i != std::string_view::npos && after[i] == ':' &&
                    (i + 1 == after.size() || std::string_view(" \t\r\n").find(after[i + 1]) != std::string_view::npos))
                    return {};
            }
            return std::string(word);
        }
        return {};
    }

    void close() {
        Open top = std::move(open_.back());
        open_.pop_back();
        finish(std::move(top.node), top.anchor);
    }

    void finish(std::shared_ptr<Node> node, YAML::anchor_t anchor) {
        NodePtr done = std::move(node);
        if (anchor != YAML::NullAnchor) anchors_[anchor] = done;
        attach(std::move(done));
    }

    void attach(NodePtr node) {
        if (open_.empty()) {
            root_ = std::move(node);
            return;
        }
        Open& parent = open_.back();
        parent.node->expanded_size = add_sizes(parent.node->expanded_size, node->expanded_size);
        parent.node->expanded_depth = std::max(parent.node->expanded_depth, node->expanded_depth + 1);
        if (parent.node->is_sequence()) {
            parent.node->items.push_back(std::move(node));
        } else if (!parent.pending_key) {
            parent.pending_key = std::move(node);
        } else {
            parent.node->entries.emplace_back(std::move(parent.pending_key), std::move(node));
            parent.pending_key = nullptr;
        }
    }

    std::string_view source_;
    std::size_t offset_ = 0;
    std::vector<Open> open_;
    std::map<YAML::anchor_t, NodePtr> anchors_;
    NodePtr root_;
    std::size_t written_ = 0;
};

// Only reports whether another document follows; builds nothing, but stops yaml-cpp
// from recursing through deep nesting all the same.
class DocumentProbe : public YAML::EventHandler {
public:
    void OnDocumentStart(const YAML::Mark&) override {}
    void OnDocumentEnd() override {}
    void OnNull(const YAML::Mark&, YAML::anchor_t) override {}
    void OnAlias(const YAML::Mark&, YAML::anchor_t) override {}
    void OnScalar(const YAML::Mark&, const std::string&, YAML::anchor_t, const std::string&) override {}
    void OnSequenceStart(const YAML::Mark& mark, const std::string&, YAML::anchor_t, YAML::EmitterStyle::value) override {
        open(mark);
    }
    void OnSequenceEnd() override { --depth_; }
    void OnMapStart(const YAML::Mark& mark, const std::string&, YAML::anchor_t, YAML::EmitterStyle::value) override {
        open(mark);
    }
    void OnMapEnd() override { --depth_; }

private:
    void open(const YAML::Mark& mark) {
        if (++depth_ <= MAX_DEPTH) return;
        throw BuildError{fmt::format("nested deeper than {} levels at line {} column {}", MAX_DEPTH, mark.line + 1,
                                     mark.column + 1)};
    }
    std::size_t depth_ = 0;
};

std::string describe_parser_error(const YAML::Exception& e) {
    if (e.mark.is_null()) return e.msg;
    return fmt::format("{} at line {} column {}", e.msg, e.mark.line + 1, e.mark.column + 1);
}

// yaml-cpp passes bytes through unchecked; text that is not UTF-8 would become JSON
// strings that fail later when they are written out.
std::optional<std::string> invalid_utf8_error(std::string_view text) {
    std::size_t at = first_invalid_utf8(text);
    if (at == std::string_view::npos) return std::nullopt;
    std::string_view before = text.substr(0, at);
    std::size_t line = 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
    std::size_t line_start = before.rfind('\n');
    std::size_t column = at - (line_start == std::string_view::npos ? 0 : line_start + 1) + 1;
    return fmt::format("invalid UTF-8 at line {} column {}", line, column);
}

}  // namespace

Result<NodePtr> parse_document(std::string_view text) {
    if (auto bad = invalid_utf8_error(text)) return fail(std::move(*bad));
    std::istringstream in{std::string(text)};
    TreeBuilder builder(text);
    try {
        YAML::Parser parser(in);
        if (!parser.HandleNextDocument(builder)) return std::make_shared<const Node>();
        DocumentProbe probe;
        if (parser.HandleNextDocument(probe)) return fail(std::string(MORE_THAN_ONE_DOCUMENT));
    } catch (const BuildError& e) {
        return fail(e.message);
    } catch (const YAML::Exception& e) {
        return fail(describe_parser_error(e));
    } catch (const std::exception& e) {
        return fail(e.what());
    }
    NodePtr root = builder.take_root();
    if (!root) return std::make_shared<const Node>();
    std::size_t limit = std::max(EXPANSION_FLOOR, builder.written_nodes() * EXPANSION_FACTOR);
    if (root->expanded_size > limit) return fail("repetition limit exceeded");
    return root;
}

}  // namespace utils::yaml
