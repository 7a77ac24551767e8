#pragma once
// A lenient HTML DOM for editing generated and hand-written HTML.
//
// Parsing never fails and repairs nothing the HTML5 way: no implied html/head/body/tbody,
// no auto-closing of p or li. Tag and attribute names match case-insensitively (tag names
// are stored lower-case); void elements (br, img, ...) take no children; script, style and
// textarea hold their content as one raw text node; `<x/>` is an element without children.
// An end tag closes the nearest open element of its name and leaves the ones inside it
// unclosed; an end tag with no open element of its name is kept as a raw node. A "<" that
// opens no tag, comment or declaration is text.
//
// Serialising re-emits unchanged markup byte for byte (original tag case, attribute quoting
// and spacing, missing end tags stay missing). An element whose attributes were edited
// re-emits its untouched attributes as written and edited or added ones as name="value"
// (the value written as given, no escaping).
//
// Nodes belong to their Document and stay valid as long as it lives, also after they are
// removed from the tree. Text and attribute values are raw markup: "&amp;" stays "&amp;";
// `text_content` and `decode_entities` give the decoded text.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/src/error.hpp"

namespace utils::html {

enum class NodeKind {
    Document,  // the root, holds the top-level nodes
    Element,
    Text,
    Comment,  // "<!-- ... -->", also "<![CDATA[...]]>" and "<?...>", kept raw
    Doctype,  // "<!...>" declarations
    Raw,      // an end tag that closed nothing, kept as written
};

struct Attr {
    std::string_view name;   // as written (compared case-insensitively)
    std::string_view value;  // raw value, quotes removed; empty when written without one
    std::string_view raw;    // the attribute's source text, re-emitted while unedited
    bool edited = false;     // set through `set_attr`: re-emitted as name="value"
};

class Selector;
struct Arena;

class Node {
public:
    NodeKind kind() const { return kind_; }
    bool is_element() const { return kind_ == NodeKind::Element; }
    // Lower-case tag name of an element; empty for other kinds.
    std::string_view tag_name() const { return name_; }

    Node* parent() const { return parent_; }
    Node* first_child() const { return first_; }
    Node* next_sibling() const { return next_; }
    Node* next_element_sibling() const;
    Node* prev_element_sibling() const;
    std::vector<Node*> children() const;          // child nodes of every kind
    std::vector<Node*> child_elements() const;    // element children only
    // Position among the parent's child nodes (0 for a node without parent).
    std::size_t index() const;

    // Attributes in source order.
    const std::vector<Attr>& attrs() const { return attrs_; }
    std::optional<std::string_view> attr(std::string_view name) const;
    // Overwrites the first attribute of that name in place, or appends one.
    void set_attr(std::string_view name, std::string_view value);
    void remove_attr(std::string_view name);

    // The end tag of an element as written; empty when the source had none.
    std::string_view end_tag() const { return end_tag_; }
    // Written "<x/>".
    bool self_closing() const { return self_closing_; }

    // Raw markup of a text, comment, doctype or raw node; empty for elements.
    std::string_view text() const { return text_; }
    // Replaces the raw markup of a text node (or comment, doctype, raw node).
    void set_text(std::string_view raw);

    // The decoded text of all descendant text nodes in order (a text node: its own).
    std::string text_content() const;
    std::string inner_html() const;
    // The same, written into `out` (cleared first), so a caller can reuse one buffer.
    void inner_html_into(std::string& out) const;
    // Parses `html` into new children that replace the current ones.
    void set_inner_html(std::string_view html);
    // The same as set_inner_html(inner_html() + html), without re-parsing the current
    // children when none of them is left open.
    void append_inner_html(std::string_view html);
    // Detaches the node (with its contents) from its parent.
    void remove();

    // Descendants (not the node itself) that match, in document order.
    std::vector<Node*> select(const Selector& selector) const;
    // The same with a selector text; a text that is not a selector matches nothing.
    std::vector<Node*> select(std::string_view selector) const;

private:
    friend struct Arena;
    friend class Document;
    friend class TreeBuilder;
    friend void serialize(const Node& node, std::string& out);
    friend void serialize_children(const Node& node, std::string& out);
    friend void write_start(const Node& node, std::string& out);

    NodeKind kind_ = NodeKind::Text;
    bool start_dirty_ = false;   // attributes edited: start tag is rebuilt
    bool self_closing_ = false;  // written "<x/>"
    std::string_view name_;       // lower-case tag name
    std::string_view raw_name_;   // tag name as written
    std::string_view start_tag_;  // "<...>" as written
    std::string_view end_tag_;    // "</...>" as written; empty when the source had none
    std::string_view text_;
    std::vector<Attr> attrs_;
    Arena* arena_ = nullptr;
    Node* parent_ = nullptr;
    Node* first_ = nullptr;
    Node* last_ = nullptr;
    Node* next_ = nullptr;
    Node* prev_ = nullptr;

    void append_child(Node* child);
    void detach_children();
};

class Document {
public:
    static Document parse(std::string html);
    Document(Document&&) noexcept;
    Document& operator=(Document&&) noexcept;
    ~Document();

    Node& root() const;
    // The serialised document: the root's inner HTML.
    std::string html() const;

private:
    Document();
    std::unique_ptr<Arena> arena_;
};

// Serialises `node` (outer HTML) or only its children, appending to `out`.
void serialize(const Node& node, std::string& out);
void serialize_children(const Node& node, std::string& out);
// Appends only the start tag of an element: as written, or rebuilt once an attribute was
// edited.
void write_start(const Node& node, std::string& out);

// Whether parsing the serialised children of `node` in its place gives the same tree again
// (text may come back split into nodes differently). Untouched parsed markup always does;
// edits can leave what parses otherwise, so this is false for a tree that holds an element
// without end tag (not void, not "<x/>"), an end tag that closed nothing, an unterminated
// comment, a "<" in text, "</" in raw text, or an edited attribute whose name is not a
// plain name or whose value holds a double quote.
bool reparses_alike(const Node& node);

// Decodes character references: the HTML5 named list and numeric ones ("&#228;",
// "&#xE4;"); unknown references stay as written, invalid code points give U+FFFD.
std::string decode_entities(std::string_view raw);

// Comma lists of compound selectors: a tag name or "*", ".class", "#id", "[attr]" and
// "[attr=value]" (value bare or quoted), e.g. "h1, h2, p.lead, [data-tags]". Combinators
// are not supported.
class Selector {
public:
    static Result<Selector> parse(std::string_view text);
    bool matches(const Node& node) const;

    struct Compound {
        std::string tag;  // lower-case; empty for any
        std::vector<std::string> classes;
        std::vector<std::pair<std::string, std::optional<std::string>>> attrs;  // lower-case names
    };

private:
    std::vector<Compound> alternatives_;
};

}  // namespace utils::html
