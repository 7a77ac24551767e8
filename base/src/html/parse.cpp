// The lenient tree builder: one pass over the text, a stack of open elements.
#include <cstring>
#include <vector>

#include "base/src/html/arena.hpp"

namespace utils::html {
namespace {

// ASCII letters only, whatever the locale. run uses this to tell a tag from text, so "1 < 2" and
// "<3" stay text.
bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// Only ASCII capitals change, so the bytes of a multi-byte character pass through untouched.
char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; }

}  // namespace

bool iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

bool is_void_element(std::string_view n) {
    static constexpr std::string_view kVoid[] = {"area", "base", "br",    "col",   "embed",
                                                 "hr",   "img",  "input", "link",  "meta",
                                                 "param", "source", "track", "wbr", "keygen"};
    // The bounds come from the table: "br" and "hr" have 2 characters, "source" and "keygen" have
    // 6. A longer or shorter entry needs new bounds here, or it is never found.
    if (n.size() < 2 || n.size() > 6) return false;
    for (auto v : kVoid)
        if (same_name(v, n)) return true;
    return false;
}

// The content of these elements is never scanned for tags: start_tag hands them to raw_text
// instead of pushing them.
bool is_raw_text_element(std::string_view n) {
    return same_name(n, "script") || same_name(n, "style") || same_name(n, "textarea");
}

// run finds each "<" and passes it to one of three construct parsers. Each of them returns the
// offset just past what it consumed, having first flushed the text before it, or 0 with the tree
// untouched.
class TreeBuilder {
public:
    TreeBuilder(Arena& arena, Node& context, std::string_view src) : a_(arena), src_(src) {
        // The context is the bottom of the stack and is not entered in open_counts_. Nothing pops
        // it, so top() is valid throughout, and an end tag meant for the context itself becomes a
        // Raw node.
        stack_.push_back(&context);
    }

    void run() {
        const std::size_t n = src_.size();
        // Text from text_start up to pos has been scanned but not yet added. For "a<b>c" the tag
        // at 1 flushes "a" and returns 4, both offsets become 4, and the flush after the loop adds
        // "c" inside b.
        std::size_t pos = 0, text_start = 0;
        while (pos < n) {
            const void* hit = std::memchr(src_.data() + pos, '<', n - pos);
            if (!hit) break;
            std::size_t p = static_cast<const char*>(hit) - src_.data();
            if (p + 1 >= n) break;
            char c = src_[p + 1];
            std::size_t end = 0;  // one past the construct; 0: the "<" is text
            if (is_alpha(c)) {
                end = start_tag(p, text_start);
            } else if (c == '/' && p + 2 < n && is_alpha(src_[p + 2])) {
                end = end_tag(p, text_start);
            } else if (c == '!' || c == '?') {
                end = markup_declaration(p, text_start);
            }
            if (end == 0) {
                // Only pos moves on. text_start stays behind, so the rejected "<" joins the
                // surrounding text in one node.
                pos = p + 1;
            } else {
                pos = text_start = end;
            }
        }
        // Elements still open here are simply left without an end tag, and trailing text goes to
        // the innermost of them.
        flush_text(text_start, n);
    }

private:
    Arena& a_;
    std::string_view src_;
    std::vector<Node*> stack_;
    // How many elements of each name are open, so an end tag that closes nothing is
    // found out without walking a deep stack.
    std::vector<std::pair<std::string_view, std::size_t>> open_counts_;

    // Adds a zero entry on first sight of a name. The entry keeps the view it is given, so the
    // text must outlive the builder, as an element's name does. The reference points into the
    // vector and may dangle after the next insertion, so use it at once.
    std::size_t& open_count(std::string_view lower_name) {
        for (auto& [name, n] : open_counts_)
            if (same_name(name, lower_name)) return n;
        return open_counts_.emplace_back(lower_name, 0).second;
    }
    // Unlike open_count this stores nothing, which lets end_tag ask with a local string.
    bool is_open(std::string_view lower_name) const {
        for (const auto& [name, n] : open_counts_)
            if (same_name(name, lower_name)) return n > 0;
        return false;
    }
    void push(Node* el) {
        stack_.push_back(el);
        ++open_count(el->name_);
    }
    // Keeps the lowest k entries. Popping and counting down belong together, as push does the
    // opposite pair; otherwise is_open would give wrong answers.
    void pop_to(std::size_t k) {
        while (stack_.size() > k) {
            --open_count(stack_.back()->name_);
            stack_.pop_back();
        }
    }

    Node* top() const { return stack_.back(); }

    void flush_text(std::size_t from, std::size_t to) {
        if (to <= from) return;
        Node* t = a_.make(NodeKind::Text);
        t->text_ = src_.substr(from, to - from);
        top()->append_child(t);
    }

    // Names without capitals are returned as the same view of the source. Only a name such as "BR"
    // costs a copy, which is handed to the arena because the local string dies here.
    std::string_view lower_name(std::string_view raw) {
        for (char ch : raw)
            if (ch >= 'A' && ch <= 'Z') {
                std::string s(raw);
                for (auto& x : s) x = lower(x);
                return a_.keep(std::move(s));
            }
        return raw;
    }

    // Parses "<name attrs...>" at p; 0 when it is not a complete tag.
    std::size_t start_tag(std::size_t p, std::size_t text_start) {
        const std::size_t n = src_.size();
        std::size_t i = p + 1;
        while (i < n && !is_space(src_[i]) && src_[i] != '/' && src_[i] != '>') ++i;
        // Every return of 0 comes before the flush and the first node, so an unfinished tag leaves
        // no trace and run can treat its "<" as text.
        if (i >= n) return 0;
        std::string_view raw_name = src_.substr(p + 1, i - p - 1);
        std::vector<Attr> attrs;
        bool self_closing = false;
        for (;;) {
            while (i < n && is_space(src_[i])) ++i;
            if (i >= n) return 0;
            if (src_[i] == '>') break;
            if (src_[i] == '/') {
                // Only "/" directly before ">" closes the element. Any other slash just separates,
                // so "<a/b>" is an element a with an attribute b.
                if (i + 1 < n && src_[i + 1] == '>') {
                    self_closing = true;
                    ++i;
                    break;
                }
                ++i;
                continue;
            }
            std::size_t a0 = i;
            ++i;  // the first character belongs to the name, even "="
            while (i < n && !is_space(src_[i]) && src_[i] != '=' && src_[i] != '>' && src_[i] != '/') ++i;
            Attr attr;
            attr.name = src_.substr(a0, i - a0);
            // Look past the spaces for "=", since "a = x" is one attribute. If there is none, the
            // position goes back to the end of the name and the next word starts an attribute of
            // its own.
            std::size_t after_name = i;
            while (i < n && is_space(src_[i])) ++i;
            if (i < n && src_[i] == '=') {
                ++i;
                while (i < n && is_space(src_[i])) ++i;
                if (i >= n) return 0;
                char q = src_[i];
                if (q == '"' || q == '\'') {
                    // Inside quotes ">" does not end the tag. A quote that is never closed makes
                    // the whole tag incomplete.
                    std::size_t close = src_.find(q, i + 1);
                    if (close == std::string_view::npos) return 0;
                    attr.value = src_.substr(i + 1, close - i - 1);
                    i = close + 1;
                } else {
                    std::size_t v0 = i;
                    while (i < n && !is_space(src_[i]) && src_[i] != '>') ++i;
                    attr.value = src_.substr(v0, i - v0);
                }
                // raw spans the attribute as written, quotes and inner spaces included, while
                // value leaves the quotes out.
                attr.raw = src_.substr(a0, i - a0);
            } else {
                i = after_name;
                attr.raw = attr.name;
            }
            attrs.push_back(attr);
        }
        // src_[i] == '>'
        flush_text(text_start, p);
        Node* el = a_.make(NodeKind::Element);
        el->raw_name_ = raw_name;
        el->name_ = lower_name(raw_name);
        el->start_tag_ = src_.substr(p, i + 1 - p);
        el->attrs_ = std::move(attrs);
        el->self_closing_ = self_closing;
        top()->append_child(el);
        std::size_t end = i + 1;
        // Neither kind goes on the stack, so what follows becomes a sibling. This holds for any
        // name: text after "<div/>" is not inside the div.
        if (self_closing || is_void_element(el->name_)) return end;
        if (is_raw_text_element(el->name_)) return raw_text(el, end);
        push(el);
        return end;
    }

    // The content of script/style/textarea runs to the matching end tag.
    std::size_t raw_text(Node* el, std::size_t from) {
        const std::size_t n = src_.size();
        std::size_t i = from;
        for (;;) {
            std::size_t lt = src_.find("</", i);
            if (lt == std::string_view::npos) break;
            // The name must be followed by a space, "/", ">" or the end of the source, so
            // "</styles>" does not end a style element. Checking after <= n first keeps the index
            // in range.
            std::size_t after = lt + 2 + el->name_.size();
            if (after <= n && iequals(src_.substr(lt + 2, el->name_.size()), el->name_) &&
                (after == n || is_space(src_[after]) || src_[after] == '/' || src_[after] == '>')) {
                if (lt > from) {
                    Node* t = a_.make(NodeKind::Text);
                    t->text_ = src_.substr(from, lt - from);
                    el->append_child(t);
                }
                std::size_t gt = src_.find('>', after);
                std::size_t end = gt == std::string_view::npos ? n : gt + 1;
                el->end_tag_ = src_.substr(lt, end - lt);
                return end;
            }
            // Not the matching tag: step past this "</" and leave it in the text.
            i = lt + 2;
        }
        if (n > from) {
            Node* t = a_.make(NodeKind::Text);
            t->text_ = src_.substr(from);
            el->append_child(t);
        }
        return n;
    }

    std::size_t end_tag(std::size_t p, std::size_t text_start) {
        const std::size_t n = src_.size();
        std::size_t gt = src_.find('>', p + 2);
        if (gt == std::string_view::npos) return 0;
        std::size_t i = p + 2;
        while (i < gt && !is_space(src_[i]) && src_[i] != '/') ++i;
        std::string_view name = src_.substr(p + 2, i - p - 2);
        (void)n;
        // Flush before anything is popped, because the pending text belongs to the element that is
        // still innermost.
        flush_text(text_start, p);
        std::string_view raw = src_.substr(p, gt + 1 - p);
        // Most end tags close the innermost element, written in lower case.
        if (stack_.size() > 1 && same_name(top()->name_, name)) {
            top()->end_tag_ = raw;
            pop_to(stack_.size() - 1);
            return gt + 1;
        }
        std::string lowered(name);
        for (auto& ch : lowered) ch = lower(ch);
        // Closing an outer element also closes all those inside it, which get no end tag. In
        // "<b><i>x</b></i>" the "</b>" pops both i and b, so "</i>" then finds a count of zero.
        if (is_open(lowered)) {
            for (std::size_t k = stack_.size(); k-- > 1;) {
                if (same_name(stack_[k]->name_, lowered)) {
                    stack_[k]->end_tag_ = raw;
                    pop_to(k);
                    return gt + 1;
                }
            }
        }
        // An end tag that closes nothing is kept as a Raw node at its place in the tree.
        Node* stray = a_.make(NodeKind::Raw);
        stray->text_ = raw;
        top()->append_child(stray);
        return gt + 1;
    }

    // Comments, CDATA, doctype and processing instructions; unterminated ones run to the end.
    std::size_t markup_declaration(std::size_t p, std::size_t text_start) {
        const std::size_t n = src_.size();
        std::string_view rest = src_.substr(p);
        std::size_t end;
        NodeKind kind = NodeKind::Comment;
        auto until = [&](std::string_view close, std::size_t from) {
            std::size_t k = src_.find(close, from);
            return k == std::string_view::npos ? n : k + close.size();
        };
        if (rest.starts_with("<!--")) {
            // The search starts after the four opening characters, so the dashes of "<!-->" cannot
            // also serve as its end.
            end = until("-->", p + 4);
        } else if (rest.starts_with("<![CDATA[")) {
            // CDATA sections and "<?" instructions keep the kind Comment; only other "<!"
            // constructs become Doctype.
            end = until("]]>", p + 9);
        } else if (rest[1] == '!') {
            kind = NodeKind::Doctype;
            end = until(">", p + 2);
        } else {
            end = until(">", p + 2);
        }
        flush_text(text_start, p);
        Node* node = a_.make(kind);
        node->text_ = src_.substr(p, end - p);
        top()->append_child(node);
        return end;
    }
};

// Nodes are appended to the context after whatever it already holds.
void parse_into(Arena& arena, Node& context, std::string_view html) { TreeBuilder(arena, context, html).run(); }

}  // namespace utils::html
