// From a parsed attribute list to HTML attributes.
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

#include "sorvik-markdown/src/attrs/attr_parser.hpp"

namespace sorvik_markdown {
namespace {

// Reached only when a node's rule is one these functions do not handle, which means grammar and
// conversion disagree; it aborts instead of dropping attributes silently. The %.*s is needed
// because a string_view need not end in a NUL.
[[noreturn]] void defect(std::string_view rule) {
    std::fprintf(stderr, "attribute list: unexpected %.*s node\n", int(rule.size()), rule.data());
    std::abort();
}

// Removes whole runs of quotes at both ends, so "\"\"" becomes empty and quotes in the middle
// stay.
std::string_view strip_quotes(std::string_view v) {
    while (!v.empty() && v.front() == '"') v.remove_prefix(1);
    while (!v.empty() && v.back() == '"') v.remove_suffix(1);
    return v;
}

std::string join(const std::vector<std::string>& items, std::string_view sep) {
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i) out += sep;
        out += items[i];
    }
    return out;
}

// The vectors keep source order and duplicates; in the maps a later entry for the same name
// replaces the earlier one.
struct Collected {
    std::vector<std::string> classes;
    std::vector<std::string> tags;
    std::map<std::string, std::string> attrs;
    std::map<std::string, std::string> style;
};

void apply_key(Collected& c, const std::string& key, std::string_view v) {
    auto& st = c.style;
    if (key == "pa") {
        st["padding"] = v;
    } else if (key == "px") {
        st["padding-left"] = v;
        st["padding-right"] = v;
    } else if (key == "py") {
        st["padding-top"] = v;
        st["padding-bottom"] = v;
    } else if (key == "wh") {
        st["width"] = v;
        st["height"] = v;
    } else if (key == "font") {
        // A family name with a blank needs quotes in CSS. They are written as &quot; because the
        // style value ends up inside a double-quoted HTML attribute.
        st["font-family"] = v.find(' ') != std::string_view::npos ? "&quot;" + std::string(v) + "&quot;" : std::string(v);
    } else if (key == "color") {
        st["color"] = v;
    } else if (key == "corner") {
        st["border-radius"] = v;
    } else if (key == "bgcolor") {
        st["background-color"] = v;
    } else {
        // Any key that is not a shorthand becomes an attribute under its own name.
        c.attrs[key] = v;
    }
}

// Bare words other than these two have no effect.
void apply_bare_key(Collected& c, const std::string& key) {
    if (key == "ul" || key == "underline") {
        c.style["text-decoration"] = "underline";
        c.style["text-underline-offset"] = "4px";
    }
}

void read_kv(Collected& c, const SyntaxNode& kv) {
    std::optional<std::string> key;
    // Kept apart from an empty value: "id=" sets id to "", while a bare "id" goes to
    // apply_bare_key and adds nothing.
    std::optional<std::string_view> value;
    for (const auto& child : kv.children) {
        if (child.rule == "double_quoted_string" || child.rule == "compact_string") {
            value = strip_quotes(child.text);
        } else if (child.rule == "ident") {
            std::string_view t = child.text;
            // Class and layout words leave key unset, so a value after them is ignored: ".note=3"
            // only adds the class "note".
            if (t.front() == '.') c.classes.emplace_back(t.substr(1));
            else if (t == "inline" || t == "block") c.style["display"] = t;
            else if (t == "tl") c.style["text-align"] = "left";
            else if (t == "tc") c.style["text-align"] = "center";
            else if (t == "tr") c.style["text-align"] = "right";
            else key = std::string(t);
        } else {
            defect(child.rule);
        }
    }
    if (key && value) apply_key(c, *key, *value);
    else if (key) apply_bare_key(c, *key);
}

}  // namespace

std::map<std::string, std::string> parse_attrs(const SyntaxNode& node) {
    Collected c;
    for (const auto& child : node.children) {
        // Present in attrs nodes but not in attr nodes; skipping it lets one loop serve both.
        if (child.rule == "EOI") continue;
        if (child.rule == "tags") {
            for (const auto& tag : child.children) {
                std::string_view t = tag.text;
                while (!t.empty() && t.front() == '#') t.remove_prefix(1);
                c.tags.emplace_back(t);
            }
        } else if (child.rule == "kv") {
            read_kv(c, child);
        } else {
            defect(child.rule);
        }
    }
    // Written after the loop, so collected words replace a data-tags or class given as key=value.
    if (!c.tags.empty()) c.attrs["data-tags"] = join(c.tags, " ");
    if (!c.classes.empty()) c.attrs["class"] = join(c.classes, " ");
    if (!c.style.empty()) {
        std::vector<std::string> entries;
        // Map order sorts the properties: "px=4px color=red" gives "color:red; padding-left:4px;
        // padding-right:4px;".
        for (const auto& [prop, v] : c.style) entries.push_back(prop + ":" + v + ";");
        c.attrs["style"] = join(entries, " ");
    }
    // The move is needed because attrs is a member of c, and returning a member would otherwise
    // copy it.
    return std::move(c.attrs);
}

std::string attr_text(std::string_view name, std::string_view value) {
    std::string out(name);
    out += "=\"";
    out += value;
    out += '"';
    return out;
}

}  // namespace sorvik_markdown
