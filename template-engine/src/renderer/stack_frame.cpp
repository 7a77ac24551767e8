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
        if (token.empty() || (token[0] == '0' && token.size() != 1)) return nullptr;
        size_t idx = 0;
        for (char c : token) {
            if (c < '0' || c > '9') return nullptr;
            if (idx > (SIZE_MAX - 9) / 10) return nullptr;
            idx = idx * 10 + static_cast<size_t>(c - '0');
        }
        return idx < arr->size() ? &(*arr)[idx] : nullptr;
    }
    return nullptr;
}

}  // namespace

const Json* resolve_dotted(const Json& root, std::string_view tail) {
    // Quotes, slashes and tildes need the pointer conversion and its unescaping; plain
    // dotted names are walked directly, which gives the same result.
    if (needs_pointer(tail)) {
        return value::pointer_lookup(root, get_json_pointer(tail));
    }
    const Json* cur = &root;
    const char* p = tail.data();
    const char* end = p + tail.size();
    while (true) {
        const char* dot = p;
        while (dot != end && *dot != '.') ++dot;
        cur = step(*cur, std::string_view(p, static_cast<size_t>(dot - p)));
        if (!cur || dot == end) return cur;
        p = dot + 1;
    }
}

std::optional<Val> value_by_pointer(std::string_view tail, const Val& value) {
    const Json* part = resolve_dotted(value.get(), tail);
    if (!part) return std::nullopt;
    return value.borrowed() ? Val::borrow(*part) : Val::own(*part);
}

const Val* StackFrame::variable(std::string_view n) const {
    for (const auto& [k, v] : variables)
        if (fast_equal(k, n)) return &v;
    return nullptr;
}

void StackFrame::set_variable(std::string_view n, Val value) {
    for (auto& [k, v] : variables) {
        if (k == n) {
            v = std::move(value);
            return;
        }
    }
    variables.emplace_back(n, std::move(value));
}

std::optional<Val> StackFrame::find_value(std::string_view n, size_t dot) const {
    std::string_view head = dot == std::string_view::npos ? n : n.substr(0, dot);
    std::string_view tail = dot == std::string_view::npos ? std::string_view() : n.substr(dot + 1);

    if (!variables.empty()) {
        if (const Val* v = variable(head)) {
            if (dot == std::string_view::npos) return v->share();
            if (auto found = value_by_pointer(tail, *v)) return found;
        }
    }
    if (!for_loop) return std::nullopt;
    const ForLoop& loop = *for_loop;
    if (loop.key_name && fast_equal(*loop.key_name, n)) return Val::own(Json(std::string(loop.current_key())));
    if (fast_equal(head, "loop")) {
        if (tail == "index") return Val::own(Json(static_cast<std::uint64_t>(loop.current + 1)));
        if (tail == "index0") return Val::own(Json(static_cast<std::uint64_t>(loop.current)));
        if (tail == "first") return Val::own(Json(loop.current == 0));
        if (tail == "last") return Val::own(Json(loop.current + 1 == loop.len()));
        return std::nullopt;
    }
    if (fast_equal(n, loop.value_name)) return loop.current_value();
    if (dot != std::string_view::npos && !tail.empty() && fast_equal(head, loop.value_name)) {
        return value_by_pointer(tail, loop.current_value());
    }
    return std::nullopt;
}

}  // namespace temra
