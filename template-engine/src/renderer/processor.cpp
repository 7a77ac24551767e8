// Processor construction, the render of the root's nodes with the error location, and
// variable lookup with square brackets.
#include "template-engine/src/defect.hpp"
#include "template-engine/src/renderer/processor.hpp"

#include <cstdio>
#include <cstdlib>

#include <fmt/format.h>

#include "template-engine/src/renderer/square_brackets.hpp"
#include "template-engine/src/temra.hpp"
#include "template-engine/src/value/value.hpp"

namespace temra {

// Gathers what the render reads later: the root of the inheritance chain, the macro namespaces and
// the "__" context entries. Template, set and context are kept by reference and must outlive the
// processor. The time limit starts to run here, not in render().
Processor::Processor(const Template& tpl, const Temra& temra, const Context& context, bool should_escape)
    : template_(tpl),
      root_(&tpl),
      temra_(temra),
      call_stack_(context, tpl),
      context_(context),
      should_escape_(should_escape),
      stack_floor_(stack_room::floor()),
      deadline_(std::chrono::steady_clock::now() + temra.time_limit()) {
    if (!tpl.ancestors.empty()) {
        // The last ancestor is the root whose nodes are walked; for a child of middle, itself a
        // child of base, that is base.
        root_ = temra.get_template(tpl.ancestors.back());
        if (!root_) defect("the root of an inheritance chain is not loaded");
    }
    // A set whose last build failed may hold a template whose imports are not loaded;
    // that fails the render instead of stopping the program.
    if (tpl.macro_index && tpl.macro_index_stamp == temra.templates_stamp()) {
        // The index is borrowed only while its stamp equals the set's; a different stamp means it
        // was built for another state of the set. The thread's site cache is taken in this branch
        // alone, because its keys hold the address of the index.
        macros_ = tpl.macro_index.get();
        macros_status_ = tpl.macro_index_status;
        thread_sites_.emplace(temra.templates_stamp());
    } else {
        macros_ = &own_macros_.emplace();
        // A constructor has no Result to return, so the status is kept and render() reports it
        // before writing anything.
        macros_status_ = own_macros_->add_macros_from_template(temra, tpl);
    }
    const auto& data = context.data();
    // Names sharing a prefix are adjacent in the ordered map, so the walk starts at the first
    // possible "__" name and stops at the first without it. The entries are references into the
    // context, not copies.
    for (auto it = data.lower_bound(std::string_view("__")); it != data.end() && it->first.starts_with("__"); ++it)
        page_args_.add_ref(it->first, it->second);
}

// Stops at the first failing node and puts the location in front of its error. Text written before
// the failure is not taken out here.
Result<void> Processor::render(std::string& out) {
    if (!macros_status_) return macros_status_;
    for (const ast::Node& node : root_->ast) {
        if (Result<void> r = render_node(node, out); !r) {
            return std::unexpected(Error::chain(get_error_location(), std::move(r.error())));
        }
    }
    return {};
}

// Reads the call stack and block stack as they stand, so it has to run while they still describe
// the failing node.
std::string Processor::get_error_location() const {
    std::string out = fmt::format("Failed to render '{}'", template_.name);
    const StackFrame& top = call_stack_.top();
    if (top.kind == FrameKind::Macro) {
        out += fmt::format(": error while rendering macro `{}::{}`", top.macro_namespace, top.name);
    }
    if (!block_stack_.empty()) {
        const BlockEntry& entry = block_stack_.back();
        // The level indexes the block's chain: with child at 0 and base at 1, a failure at level 1
        // names base. A failure in the rendered template itself adds nothing, since its name
        // already opens the message.
        auto chain = template_.block_chains.find(std::string(entry.block));
        if (chain != template_.block_chains.end() && entry.level < chain->second.size()) {
            const std::string& name = chain->second[entry.level].first;
            if (name != template_.name) out += fmt::format(" (error happened in '{}').", name);
        } else {
            out += " (error happened in a parent template)";
        }
    } else if (!template_.ancestors.empty()) {
        // With no block open, the failing node belongs to the root's own nodes, so the root is
        // named.
        out += fmt::format(" (error happened in '{}').", template_.ancestors.back());
    }
    return out;
}

// False means either that the path is not plain or that nothing was found; the caller goes on to
// lookup_ident. One scan both rejects brackets and finds the first dot, which the call stack then
// takes as an argument.
bool Processor::quick_lookup(std::string_view path, Val& out) const {
    size_t dot = std::string_view::npos;
    for (size_t i = 0; i < path.size(); ++i) {
        if (path[i] == '[') return false;
        if (path[i] == '.' && dot == std::string_view::npos) dot = i;
    }
    if (path.size() == 17 && path == "__publish_context") return false;
    return call_stack_.lookup(path, dot, out);
}

Result<Val> Processor::lookup_ident(std::string_view path) {
    // This name is answered with the current context as pretty-printed JSON text, ahead of any
    // lookup.
    if (path == "__publish_context") {
        return Val::own(Json(value::to_json_pretty(call_stack_.current_context_cloned())));
    }
    return process_path(path);
}

Result<Val> Processor::lookup_ident(const ast::Path& path) {
    if (!path.plain()) return lookup_ident(path.text);
    if (Val v; call_stack_.lookup(path, v)) return v;
    return std::unexpected(Error::msg(fmt::format("Variable `{}` not found in context while rendering '{}'", path.text,
                                                  call_stack_.active_template().name)));
}

// Resolves each bracketed index to its value, writes that into the path and looks up the result.
// For `users[i]` with i = 2, the index `i` is evaluated by a recursive call and the key becomes
// `users.2`. An index that has brackets itself is handled by the same recursion.
Result<Val> Processor::process_path(std::string_view path) {
    if (path.find('[') == std::string_view::npos) {
        if (auto v = call_stack_.lookup(path)) return std::move(*v);
        return std::unexpected(Error::msg(fmt::format("Variable `{}` not found in context while rendering '{}'", path,
                                                      call_stack_.active_template().name)));
    }
    std::string key(path);
    for (const std::string& index : pull_out_square_bracket(path)) {
        Result<Val> v = process_path(index);
        if (!v) {
            return std::unexpected(
                Error::msg(fmt::format("Variable {} can not be evaluated because: {}", path, v.error().display())));
        }
        std::string replacement;
        const Json& value = v->get();
        if (const auto* s = value.get_ptr<const Json::string_t*>()) {
            // Text goes into the key in quotes and a number bare: with i = "ab", `users[i]`
            // becomes `users."ab"`.
            replacement = "\"" + *s + "\"";
        } else if (value.is_number()) {
            replacement = value::to_json(value);
        } else {
            return std::unexpected(Error::msg(fmt::format(
                "Only variables evaluating to String or Number can be used as index (`{}` of `{}`)", index, path)));
        }
        std::string needle = "[" + index + "]";
        // Finds the leftmost occurrence, and this pass replaces that one alone. Positions must be
        // searched anew each time because earlier replacements change the key's length.
        size_t at = key.find(needle);
        if (at == std::string::npos) {
            key += "." + replacement;
        } else {
            key = key.substr(0, at) + "." + replacement + key.substr(at + needle.size());
        }
    }
    std::string evaluated = brackets_to_dots(key);
    if (auto v = call_stack_.lookup(evaluated)) return std::move(*v);
    return std::unexpected(Error::msg(fmt::format(
        "Variable `{}` not found in context while rendering '{}': the evaluated version was `{}`. Maybe the index is "
        "out of bounds?",
        path, call_stack_.active_template().name, evaluated)));
}

}  // namespace temra
