/*
 * Resolves names, assignments and loop control for a render through a stack of frames that sits on
 * top of the context's data. The constructor pushes an origin frame that pop refuses to remove,
 * and loops, macros and includes then push and pop above it. A lookup walks from the newest frame
 * down to the first origin or macro frame and then falls back to the context, so a macro body does
 * not see its caller's variables. Variable lists circulate between pop, which stores them emptied,
 * and take_vars, which hands them out again.
 */
#include "template-engine/src/renderer/call_stack.hpp"

#include <cstdio>
#include <cstdlib>

#include "template-engine/src/defect.hpp"
#include "template-engine/src/renderer/fast_key.hpp"
#include "template-engine/src/value/value.hpp"

namespace temra {

namespace {

// "~1" then "~0" undone, as a JSON Pointer token.
std::string unescape_token(std::string_view token) {
    // The order of the two passes matters: "~01" passes the first one unchanged and becomes "~1"
    // in the second, whereas undoing "~0" first would turn it into "/". A "~" followed by neither
    // digit, or at the end, is copied as it is.
    std::string a;
    for (size_t i = 0; i < token.size(); ++i) {
        if (token[i] == '~' && i + 1 < token.size() && token[i + 1] == '1') {
            a += '/';
            ++i;
        } else {
            a += token[i];
        }
    }
    std::string b;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i] == '~' && i + 1 < a.size() && a[i + 1] == '0') {
            b += '~';
            ++i;
        } else {
            b += a[i];
        }
    }
    return b;
}
}  // namespace

CallStack::CallStack(const Context& context, const Template& tpl) : context_(context) {
    stack_.reserve(8);
    StackFrame origin;
    origin.name = "ORIGIN";
    origin.kind = FrameKind::Origin;
    origin.active_template = &tpl;
    stack_.push_back(std::move(origin));
}

const StackFrame& CallStack::top() const {
    if (stack_.empty()) defect("No current frame exists");
    return stack_.back();
}
StackFrame& CallStack::top() {
    if (stack_.empty()) defect("No current frame exists");
    return stack_.back();
}

void CallStack::push_for_loop_frame(std::string_view name, ForLoop loop) {
    if (stack_.empty()) defect("pushing a loop frame on an empty stack");
    // Read before emplace_back, after which back() is the new, still empty frame. A loop runs in
    // the template of the frame beneath it.
    const Template* active = stack_.back().active_template;
    // Built in place: a frame is large and moving one costs more than filling it.
    StackFrame& f = stack_.emplace_back();
    f.name = name;
    f.kind = FrameKind::ForLoop;
    f.variables = take_vars();
    f.for_loop.emplace(std::move(loop));
    f.active_template = active;
}

// The caller supplies the filled variable list, so take_vars is not called here. The increment of
// call_depth_ is undone by pop, which recognises the frame by its kind.
void CallStack::push_macro_frame(std::string_view name, std::string_view ns, FrameVars variables,
                                 const Template& tpl) {
    StackFrame& f = stack_.emplace_back();
    f.name = name;
    f.kind = FrameKind::Macro;
    f.variables = std::move(variables);
    f.macro_namespace = ns;
    f.active_template = &tpl;
    ++call_depth_;
}

// Lookups do not stop at an include frame, so the included template sees the variables of the
// frames beneath it.
void CallStack::push_include_frame(std::string_view name, const Template& tpl) {
    StackFrame& f = stack_.emplace_back();
    f.name = name;
    f.kind = FrameKind::Include;
    f.active_template = &tpl;
    ++call_depth_;
}

// Slots below spare_count_ hold emptied lists ready for use. The count drops before the move, so
// the slot given away is free for the next pop to fill.
FrameVars CallStack::take_vars() {
    if (spare_count_ == 0) return {};
    return std::move(spare_vars_[--spare_count_]);
}

void CallStack::pop() {
    if (stack_.size() <= 1) defect("Mistakenly popped Origin frame");
    StackFrame& f = stack_.back();
    if (f.kind == FrameKind::Macro || f.kind == FrameKind::Include) --call_depth_;
    // A list that never allocated has nothing worth keeping, and one with room for more than 32
    // variables is freed with its frame. Clearing releases the values at once, so a spare list
    // does not hold them until its next use.
    size_t room = f.variables.capacity();
    if (room != 0 && room <= kSpareVarsRoom && spare_count_ < kSpareVars) {
        f.variables.clear();
        spare_vars_[spare_count_++] = std::move(f.variables);
    }
    stack_.pop_back();
}

// Goes through pop so that call_depth_ and the spare lists stay in step. A size of 0 still leaves
// the origin frame.
void CallStack::truncate_to(size_t size) {
    while (stack_.size() > size && stack_.size() > 1) pop();
}

bool CallStack::lookup(std::string_view name, size_t dot, Val& out) const {
    for (auto it = stack_.rbegin(); it != stack_.rend(); ++it) {
        if (it->for_loop || !it->variables.empty()) {
            if (it->find_value(name, dot, out)) return true;
        }
        // Tested after the frame itself was searched, so the variables of a macro or origin frame
        // are found while those beneath a macro stay hidden.
        if (it->kind == FrameKind::Origin || it->kind == FrameKind::Macro) break;
    }
    const Context::Map& data = context_.data();
    if (dot == std::string_view::npos) {
        auto it = fast_find(data, name);
        if (it == data.end()) return false;
        // Borrowed from the context without a copy, so the result depends on the context staying
        // alive and unchanged.
        out = Val::borrow(it->second);
        return true;
    }
    const Json* part = nullptr;
    if (!needs_pointer(name)) {
        // For "user.name" dot is 4: "user" is looked up in the context and "name" is resolved
        // inside the value found.
        auto it = fast_find(data, name.substr(0, dot));
        if (it == data.end()) return false;
        part = resolve_dotted(it->second, name.substr(dot + 1));
    } else {
        // The first pointer segment (unescaped) names the entry; the rest is a pointer into it.
        std::string pointer = get_json_pointer(name);
        // Splitting comes before unescaping, since a "/" within a key is still written "~1" here.
        // For "/a~1b/c" end is 5, the first segment "a~1b" names the entry "a/b", and "/c" is
        // followed inside it.
        size_t end = pointer.find('/', 1);
        std::string_view first =
            std::string_view(pointer).substr(1, end == std::string::npos ? std::string::npos : end - 1);
        const Json* entry = context_.get(unescape_token(first));
        if (!entry) return false;
        part = end == std::string::npos ? entry : value::pointer_lookup(*entry, std::string_view(pointer).substr(end));
    }
    if (!part) return false;
    out = Val::borrow(*part);
    return true;
}

bool CallStack::lookup(const ast::Path& path, Val& out) const {
    for (auto it = stack_.rbegin(); it != stack_.rend(); ++it) {
        if (it->for_loop || !it->variables.empty()) {
            if (it->find_value(path, out)) return true;
        }
        if (it->kind == FrameKind::Origin || it->kind == FrameKind::Macro) break;
    }
    const Context::Map& data = context_.data();
    auto it = fast_find(data, path.part(0));
    if (it == data.end()) return false;
    // Part 0 named the entry, so resolving continues from part 1.
    const Json* part = path.parts.size() == 1 ? &it->second : resolve_parts(it->second, path, 1);
    if (!part) return false;
    out = Val::borrow(*part);
    return true;
}

// A plain assignment lands in the top frame, even a loop's, and goes away with it. A global one
// skips loop frames and lands in the nearest other frame, which inside a macro or include is that
// call's own frame and not the origin.
void CallStack::add_assignment(std::string_view name, bool global, Val value) {
    if (value.lent()) defect("a lent value assigned to a variable");
    if (!global) {
        top().set_variable(name, std::move(value));
        return;
    }
    for (auto it = stack_.rbegin(); it != stack_.rend(); ++it) {
        if (it->kind != FrameKind::ForLoop) {
            it->set_variable(name, std::move(value));
            return;
        }
    }
    defect("set_global found only loop frames");
}

// Only marks the loop of the top frame. should_break_body reports both Break and Continue, which
// ends the current pass over the body, and should_break_for_loop then tells the two apart.
Result<void> CallStack::break_for_loop() {
    StackFrame& f = top();
    if (!f.for_loop) return std::unexpected(Error::msg("Attempted `break` while not in `for loop`"));
    f.for_loop->state = LoopState::Break;
    return {};
}

Result<void> CallStack::continue_for_loop() {
    StackFrame& f = top();
    if (!f.for_loop) return std::unexpected(Error::msg("Attempted `continue` while not in `for loop`"));
    f.for_loop->state = LoopState::Continue;
    return {};
}

// Moving on sets the loop state back to Normal, so a pending Break has to be read through
// should_break_for_loop before this is called.
Result<void> CallStack::increment_for_loop() {
    StackFrame& f = top();
    if (!f.for_loop) return std::unexpected(Error::msg("Attempted `increment` while not in `for loop`"));
    f.clear_context();
    f.for_loop->advance();
    return {};
}

bool CallStack::should_break_for_loop() const {
    const StackFrame& f = top();
    return f.for_loop && f.for_loop->state == LoopState::Break;
}

Json CallStack::current_context_cloned() const {
    Json::object_t map;
    auto put = [&](std::string_view name, const Json& v) { map.insert_or_assign(std::string(name), v); };
    for (auto it = stack_.rbegin(); it != stack_.rend(); ++it) {
        for (const auto& [name, v] : it->variables) put(name, v.get());
        if (it->for_loop) {
            const ForLoop& loop = *it->for_loop;
            // A loop that has run past its last item has no current value, and asking for one
            // would be a defect.
            if (loop.current < loop.len()) {
                put(loop.value_name, loop.current_value().get());
                if (loop.key_name) put(*loop.key_name, Json(std::string(loop.current_key())));
            }
        }
        // A macro frame ends the dump without the context's data being added.
        if (it->kind == FrameKind::Macro) return Json(std::move(map));
    }
    Json::object_t out;
    // The context goes in first so that frame variables of the same name replace its entries.
    for (const auto& [name, v] : context_.data()) out.emplace(name, v);
    for (auto& [name, v] : map) out.insert_or_assign(name, std::move(v));
    return Json(std::move(out));
}

}  // namespace temra
