#pragma once
// One frame of a render's call stack: the origin of the render, a macro call, a for
// loop or an include.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "template-engine/src/renderer/for_loop.hpp"
#include "template-engine/src/extension/val.hpp"
#include "template-engine/src/template.hpp"

namespace temra {

enum class FrameKind { Origin, Macro, ForLoop, Include };

// Frame variables; names are borrowed from the template trees.
using FrameVars = std::vector<std::pair<std::string_view, Val>>;

struct StackFrame {
    std::string_view name;
    FrameKind kind = FrameKind::Origin;
    FrameVars variables;
    std::optional<ForLoop> for_loop;
    std::string_view macro_namespace;  // macro frames only
    const Template* active_template = nullptr;

    // The value of a (dotted) name inside this frame, if it has one.
    std::optional<Val> find_value(std::string_view name) const {
        Val out;
        if (!find_value(name, name.find('.'), out)) return std::nullopt;
        return out;
    }
    // The same into `out`, with the position of the name's first "." (npos when none).
    bool find_value(std::string_view name, size_t dot, Val& out) const;
    // The same for a plain path, by its parts.
    bool find_value(const ast::Path& path, Val& out) const;
    // Empties the variables of a loop frame.
    void clear_context() {
        if (for_loop) variables.clear();
    }
    // Replaces or adds a variable.
    void set_variable(std::string_view name, Val value);
    const Val* variable(std::string_view name) const;
};

// Whether a path holds a double quote, a slash or a tilde, which need the JSON Pointer
// conversion with its unescaping; plain dotted paths are walked directly.
inline bool needs_pointer(std::string_view path) {
    for (char c : path)
        if (c == '"' || c == '/' || c == '~') return true;
    return false;
}

// A dotted tail resolved inside a value: borrowed part of a borrowed value, lent part
// of a lent one, a copy of the part of an owned one.
std::optional<Val> value_by_pointer(std::string_view tail, const Val& value);
bool value_by_pointer(std::string_view tail, const Val& value, Val& out);
// The same on a plain value; the result points into `root`.
const Json* resolve_dotted(const Json& root, std::string_view tail);
// The parts of a plain path from `first` on, walked inside `root`; the result points
// into `root`.
const Json* resolve_parts(const Json& root, const ast::Path& path, size_t first);

}  // namespace temra
