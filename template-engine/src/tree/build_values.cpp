// Leaves and call-like pieces: literals, paths, function and macro calls, filters,
// tests, call arguments, and arithmetic between plain values.
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fmt/format.h>

#include "template-engine/src/defect.hpp"
#include "template-engine/src/tree/builder.hpp"
#include "template-engine/src/stack_room.hpp"
#include "template-engine/src/tree/builder_internal.hpp"
#include "template-engine/src/tree/climber.hpp"
#include "template-engine/src/try.hpp"

namespace temra::parser {

using namespace temra::ast;

// Builds tree values from the grammar's pairs for literals, calls, filters, tests and arithmetic.
// parse_basic_expression picks a builder by the pair's rule; for a basic_expr it climbs over the
// operands, calling itself for each. Arguments lead through parse_kwarg or parse_test into the
// logic and array builders, so nesting becomes recursion. Bad input, such as an integer out of
// range, travels up as an Error, while a pair of an unexpected shape stops the program through
// unreachable. The operator tables are built on first use and then shared.
bool stack_nearly_full() { return stack_room::below(stack_room::floor()); }

Error stack_full_error() { return Error::msg("Template nested too deeply: the thread's stack is nearly used up"); }

void unreachable(std::string_view what) {
    // This relies on defect not returning; otherwise an empty `what` would go on to the second
    // message.
    if (what.empty()) defect("entered unreachable code");
    defect("entered unreachable code: " + std::string(what));
}

bool read_delimiter(Pair pair, WS& ws) {
    switch (pair.rule()) {
        // The flag is assigned in both cases, so a plain `{%` sets it to false, and the flag of
        // the other side keeps its value.
        case Rule::tag_start: ws.trim_before = pair.text() == "{%-"; return true;
        case Rule::variable_start: ws.trim_before = pair.text() == "{{-"; return true;
        case Rule::comment_start: ws.trim_before = pair.text() == "{#-"; return true;
        case Rule::tag_end: ws.trim_after = pair.text() == "-%}"; return true;
        case Rule::variable_end: ws.trim_after = pair.text() == "-}}"; return true;
        case Rule::comment_end: ws.trim_after = pair.text() == "-#}"; return true;
        default: return false;
    }
}

const Climber& math_climber() {
    // Levels run from loosest to tightest: `1 + 2 * 3` becomes Add(1, Mul(2, 3)), and within one
    // level `8 - 3 - 2` groups from the left as (8 - 3) - 2. An operator added here also needs a
    // case in math_op.
    static const Climber table{{Rule::op_plus, Rule::op_minus}, {Rule::op_times, Rule::op_slash, Rule::op_modulo}};
    return table;
}

const Climber& comparison_expr_climber() {
    static const Climber table{
        {Rule::op_lt, Rule::op_lte, Rule::op_gt, Rule::op_gte, Rule::op_eq, Rule::op_ineq}};
    return table;
}

const Climber& logic_expr_climber() {
    // `and` binds tighter, so `a or b and c` groups as a or (b and c).
    static const Climber table{{Rule::op_or}, {Rule::op_and}};
    return table;
}

std::string replace_string_markers(std::string_view text) {
    if (text.empty()) unreachable("How did you even get there");
    char delimiter = text.front();
    // The first character decides which quote is stripped, so it must be one of the three quote
    // characters before the loop trusts it.
    if (delimiter != '"' && delimiter != '\'' && delimiter != '`') unreachable("How did you even get there");
    std::string out;
    out.reserve(text.size());
    // Each occurrence of the delimiter is dropped, which removes the closing one too. Other quote
    // characters stay: `"it's"` gives it's.
    for (char c : text)
        if (c != delimiter) out += c;
    return out;
}

Result<int64_t> parse_int_literal(std::string_view text) {
    int64_t value = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Besides overflow, this rejects text that was read only in part, since ptr must reach the
    // end. 9223372036854775807 passes and 9223372036854775808 fails.
    if (ec != std::errc() || ptr != text.data() + text.size()) {
        return std::unexpected(Error::msg(fmt::format("Integer out of bounds: `{}`", text)));
    }
    return value;
}

Result<double> parse_float_literal(std::string_view text) {
    double value = 0;
    // from_chars ignores the locale, so the decimal point is a dot on every machine.
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec == std::errc::result_out_of_range) {
        // Either beyond the largest finite double or so small that it rounds to zero.
        // The float rule writes no exponent, so a literal whose integer part is zero is
        // below one: it underflows to a zero of its sign. Anything else overflows, and an
        // infinity could be neither rendered nor compared soundly.
        std::string_view digits = text.starts_with('-') ? text.substr(1) : text;
        // The sign is cut off before the test so that "-0.000…1" is seen as below one too; it is
        // then read again from the full text to pick -0.0.
        if (digits.starts_with("0.")) return text.starts_with('-') ? -0.0 : 0.0;
        return std::unexpected(Error::msg(fmt::format("Float out of bounds: `{}`", text)));
    }
    // What is left here is text that is no number or has characters after it; it shares the
    // overflow message.
    if (ec != std::errc() || ptr != text.data() + text.size()) {
        return std::unexpected(Error::msg(fmt::format("Float out of bounds: `{}`", text)));
    }
    return value;
}

bool parse_bool_literal(std::string_view text) {
    if (text == "true" || text == "True") return true;
    if (text == "false" || text == "False") return false;
    // Other spellings, such as "TRUE", count as a defect and not as an input error.
    unreachable();
}

Result<std::pair<std::string, Expr>> parse_kwarg(Pair pair) {
    // An argument pair without an ident child keeps this name, so it still has a key in the
    // argument map.
    std::string name = "__";
    std::optional<Expr> value;
    for (Pair p : pair.children()) {
        switch (p.rule()) {
            case Rule::ident: name = std::string(p.text()); break;
            case Rule::logic_expr: {
                auto v = TEMRA_TRY(parse_logic_expr(p));
                value = std::move(v);
                break;
            }
            case Rule::array_filter: {
                auto v = TEMRA_TRY(parse_array_with_filters(p));
                value = std::move(v);
                break;
            }
            default: unreachable("not supposed to get there (parse_kwarg)!");
        }
    }
    if (!value) unreachable("not supposed to get there (parse_kwarg)!");
    return std::pair<std::string, Expr>{std::move(name), std::move(*value)};
}

namespace {

// The arguments of a function or macro call: later values of a name replace earlier ones.
Result<void> add_kwarg(Pair p, ArgMap& args) {
    auto kw = parse_kwarg(p);
    if (!kw) return std::unexpected(std::move(kw.error()));
    // insert_or_assign makes the last value win: `f(a=1, a=2)` keeps 2, where emplace would keep
    // 1.
    args.insert_or_assign(std::move(kw->first), std::move(kw->second));
    return {};
}

}  // namespace

Result<FunctionCall> parse_fn_call(Pair pair) {
    // Optional, so that a pair without an ident is told apart from one whose name has been read.
    std::optional<std::string> name;
    ArgMap args;
    for (Pair p : pair.children()) {
        switch (p.rule()) {
            case Rule::ident: name = std::string(p.text()); break;
            case Rule::kwarg:
            case Rule::kwarg_omit_indent:
                // The first failing argument ends the call, and later ones are not built.
                if (auto r = add_kwarg(p, args); !r) return std::unexpected(std::move(r.error()));
                break;
            default: unreachable("not supposed to get there (parse_fn_call)!");
        }
    }
    if (!name) unreachable("not supposed to get there (parse_fn_call)!");
    return FunctionCall{std::move(*name), std::move(args)};
}

Result<FunctionCall> parse_filter(Pair pair) {
    // The first child settles the result, as each case returns or stops. A bare name such as
    // `upper` becomes a call with an empty argument map, so both forms reach the caller as a
    // FunctionCall.
    for (Pair p : pair.children()) {
        switch (p.rule()) {
            case Rule::fn_call: return parse_fn_call(p);
            case Rule::ident: return FunctionCall{std::string(p.text()), {}};
            default: unreachable("not supposed to get there (parse_filter)!");
        }
    }
    unreachable("not supposed to get there (parse_filter)!");
}

Result<Test> parse_test(Pair pair) {
    std::optional<std::string> ident;
    std::optional<std::string> name;
    std::vector<Expr> args;
    for (Pair p : pair.children()) {
        switch (p.rule()) {
            case Rule::dotted_ident: ident = std::string(p.text()); break;
            case Rule::test_call:
                for (Pair c : p.children()) {
                    switch (c.rule()) {
                        case Rule::ident: name = std::string(c.text()); break;
                        case Rule::test_arg: {
                            if (!c.has_children()) unreachable("not supposed to get there (test_arg)!");
                            auto arg = parse_value_pair(c.first_child());
                            // Two layers are checked in turn: an empty optional means the rule is
                            // not a value form, which is a defect, while an error inside the
                            // Result comes from the template and is passed up.
                            if (!arg) unreachable("not supposed to get there (test_arg)!");
                            if (!*arg) return std::unexpected(std::move(arg->error()));
                            // The double dereference peels the optional and then the Result.
                            // Arguments keep their source order, as they have no names.
                            args.push_back(std::move(**arg));
                            break;
                        }
                        default: unreachable("not supposed to get there (test_call)!");
                    }
                }
                break;
            default: unreachable("not supposed to get there (parse_test)!");
        }
    }
    if (!ident || !name) unreachable("not supposed to get there (parse_test)!");
    // The negation is left false here because this function does not look at the pair's own rule;
    // parse_basic_expression sets it.
    return Test{std::move(*ident), false, std::move(*name), std::move(args)};
}

namespace {

MathOp math_op(Rule r) {
    switch (r) {
        case Rule::op_plus: return MathOp::Add;
        case Rule::op_minus: return MathOp::Sub;
        case Rule::op_times: return MathOp::Mul;
        case Rule::op_slash: return MathOp::Div;
        case Rule::op_modulo: return MathOp::Modulo;
        default: unreachable("not supposed to get there (infix of math_expression)!");
    }
}

}  // namespace

Result<ExprVal> parse_basic_expression(Pair pair) {
    // Nested operands and arguments come back through this function, so the room is checked before
    // any further descent. Too deep a template then ends in an Error instead of a stack overflow.
    if (stack_nearly_full()) return std::unexpected(stack_full_error());
    switch (pair.rule()) {
        case Rule::int_: {
            auto v = TEMRA_TRY(parse_int_literal(pair.text()));
            return ExprVal::integer(v);
        }
        case Rule::float_: {
            auto v = TEMRA_TRY(parse_float_literal(pair.text()));
            return ExprVal::floating(v);
        }
        case Rule::boolean: return ExprVal::boolean(parse_bool_literal(pair.text()));
        case Rule::dotted_square_bracket_ident: return ExprVal::ident(std::string(pair.text()));
        case Rule::fn_call: {
            auto f = TEMRA_TRY(parse_fn_call(pair));
            return ExprVal::function_call(std::move(f));
        }
        case Rule::macro_call: {
            MacroCall call;
            // Position alone tells the two idents apart: the first is the namespace, the next the
            // macro name.
            int idents = 0;
            for (Pair p : pair.children()) {
                switch (p.rule()) {
                    case Rule::ident:
                        (idents++ == 0 ? call.ns : call.name) = std::string(p.text());
                        break;
                    case Rule::kwarg:
                    case Rule::kwarg_omit_indent:
                        if (auto r = add_kwarg(p, call.args); !r) return std::unexpected(std::move(r.error()));
                        break;
                    default: unreachable("not supposed to get there (parse_macro_call)!");
                }
            }
            // A missing ident would leave a field empty and a third would overwrite the name; the
            // count catches both.
            if (idents != 2) unreachable("not supposed to get there (parse_macro_call)!");
            return ExprVal::macro_call(std::move(call));
        }
        case Rule::test:
        case Rule::test_not: {
            auto t = TEMRA_TRY(parse_test(pair));
            // Both rules share parse_test, so only the rule of the outer pair says whether the
            // test is negated.
            t.negated = pair.rule() == Rule::test_not;
            return ExprVal::test(std::move(t));
        }
        case Rule::basic_expr:
            // climb fails on a run above its operator limit before building an operand. A lone
            // operand comes back as it is, without a MathExpr; otherwise each join wraps both
            // finished sides, so a left-grouped run nests on its left side.
            return climb<ExprVal>(
                math_climber(), pair, [](Pair p) { return parse_basic_expression(p); },
                [](ExprVal lhs, Pair op, ExprVal rhs) {
                    return ExprVal::math(MathExpr{Expr(std::move(lhs)), Expr(std::move(rhs)), math_op(op.rule())});
                });
        default:
            unreachable(fmt::format("unexpected {} rule in parse_basic_expression", rule_name(pair.rule())));
    }
}

}  // namespace temra::parser
