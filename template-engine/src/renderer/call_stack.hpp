#pragma once
// The frames of one render over its context: variable lookup, set / set_global
// assignments, loop state and the dump behind __publish_context.
#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "template-engine/src/context.hpp"
#include "template-engine/src/errors.hpp"
#include "template-engine/src/renderer/stack_frame.hpp"

namespace temra {

class CallStack {
public:
    CallStack(const Context& context, const Template& tpl);

    void push_for_loop_frame(std::string_view name, ForLoop loop);
    void push_macro_frame(std::string_view name, std::string_view ns, FrameVars variables, const Template& tpl);
    void push_include_frame(std::string_view name, const Template& tpl);
    void pop();
    // An empty variable list for a new frame: one a popped frame left behind (its room
    // kept), else a new one.
    FrameVars take_vars();

    // A dotted name through the frames (top down, stopping after an origin or macro
    // frame), then the context.
    std::optional<Val> lookup(std::string_view name) const {
        Val out;
        if (!lookup(name, out)) return std::nullopt;
        return out;
    }
    // The same into `out`; false when nothing is found.
    bool lookup(std::string_view name, Val& out) const { return lookup(name, name.find('.'), out); }
    // The same with the position of the first "." already known.
    bool lookup(std::string_view name, size_t dot, Val& out) const;
    // The same for a plain path, by its parts.
    bool lookup(const ast::Path& path, Val& out) const;
    // The value must not be lent (see Val::keep): it outlives the evaluation.
    void add_assignment(std::string_view name, bool global, Val value);

    Result<void> break_for_loop();
    Result<void> continue_for_loop();
    Result<void> increment_for_loop();
    bool should_break_body() const {
        const StackFrame& f = stack_.back();
        return f.for_loop && f.for_loop->state != LoopState::Normal;
    }
    bool should_break_for_loop() const;

    // Every visible variable as one JSON object.
    Json current_context_cloned() const;

    const Template& active_template() const { return *top().active_template; }
    const StackFrame& top() const;
    StackFrame& top();
    // Number of macro and include frames on the stack.
    size_t call_depth() const { return call_depth_; }
    const Context& context() const { return context_; }
    // Frames on the stack; truncate_to drops the frames above a depth taken earlier
    // (for failures that an evaluation swallows).
    size_t size() const { return stack_.size(); }
    void truncate_to(size_t size);

private:
    std::vector<StackFrame> stack_;
    // Variable lists of popped frames, emptied, for the next frames (macro calls in a loop
    // would otherwise allocate one per call); lists grown large are let go.
    static constexpr size_t kSpareVars = 8;
    static constexpr size_t kSpareVarsRoom = 32;
    std::array<FrameVars, kSpareVars> spare_vars_;
    size_t spare_count_ = 0;
    const Context& context_;
    size_t call_depth_ = 0;
};

}  // namespace temra
