// Navigation, attribute and content edits, serialisation.
#include "base/src/html/arena.hpp"

namespace utils::html {

// Links the child in at the end. It is not unlinked from a former parent, so it must be detached
// already.
void Node::append_child(Node* child) {
    child->parent_ = this;
    child->prev_ = last_;
    child->next_ = nullptr;
    if (last_) last_->next_ = child;
    else first_ = child;
    last_ = child;
}

// Only the links are cleared. The nodes stay in the arena, so pointers that callers hold remain
// valid.
void Node::detach_children() {
    for (Node* c = first_; c;) {
        Node* next = c->next_;
        c->parent_ = c->prev_ = c->next_ = nullptr;
        c = next;
    }
    first_ = last_ = nullptr;
}

// Where a neighbour is missing, the parent's first_ or last_ moves instead. The node keeps its own
// children, and a second call finds no parent and does nothing.
void Node::remove() {
    if (!parent_) return;
    if (prev_) prev_->next_ = next_;
    else parent_->first_ = next_;
    if (next_) next_->prev_ = prev_;
    else parent_->last_ = prev_;
    parent_ = prev_ = next_ = nullptr;
}

Node* Node::next_element_sibling() const {
    for (Node* n = next_; n; n = n->next_)
        if (n->is_element()) return n;
    return nullptr;
}

Node* Node::prev_element_sibling() const {
    for (Node* n = prev_; n; n = n->prev_)
        if (n->is_element()) return n;
    return nullptr;
}

std::vector<Node*> Node::children() const {
    std::vector<Node*> out;
    for (Node* n = first_; n; n = n->next_) out.push_back(n);
    return out;
}

std::vector<Node*> Node::child_elements() const {
    std::vector<Node*> out;
    for (Node* n = first_; n; n = n->next_)
        if (n->is_element()) out.push_back(n);
    return out;
}

std::size_t Node::index() const {
    std::size_t i = 0;
    for (Node* n = prev_; n; n = n->prev_) ++i;
    return i;
}

std::optional<std::string_view> Node::attr(std::string_view name) const {
    for (const auto& a : attrs_)
        if (iequals(a.name, name)) return a.value;
    return std::nullopt;
}

void Node::set_attr(std::string_view name, std::string_view value) {
    if (!is_element()) return;
    // Attributes hold only views, so the value is copied into the arena. Its deque does not move
    // existing strings when it grows, which keeps earlier views valid.
    std::string_view kept = arena_->keep(std::string(value));
    start_dirty_ = true;
    for (auto& a : attrs_)
        if (iequals(a.name, name)) {
            a.value = kept;
            a.edited = true;
            return;
        }
    attrs_.push_back(Attr{arena_->keep(std::string(name)), kept, {}, true});
}

void Node::remove_attr(std::string_view name) {
    // Removes every attribute of that name, while set_attr changes just the first. If none
    // matches, the start tag stays clean and is still written as in the source.
    std::erase_if(attrs_, [&](const Attr& a) {
        if (!iequals(a.name, name)) return false;
        start_dirty_ = true;
        return true;
    });
}

void Node::set_text(std::string_view raw) {
    if (is_element() || kind_ == NodeKind::Document) return;
    text_ = arena_->keep(std::string(raw));
}

std::string Node::text_content() const {
    if (kind_ == NodeKind::Text) {
        // References in script and style are literal characters and stay undecoded; those in
        // textarea are decoded.
        bool raw = parent_ && (parent_->name_ == "script" || parent_->name_ == "style");
        return raw ? std::string(text_) : decode_entities(text_);
    }
    std::string out;
    if (!is_element() && kind_ != NodeKind::Document) return out;
    // Pre-order walk over the descendants.
    for (const Node* n = first_; n; n = next_in_walk(n, this))
        if (n->kind_ == NodeKind::Text) out += n->text_content();
    return out;
}

// The start tag: as written, or rebuilt once an attribute was edited.
void write_start(const Node& node, std::string& out) {
    if (!node.start_dirty_) {
        out += node.start_tag_;
        return;
    }
    // Rebuilding keeps the tag name's case but puts one space before each attribute: <A  href=x
    // id=y> with id set to z becomes <A href=x id="z">.
    out += '<';
    out += node.raw_name_;
    for (const auto& a : node.attrs_) {
        out += ' ';
        if (a.edited) {
            out += a.name;
            out += "=\"";
            out += a.value;
            out += '"';
        } else {
            out += a.raw;
        }
    }
    out += node.self_closing_ ? "/>" : ">";
}

// Iterative, so deeply nested markup cannot exhaust the stack.
void serialize_children(const Node& node, std::string& out) {
    const Node* n = node.first_;
    while (n) {
        if (n->kind_ == NodeKind::Element) {
            write_start(*n, out);
            if (n->first_) {
                // The end tag has to wait until the children are written; the climb below adds it.
                n = n->first_;
                continue;
            }
            out += n->end_tag_;
        } else {
            out += n->text_;
        }
        // Close every element whose last child has been written.
        while (!n->next_) {
            // Climbing writes end tags from the inside out. It stops at the starting node, whose
            // own end tag is left to the caller.
            n = n->parent_;
            if (!n || n == &node) return;
            out += n->end_tag_;
        }
        n = n->next_;
    }
}

void serialize(const Node& node, std::string& out) {
    switch (node.kind_) {
    case NodeKind::Document:
        serialize_children(node, out);
        return;
    case NodeKind::Element:
        write_start(node, out);
        serialize_children(node, out);
        out += node.end_tag_;
        return;
    default:
        out += node.text_;
    }
}

std::string Node::inner_html() const {
    std::string out;
    serialize_children(*this, out);
    return out;
}

void Node::inner_html_into(std::string& out) const {
    out.clear();
    serialize_children(*this, out);
}

void Node::set_inner_html(std::string_view html) {
    if (!is_element()) return;
    // Detaching frees nothing, so html may be a view into this element's current content; it is
    // copied before it is parsed.
    detach_children();
    std::string_view kept = arena_->keep(std::string(html));
    if (is_raw_text_element(name_)) {
        if (kept.empty()) return;
        Node* t = arena_->make(NodeKind::Text);
        t->text_ = kept;
        append_child(t);
        return;
    }
    parse_into(*arena_, *this, kept);
    // New children of an element that was written "<x/>" need a real end tag.
    if (self_closing_) {
        self_closing_ = false;
        // Without this, write_start would repeat the stored "<x/>".
        start_dirty_ = true;
    }
    if (end_tag_.empty() && first_ && !is_void_element(name_)) {
        // Without an end tag, markup after this element would be read as its content on the next
        // parse. The tag name is used as written.
        end_tag_ = arena_->keep("</" + std::string(raw_name_) + ">");
    }
}

void Node::append_inner_html(std::string_view html) {
    if (!is_element()) return;
    // Re-parsing inner_html() + html would nest the new markup into an element left open
    // at the end (on the chain of last children); only then is the full re-parse needed.
    bool open_at_end = end_tag_.empty() || self_closing_ || is_raw_text_element(name_);
    for (const Node* n = last_; n && !open_at_end; n = n->last_) {
        open_at_end = n->is_element() && !n->self_closing_ && !is_void_element(n->name_) && n->end_tag_.empty();
    }
    if (open_at_end) {
        // For <div><p>a</div>, appending "b" has to give <p>ab, because the p is still open. This
        // path replaces the children, so node pointers taken earlier now refer to detached nodes;
        // the path below leaves them in the tree.
        set_inner_html(inner_html() + std::string(html));
        return;
    }
    parse_into(*arena_, *this, arena_->keep(std::string(html)));
}

Document::Document() : arena_(std::make_unique<Arena>()) { arena_->root = arena_->make(NodeKind::Document); }
// Nodes store the address of their arena. It lives behind a unique_ptr, so moving a Document
// leaves that address and all node pointers valid. These members are defined here because Arena is
// incomplete in dom.hpp.
Document::Document(Document&&) noexcept = default;
Document& Document::operator=(Document&&) noexcept = default;
Document::~Document() = default;

Document Document::parse(std::string html) {
    Document doc;
    // The source text moves into the arena before parsing, since the nodes keep views into it.
    std::string_view kept = doc.arena_->keep(std::move(html));
    parse_into(*doc.arena_, *doc.arena_->root, kept);
    return doc;
}

// Needs a Document that has not been moved from, as a move leaves arena_ null.
Node& Document::root() const { return *arena_->root; }

std::string Document::html() const { return arena_->root->inner_html(); }

}  // namespace utils::html
