/*
 * Turns an entry rule and a source text into either a span tree or a failure. Both parse functions
 * go through `run`, which builds a fresh peg::State and starts the function that the table holds
 * at the rule's numeric value. What the state holds afterwards decides the result, tested in this
 * order: a stopped run, a match, then the farthest failure. The engine handles rules as plain
 * 16-bit ids, which become `Rule` values again for the failure lists.
 */
#include "template-engine/src/parser/temra_parser.hpp"

#include <array>

#include "template-engine/src/parser/grammar_rules.hpp"
#include "template-engine/src/parser/peg_report.hpp"

namespace temra::parser {

namespace {

using RuleFn = bool (*)(peg::State&);

// The rule functions by rule id.
constexpr std::array<RuleFn, RULE_COUNT> RULES = {
    grammar::EOI, grammar::WHITESPACE, grammar::int_, grammar::float_, grammar::double_quoted_string,
    grammar::single_quoted_string, grammar::backquoted_quoted_string, grammar::string, grammar::boolean,
    grammar::op_or, grammar::op_and, grammar::op_not, grammar::op_lte, grammar::op_gte, grammar::op_lt,
    grammar::op_gt, grammar::op_eq, grammar::op_ineq, grammar::op_plus, grammar::op_minus, grammar::op_times,
    grammar::op_slash, grammar::op_modulo, grammar::all_chars, grammar::ident, grammar::dotted_ident,
    grammar::square_brackets, grammar::dotted_square_bracket_ident, grammar::string_concat, grammar::basic_val,
    grammar::basic_op, grammar::basic_expr, grammar::basic_expr_filter, grammar::string_expr_filter,
    grammar::comparison_val, grammar::comparison_op, grammar::comparison_expr, grammar::in_cond_container,
    grammar::in_cond, grammar::logic_val, grammar::logic_expr, grammar::array, grammar::array_filter,
    grammar::string_array, grammar::kwarg, grammar::kwarg_omit_indent, grammar::kwargs, grammar::fn_call,
    grammar::filter, grammar::macro_def_arg, grammar::macro_def_args, grammar::macro_fn, grammar::macro_fn_wrapper,
    grammar::macro_call, grammar::test_arg, grammar::test_args, grammar::test_call, grammar::test_not,
    grammar::test, grammar::variable_start, grammar::variable_end, grammar::tag_start, grammar::tag_end,
    grammar::comment_start, grammar::comment_end, grammar::block_start, grammar::comment_text,
    grammar::ignore_missing, grammar::include_tag, grammar::comment_tag, grammar::block_tag, grammar::macro_tag,
    grammar::if_tag, grammar::elif_tag, grammar::else_tag, grammar::for_tag, grammar::filter_tag,
    grammar::set_tag, grammar::set_global_tag, grammar::endblock_tag, grammar::endmacro_tag, grammar::endif_tag,
    grammar::endfor_tag, grammar::endfilter_tag, grammar::break_tag, grammar::continue_tag,
    grammar::variable_tag, grammar::super_tag, grammar::text, grammar::raw_tag, grammar::endraw_tag,
    grammar::raw_text, grammar::raw, grammar::filter_section, grammar::forloop, grammar::macro_if,
    grammar::block_if, grammar::for_if, grammar::filter_section_if, grammar::content_if, grammar::block,
    grammar::macro_definition, grammar::filter_section_content, grammar::macro_content, grammar::block_content,
    grammar::for_content, grammar::content, grammar::extends_tag, grammar::import_macro_tag,
    grammar::top_imports, grammar::template_,
};

// Relies on the ids being the numeric values of `Rule`; the order it is given, sorted and without
// repeats from the state, is kept.
std::vector<Rule> to_rules(const std::vector<std::uint16_t>& ids) {
    std::vector<Rule> out;
    out.reserve(ids.size());
    for (std::uint16_t id : ids) out.push_back(static_cast<Rule>(id));
    return out;
}

std::expected<ParseTree, Failure> run(Rule rule, std::string_view text, bool memoize) {
    peg::State state(text, grammar::whitespace_char, MAX_RULE_DEPTH, memoize);
    // The cast makes the enum value an index, so RULES must list its functions in exactly the
    // order of the `Rule` values; a swapped pair would run the wrong rule without any error.
    const bool ok = RULES[static_cast<std::size_t>(rule)](state);
    // Tested before `ok`, because a stopped run can still end in success: a rule that is stopped
    // returns false, and a negative look-ahead around it turns that false into true.
    if (state.stopped()) {
        Failure failure;
        failure.pos = state.stop_pos();
        failure.cause = state.stopped_by_stack() ? peg::FailureCause::StackFull : peg::FailureCause::TooDeep;
        failure.depth_limit = state.max_depth();
        return std::unexpected(std::move(failure));
    }
    if (ok) return ParseTree(text, state.take_spans());
    Failure failure;
    // This is the farthest position where a rule was recorded, not where the entry rule began.
    // Both lists below belong to that same position.
    failure.pos = state.failure_pos();
    failure.expected = to_rules(state.expected());
    failure.unexpected = to_rules(state.unexpected());
    return std::unexpected(std::move(failure));
}

}  // namespace

std::expected<ParseTree, Failure> TemraParser::parse(Rule rule, std::string_view text) {
    return run(rule, text, true);
}

// Differs from `parse` in the memo flag alone, so any difference in result comes from the memo.
std::expected<ParseTree, Failure> detail::parse_without_memo(Rule rule, std::string_view text) {
    return run(rule, text, false);
}

std::string syntax_report(std::string_view source, const Failure& failure) {
    return peg::standard_report(source, failure, display_name);
}

}  // namespace temra::parser
