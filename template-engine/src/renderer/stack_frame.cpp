/*
 * Looks names up inside one frame of a render and walks dotted paths through JSON values. Both
 * find_value overloads try the frame's variables first, then the state of its for loop; they
 * return false, with out unwritten, when the frame has no such name. The text overload splits at
 * the first dot and walks the tail with resolve_dotted, while the path overload uses ready-made
 * parts and resolve_parts. A change to the lookup order belongs in both, or one name could resolve
 * differently by route.
 */
#include "template-engine/src/renderer/stack_frame.hpp"

#include "template-engine/src/context.hpp"
#include "template-engine/src/renderer/fast_key.hpp"
#include "template-engine/src/value/value.hpp"

namespace temra {

namespace {

// A member name or an array index, as JSON Pointer reads a token.
const Json* step(const Json& v, std::string_view token) {
    if (const auto* obj = v.get_ptr<const Json::object_t*>()) {
        auto it = fast_find(*obj, token);
        return it == obj->end() ? nullptr : &it->second;
    }
    if (const auto* arr = v.get_ptr<const Json::array_t*>()) {
        // An index has no leading zero: "0" and "10" are accepted, "01" and an empty token are
        // not.
        if (token.empty() || (token[0] == '0' && token.size() != 1)) return nullptr;
        size_t idx = 0;
        for (char c : token) {
            if (c < '0' || c > '9') return nullptr;
            // Stops before the multiplication can wrap: past this check idx * 10 + 9 still fits in
            // size_t, so a huge index is a miss and not a small wrong one.
            if (idx > (SIZE_MAX - 9) / 10) return nullptr;
            idx = idx * 10 + static_cast<size_t>(c - '0');
        }
        return idx < arr->size() ? &(*arr)[idx] : nullptr;
    }
    return nullptr;
}

}  // namespace

const Json* resolve_dotted(const Json& root, std::string_view tail) {
    // Plain dotted names are walked directly; a double quote, slash or tilde needs the
    // pointer conversion with its unescaping, which gives the same result otherwise.
    const Json* cur = &root;
    const char* p = tail.data();
    const char* end = p + tail.size();
    while (true) {
        const char* q = p;
        while (q != end && *q != '.') {
            if (*q == '"' || *q == '/' || *q == '~') return value::pointer_lookup(root, get_json_pointer(tail));
            ++q;
        }
        // After a miss cur stays null but the scan goes on, since a special character further
        // along must still send the whole tail, from root again, to the pointer lookup.
        if (cur) cur = step(*cur, std::string_view(p, static_cast<size_t>(q - p)));
        if (q == end) return cur;
        p = q + 1;
    }
}

const Json* resolve_parts(const Json& root, const ast::Path& path, size_t first) {
    const Json* cur = &root;
    for (size_t i = first; i < path.parts.size(); ++i) {
        if (const auto* obj = cur->get_ptr<const Json::object_t*>()) {
            auto it = fast_find(*obj, path.part(i));
            if (it == obj->end()) return nullptr;
            cur = &it->second;
        } else if (const auto* arr = cur->get_ptr<const Json::array_t*>()) {
            std::uint64_t idx = path.parts[i].index;  // kNoIndex is past every end
            if (idx >= arr->size()) return nullptr;
            cur = &(*arr)[idx];
        } else {
            return nullptr;
        }
    }
    return cur;
}

std::optional<Val> value_by_pointer(std::string_view tail, const Val& value) {
    Val out;
    if (!value_by_pointer(tail, value, out)) return std::nullopt;
    return out;
}

bool value_by_pointer(std::string_view tail, const Val& value, Val& out) {
    const Json* part = resolve_dotted(value.get(), tail);
    if (!part) return false;
    out = value.part(*part);
    return true;
}

// The result points at an element of variables, so adding a variable or clearing the frame can
// invalidate it.
const Val* StackFrame::variable(std::string_view n) const {
    for (const auto& [k, v] : variables)
        if (fast_equal(k, n)) return &v;
    return nullptr;
}

// Replacing in place adds no second entry for a name, so the first match in variable() is the
// current value. A new entry stores only a view of n, whose text must outlive the frame.
void StackFrame::set_variable(std::string_view n, Val value) {
    for (auto& [k, v] : variables) {
        if (k == n) {
            v = std::move(value);
            return;
        }
    }
    variables.emplace_back(n, std::move(value));
}

// dot must be the position of the first "." in n, or npos: item.a.b with dot 4 gives head item and
// tail a.b.
bool StackFrame::find_value(std::string_view n, size_t dot, Val& out) const {
    std::string_view head = dot == std::string_view::npos ? n : n.substr(0, dot);
    std::string_view tail = dot == std::string_view::npos ? std::string_view() : n.substr(dot + 1);

    if (!variables.empty()) {
        if (const Val* v = variable(head)) {
            // Owned variables are lent: a lookup never copies what the frame holds.
            if (dot == std::string_view::npos) {
                out = v->view();
                return true;
            }
            // A variable without this tail is not yet a miss: the loop names below are still
            // tried.
            if (value_by_pointer(tail, v->view(), out)) return true;
        }
    }
    if (!for_loop) return false;
    const ForLoop& loop = *for_loop;
    if (loop.key_name && fast_equal(*loop.key_name, n)) {
        // The key's JSON string is built on the spot, so out has to own it.
        out = Val::own(Json(std::string(loop.current_key())));
        return true;
    }
    // Tested before the value name, so loop and its fields win over a loop value of that name; an
    // unknown field or a bare loop ends the lookup.
    if (fast_equal(head, "loop")) {
        if (tail == "index") {
            out = Val::own(Json(static_cast<std::uint64_t>(loop.current + 1)));
        } else if (tail == "index0") {
            out = Val::own(Json(static_cast<std::uint64_t>(loop.current)));
        } else if (tail == "first") {
            out = Val::own(Json(loop.current == 0));
        } else if (tail == "last") {
            // With three items the last one has current 2, and 2 + 1 equals the length.
            out = Val::own(Json(loop.current + 1 == loop.len()));
        } else {
            return false;
        }
        return true;
    }
    if (fast_equal(n, loop.value_name)) {
        out = loop.current_value();
        return true;
    }
    if (dot != std::string_view::npos && !tail.empty() && fast_equal(head, loop.value_name)) {
        return value_by_pointer(tail, loop.current_value(), out);
    }
    return false;
}

bool StackFrame::find_value(const ast::Path& path, Val& out) const {
    // The same steps as the lookup by text above, on parts split in advance: a plain path
    // has no empty part, so a dotted one always has a tail.
    std::string_view head = path.part(0);
    size_t n = path.parts.size();
    if (!variables.empty()) {
        if (const Val* v = variable(head)) {
            if (n == 1) {
                out = v->view();
                return true;
            }
            if (const Json* part = resolve_parts(v->get(), path, 1)) {
                out = v->view().part(*part);
                return true;
            }
        }
    }
    if (!for_loop) return false;
    const ForLoop& loop = *for_loop;
    if (n == 1 && loop.key_name && fast_equal(*loop.key_name, head)) {
        out = Val::own(Json(std::string(loop.current_key())));
        return true;
    }
    if (path.loop_head) {
        switch (path.loop_field) {
            case ast::Path::LoopField::Index:
                out = Val::own(Json(static_cast<std::uint64_t>(loop.current + 1)));
                return true;
            case ast::Path::LoopField::Index0:
                out = Val::own(Json(static_cast<std::uint64_t>(loop.current)));
                return true;
            case ast::Path::LoopField::First:
                out = Val::own(Json(loop.current == 0));
                return true;
            case ast::Path::LoopField::Last:
                out = Val::own(Json(loop.current + 1 == loop.len()));
                return true;
            case ast::Path::LoopField::None:
                return false;
        }
    }
    if (!fast_equal(head, loop.value_name)) return false;
    if (const Json* item = loop.current_item()) {
        const Json* part = n == 1 ? item : resolve_parts(*item, path, 1);
        if (!part) return false;
        // The item sits in the loop's container, so the kind of reference handed out follows how
        // the loop holds that container.
        out = loop.container_borrowed() ? Val::borrow(*part) : Val::lend(*part);
        return true;
    }
    Val item = loop.current_value();
    if (n == 1) {
        out = std::move(item);
        return true;
    }
    const Json* part = resolve_parts(item.get(), path, 1);
    if (!part) return false;
    // item is a local, so the part of an owned item must be copied, which part() does; a bare
    // reference would dangle once item is destroyed.
    out = item.part(*part);
    return true;
}

}  // namespace temra
