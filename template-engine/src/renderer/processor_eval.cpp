// Expression evaluation: values, defaults, filters and function calls, and the
// automatic-escaping decision.
#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "template-engine/src/builtins/text_filter.hpp"
#include "template-engine/src/defect.hpp"
#include "template-engine/src/renderer/processor.hpp"
#include "template-engine/src/temra.hpp"
#include "template-engine/src/utils.hpp"
#include "template-engine/src/value/value.hpp"
#include "template-engine/src/try.hpp"

namespace temra {

namespace {

// These two never run as filters: `safe` is read when escaping is decided, and `default` when an
// identifier is missing or null.
bool is_skipped_filter(std::string_view name) { return name == "safe" || name == "default"; }

// Only the last position counts: in `x | safe | upper` the result of upper can still be escaped.
bool last_filter_is_safe(const ast::Expr& expr) { return !expr.filters.empty() && expr.filters.back().name == "safe"; }

}  // namespace

// Switches escaping off for the whole nested evaluation, including array items, and then puts the
// former setting back. Errors come back as a Result, so the restoring line runs after a failure
// too.
Result<Val> Processor::eval_no_escape(const ast::Expr& expr) {
    bool saved = should_escape_;
    should_escape_ = false;
    Result<Val> r = eval_expression(expr);
    should_escape_ = saved;
    return r;
}

// The escaping step on top of eval_unescaped. The stack check comes first because nested
// expressions recurse through here.
Result<Val> Processor::eval_expression(const ast::Expr& expr) {
    if (auto room = check_stack_room(); !room) return std::unexpected(std::move(room.error()));
    bool escape = false;
    Result<Val> v = eval_unescaped(expr, escape);
    if (!v || !escape) return v;
    // eval_unescaped sets escape only for a string, so the pointer is not null.
    const std::string& text = *v->get().get_ptr<const Json::string_t*>();
    // A text escape_html leaves as it is stays the value it is.
    if (temra_.escape_fn() == &escape_html && !value::needs_html_escape(text)) return v;
    return Val::own(Json(temra_.escape_fn()(text)));
}

// Escape may be true only for a string value; the pointer is dereferenced unchecked.
void Processor::write_escaped(std::string& out, const Json& value, bool escape) const {
    if (!escape) {
        value::append_output(out, value);
        return;
    }
    append_escaped(out, *value.get_ptr<const Json::string_t*>());
}

void Processor::append_escaped(std::string& out, const std::string& s) const {
    if (temra_.escape_fn() == &escape_html) {
        value::append_escape_html(out, s);  // copies a text with nothing to escape in one piece
    } else {
        out += temra_.escape_fn()(s);
    }
}

// Tries three shortcuts before the general path: a plain variable, a lone macro call, and a last
// filter that can append its own text. Each must print what the general path would, so a change to
// the escaping rule in eval_unescaped has to be repeated here and in write_through.
Result<void> Processor::write_expression(const ast::Expr& expr, std::string& out) {
    if (expr.val.is(ast::ExprKind::Ident) && expr.filters.empty() && !expr.negated) {
        if (Val v; quick_lookup(expr.val.as_path(), v)) {
            // A variable without filters is always marked for escaping, so the general rule
            // shrinks to these two conditions.
            write_escaped(out, v.get(), should_escape_ && v->is_string());
            return {};
        }
    }
    // Macro text is not escaped as a whole: eval_value leaves the mark false for it, and output
    // tags inside the macro make their own decision.
    if (expr.val.is(ast::ExprKind::MacroCall) && expr.filters.empty() && !expr.negated) {
        return write_macro_call(expr.val.as_macro_call(), out);
    }
    // A negated expression prints a boolean rather than the filter's text, so it cannot take this
    // path.
    if (!expr.filters.empty() && !expr.negated && !is_skipped_filter(expr.filters.back().name)) {
        if (const Filter* last = find_filter(expr.filters.back())) {
            if (const auto* text = builtins::TextFilter::of(*last)) return write_through(expr, *text, out);
        }
    }
    bool escape = false;
    auto v = TEMRA_TRY(eval_unescaped(expr, escape));
    write_escaped(out, v.get(), escape);
    return {};
}

// The macro's text goes straight into the page instead of into a value of its own; it is
// checked as UTF-8 by itself, as that value would be, and taken out again on failure.
Result<void> Processor::write_macro_call(const ast::MacroCall& call, std::string& out) {
    // Everything before this offset belongs to the page and must survive a failure of the macro.
    size_t start = out.size();
    if (Result<void> r = eval_macro_call(call, out); !r) {
        out.resize(start);
        return r;
    }
    std::string_view text(out.data() + start, out.size() - start);
    if (size_t bad = find_invalid_utf8(text); bad != std::string_view::npos) {
        // Built before the resize, because text is a view into the bytes the resize removes.
        Error error = utf8_error("macro " + call.name, text, bad);
        out.resize(start);
        return std::unexpected(std::move(error));
    }
    return {};
}

// The value before the last filter is evaluated as usual; the last one appends its text
// to the output, or to the reused buffer that is then escaped into it.
Result<void> Processor::write_through(const ast::Expr& expr, const builtins::TextFilter& text, std::string& out) {
    bool unused = false;
    // Holds back the last filter. The escape result so far is dropped, since the last filter
    // applied decides alone.
    auto v = TEMRA_TRY(eval_unescaped(expr, unused, true, expr.filters.size() - 1));
    const ast::FunctionCall& call = expr.filters.back();
    ArgsPool::Lease lease(args_pool_);
    if (Result<void> built = build_args(call.args, lease.args()); !built) {
        return std::unexpected(Error::call_filter(call.name, std::move(built.error())));
    }
    bool escape = should_escape_ && !text.is_safe() && !last_filter_is_safe(expr);
    // Text to be escaped is collected in the buffer first; other text goes directly to the page.
    std::string& dst = escape ? text_buffer_ : out;
    size_t start = escape ? 0 : out.size();
    // Cleared only after the arguments are evaluated, since a macro called in an argument may have
    // used the same buffer.
    if (escape) text_buffer_.clear();
    if (Result<void> r = text.write(v.get(), lease.args(), dst); !r) {
        // Takes out what the filter wrote before it failed; start is 0 for the buffer and the old
        // length for the page.
        dst.resize(start);
        return std::unexpected(Error::call_filter(call.name, std::move(r.error())));
    }
    if (escape) append_escaped(out, text_buffer_);
    return {};
}

// A found value is used as it is, unless it is null and a default exists. A missing one gives way
// to the default first, then to true under negation, and is an error otherwise.
Result<Val> Processor::eval_ident(const ast::Expr& expr, bool& mark, bool& done) {
    const ast::Path& path = expr.val.as_path();
    mark = true;
    if (Val quick; quick_lookup(path, quick)) {
        if (!quick->is_null() || !expr.has_default_filter()) return quick;
        return get_default_value(expr);
    }
    // A plain path the quick lookup missed is not there at all: its not-found error is
    // built only when neither a default nor a negation takes its place.
    if (!path.plain()) {
        Result<Val> found = lookup_ident(path);
        if (found) {
            if (!found->get().is_null() || !expr.has_default_filter()) return found;
            return get_default_value(expr);
        }
        // With a default or a negation the lookup's error is dropped here, whatever its cause, and
        // the lines below supply the value.
        if (!expr.has_default_filter() && !expr.negated) return found;
    }
    if (expr.has_default_filter()) return get_default_value(expr);
    if (expr.negated) {
        // Ends the evaluation in eval_unescaped: without it the negation there would turn this
        // true into false, and filters would run on it.
        done = true;
        return Val::own(Json(true));
    }
    return lookup_ident(path);
}

// Gives the value before filters and sets mark where the result may need escaping. Strings and
// identifiers set it, a function call sets it unless the function is safe, and numbers, booleans
// and macro calls leave it false.
Result<Val> Processor::eval_value(const ast::Expr& expr, bool& mark, bool& done) {
    using K = ast::ExprKind;
    const ast::ExprVal& val = expr.val;
    switch (val.kind()) {
        case K::String:
            mark = true;
            // A literal with a prepared value is borrowed, which spares building a new one at each
            // evaluation.
            return expr.literal.value ? Val::borrow(*expr.literal.value) : Val::own(Json(val.as_string()));
        case K::Int:
            return expr.literal.value ? Val::borrow(*expr.literal.value) : Val::own(value::make_integer(val.as_int()));
        case K::Float:
            return expr.literal.value ? Val::borrow(*expr.literal.value) : Val::own(Json(val.as_float()));
        case K::Bool:
            return expr.literal.value ? Val::borrow(*expr.literal.value) : Val::own(Json(val.as_bool()));
        case K::Ident:
            return eval_ident(expr, mark, done);
        case K::Math: {
            Result<std::optional<Num>> n = eval_as_number(val);
            if (!n) return std::unexpected(Error::msg(n.error().display()));
            // No number, as from 1 / 0, becomes the text "NaN".
            return *n ? Val::own((*n)->to_json()) : Val::own(Json("NaN"));
        }
        case K::Logic: {
            // Takes the whole expression rather than its value, so negation is settled there;
            // eval_unescaped leaves logic expressions out of its own negation for that reason.
            auto b = TEMRA_TRY(eval_as_bool(expr));
            return Val::own(Json(b));
        }
        case K::Test: {
            auto b = TEMRA_TRY(eval_test(val.as_test()));
            return Val::own(Json(b));
        }
        case K::In: {
            auto b = TEMRA_TRY(eval_in_condition(val.as_in()));
            return Val::own(Json(b));
        }
        case K::MacroCall: {
            const ast::MacroCall& call = val.as_macro_call();
            // As a value the macro needs a text of its own, so it renders into a separate buffer;
            // write_macro_call avoids that for a lone output tag.
            Result<std::string> text = render_to_string([&] { return "macro " + call.name; },
                                                        [&](std::string& buf) { return eval_macro_call(call, buf); });
            if (!text) return std::unexpected(std::move(text.error()));
            return Val::own(Json(std::move(*text)));
        }
        case K::FunctionCall:
            return eval_fn_call_val(val.as_function_call(), mark);
        case K::Array: {
            // Items are escaped one by one as they are evaluated, so a prepared array that holds
            // text can be lent only while escaping is off.
            if (expr.literal.value && (!should_escape_ || !expr.literal.holds_text)) return Val::borrow(*expr.literal.value);
            Json::array_t items;
            items.reserve(val.as_array().size());
            for (const ast::Expr& item : val.as_array()) {
                auto v = TEMRA_TRY(eval_expression(item));
                // An array built around a value one level deeper each time (set in a loop)
                // would grow past what the walks over values can recurse through.
                if (value::deeper_than(v.get(), value::kMaxDepth - 1))
                    return std::unexpected(Error::msg(fmt::format("An array in '{}' would nest more than {} levels deep",
                                                                  call_stack_.active_template().name, value::kMaxDepth)));
                // The array owns its items, so a borrowed one is turned into a value of its own.
                items.push_back(std::move(v).into_owned());
            }
            return Val::own(Json(std::move(items)));
        }
        case K::StringConcat:
            return eval_string_concat(val.as_string_concat(), mark);
    }
    defect("expression kind");
}

// Applies filters in order, then negation, then decides on escaping without doing it. That split
// lets callers write escaped text directly to the output instead of building it first.
Result<Val> Processor::eval_unescaped(const ast::Expr& expr, bool& escape, bool apply_negation, size_t filters) {
    bool mark = false;
    bool done = false;
    Result<Val> value = eval_value(expr, mark, done);
    if (done) {
        escape = false;
        return value;
    }
    if (!value) return value;

    // The default of SIZE_MAX means all filters; write_through passes one less than the count.
    size_t applied = std::min(filters, expr.filters.size());
    for (size_t i = 0; i < applied; ++i) {
        const ast::FunctionCall& filter = expr.filters[i];
        if (is_skipped_filter(filter.name)) continue;
        // Each filter overwrites mark, so the last one applied decides whether its text may be
        // escaped.
        auto r = TEMRA_TRY(eval_filter(value->get(), filter, mark));
        *value = Val::own(std::move(r));
    }

    if (apply_negation && expr.negated && !expr.val.is(ast::ExprKind::Logic)) {
        escape = false;
        // Negation sees the filtered value: a filter result of 0 gives true. A boolean has nothing
        // to escape.
        return Val::own(Json(!value::is_truthy(value->get())));
    }
    // The string test is what lets callers dereference the text without checking it.
    escape = should_escape_ && mark && value->get().is_string() && !last_filter_is_safe(expr);
    return value;
}

// Reads the first filter's arguments, so it may be called only when has_default_filter() holds.
// The default is evaluated on demand, and a failing default does no harm while the variable is
// present.
Result<Val> Processor::get_default_value(const ast::Expr& expr) {
    const ast::ArgMap& args = expr.filters.front().args;
    auto it = args.find("value");
    if (it == args.end()) {
        return std::unexpected(Error::msg("The `default` filter requires a `value` argument."));
    }
    return eval_expression(it->second);
}

Result<Val> Processor::eval_string_concat(const ast::StringConcat& concat, bool& mark) {
    using K = ast::ExprKind;
    std::string own;
    // A concatenation met while another is being built would overwrite the shared buffer, so it
    // uses its own string.
    std::string& out = concat_busy_ ? own : concat_buffer_;
    bool shared = !concat_busy_;
    out.clear();
    concat_busy_ = true;
    struct Release {
        bool& busy;
        bool shared;
        ~Release() {
            // Only the holder of the shared buffer releases it, on every return; an inner
            // concatenation must leave the flag set for the outer one.
            if (shared) busy = false;
        }
    } release{concat_busy_, shared};
    auto append_value = [&](const Json& v) -> bool {
        if (const auto* s = v.get_ptr<const Json::string_t*>()) {
            out += *s;
        } else if (v.is_number()) {
            value::append_json(out, v);
        } else {
            // Booleans, null, arrays and objects have no text here, and the caller turns this into
            // an error that names the part.
            return false;
        }
        return true;
    };
    for (const ast::ExprVal& part : concat.values) {
        switch (part.kind()) {
            case K::String:
                out += part.as_string();
                break;
            case K::Int:
                value::append_integer(out, part.as_int());
                break;
            case K::Float:
                value::append_output_float(out, part.as_float());
                break;
            case K::Ident: {
                // A missing variable fails the whole concatenation; it does not count as empty
                // text.
                Result<Val> v = lookup_ident(part.as_path());
                if (!v) return std::unexpected(std::move(v.error()));
                if (!append_value(v->get())) {
                    return std::unexpected(Error::msg(
                        "Tried to concat a value that is not a string or a number from ident " + part.as_ident()));
                }
                break;
            }
            case K::FunctionCall: {
                const ast::FunctionCall& call = part.as_function_call();
                auto v = TEMRA_TRY(eval_temra_fn_call(call, mark));
                if (!append_value(v)) {
                    return std::unexpected(Error::msg(
                        "Tried to concat a value that is not a string or a number from function call " + call.name));
                }
                break;
            }
            default:
                break;  // the grammar admits no other part
        }
    }
    // A long text is handed over rather than copied, so that it is never held twice.
    if (!shared || out.size() > kConcatRoomKept) return Val::own(Json(std::move(out)));
    // A short text is copied, so the buffer keeps its allocation for the next concatenation.
    return Val::own(Json(std::string_view(out)));
}

// Evaluated explicit arguments, then the page context's "__" entries over them. Literal
// arguments are lent from the tree. The list starts empty and the call's names are
// unique, so only a call that names an argument "__..." needs the search for a context
// entry of the same name; every other call shares the context's list.
Result<void> Processor::build_args(const ast::ArgMap& call_args, Args& args) {
    bool may_clash = false;
    for (const auto& [name, expr] : call_args) {
        may_clash = may_clash || name.starts_with("__");
        // A filter or a negation would change the literal, so only a bare one can be lent without
        // evaluation.
        if (expr.literal.value && expr.filters.empty() && !expr.negated) {
            args.add_ref(name, *expr.literal.value);
            continue;
        }
        // Callables receive raw text: with escaping on, an argument "a<b" would arrive already
        // escaped.
        Result<Val> v = eval_no_escape(expr);
        if (!v) return std::unexpected(std::move(v.error()));
        if (v->borrowed()) {
            // Borrowed values are lent on. A shared function result stays valid because held_
            // keeps it until the render ends.
            args.add_ref(name, v->get());
        } else {
            args.add_view(name, std::move(*v).into_owned());
        }
    }
    if (may_clash) {
        // set_ref puts the context's value over an argument of the same name: a call passing `__x`
        // sees the context's `__x` where there is one.
        for (const Args::Entry& e : page_args_) args.set_ref(e.name(), e.value());
    } else if (!page_args_.empty()) {
        args.share_tail(page_args_);
    }
    return {};
}

// The bound pointer is used only when its stamp matches the registry; after a change the name is
// looked up again, so an old target is not touched. A bound target may be null, which callers
// report as not found.
const Filter* Processor::find_filter(const ast::FunctionCall& call) const {
    if (call.binding.stamp == temra_.registry_stamp()) return static_cast<const Filter*>(call.binding.target);
    return temra_.get_filter(call.name);
}

const Function* Processor::find_function(const ast::FunctionCall& call) const {
    if (call.binding.stamp == temra_.registry_stamp()) return static_cast<const Function*>(call.binding.target);
    return temra_.get_function(call.name);
}

// Errors from evaluating the arguments and from the filter itself are both wrapped with the
// filter's name, so the message shows which call was under way.
Result<Json> Processor::eval_filter(const Json& value, const ast::FunctionCall& call, bool& escape_mark) {
    const Filter* filter = find_filter(call);
    if (!filter) return std::unexpected(Error(error_kind::FilterNotFound{call.name}));
    escape_mark = !filter->is_safe();
    // Leased before the arguments are evaluated, so a call nested in an argument works with a
    // lease of its own.
    ArgsPool::Lease lease(args_pool_);
    if (Result<void> built = build_args(call.args, lease.args()); !built) {
        return std::unexpected(Error::call_filter(call.name, std::move(built.error())));
    }
    Result<Json> r = filter->filter(value, lease.args());
    if (!r) return std::unexpected(Error::call_filter(call.name, std::move(r.error())));
    return r;
}

// For callers that need a value of their own; a result borrowed from a function is made owned
// here.
Result<Json> Processor::eval_temra_fn_call(const ast::FunctionCall& call, bool& escape_mark) {
    Result<Val> v = eval_fn_call_val(call, escape_mark);
    if (!v) return std::unexpected(std::move(v.error()));
    return std::move(*v).into_owned();
}

// Checks the time limit before each call, so a template that keeps calling functions is stopped
// between calls, not in the middle of one.
Result<Val> Processor::eval_fn_call_val(const ast::FunctionCall& call, bool& escape_mark) {
    if (Result<void> r = check_deadline(); !r) return std::unexpected(std::move(r.error()));
    const Function* fn = find_function(call);
    if (!fn) return std::unexpected(Error(error_kind::FunctionNotFound{call.name}));
    escape_mark = !fn->is_safe();
    ArgsPool::Lease lease(args_pool_);
    if (Result<void> built = build_args(call.args, lease.args()); !built) {
        return std::unexpected(Error::call_function(call.name, std::move(built.error())));
    }
    if (fn->shares_result()) {
        Result<SharedJson> shared = fn->call_shared(lease.args());
        if (!shared) return std::unexpected(Error::call_function(call.name, std::move(shared.error())));
        // A loop calls the same function again and again: hold each value once.
        if (held_.empty() || held_.back() != *shared) {
            if (held_.capacity() == 0) held_.reserve(16);
            // Only the latest entry is compared: A, A, A is held once, while A, B, A is held three
            // times.
            held_.push_back(std::move(*shared));
        }
        // The borrow refers to the shared value and not to the vector's slot, so later growth of
        // held_ leaves it valid.
        return Val::borrow(*held_.back());
    }
    Result<Json> r = fn->call(lease.args());
    if (!r) return std::unexpected(Error::call_function(call.name, std::move(r.error())));
    return Val::own(std::move(*r));
}

}  // namespace temra
