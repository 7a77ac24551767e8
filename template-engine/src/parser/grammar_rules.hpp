/*
 * Ties the grammar's source files together: a rule defined in one can be used in another through
 * `call<...>`, which needs only the declaration. Every rule function takes the same State, which
 * holds the place in the input, and returns whether it matched. The two macros build a rule's
 * definition as a constexpr matcher and hand it to the State with the rule's kind and its number
 * from `Rule`.
 */
#pragma once
// The rule functions of the template grammar (one per rule, named as the rule) and the
// helpers their definitions share. Internal to the parser.
#include <cstdint>

#include "template-engine/src/parser/peg_combinators.hpp"
#include "template-engine/src/parser/rule.hpp"

namespace temra::parser::grammar {

using peg::State;
using namespace peg;  // the matchers: seq, choice, star, lit, ...

// Declaring the rules ahead of their definitions lets them refer to each other in a circle: a
// call's arguments are logic expressions, whose operands can again be calls.
bool EOI(State& s);
bool WHITESPACE(State& s);
// The trailing underscore avoids a C++ keyword, here and in `float_` and `template_`. The macros
// look up `Rule::name` with the same spelling, so the enumerator must carry it too.
bool int_(State& s);
bool float_(State& s);
bool double_quoted_string(State& s);
bool single_quoted_string(State& s);
bool backquoted_quoted_string(State& s);
bool string(State& s);
bool boolean(State& s);
bool op_or(State& s);
bool op_and(State& s);
bool op_not(State& s);
// Has to be tried before `op_lt`: on `a <= b` the shorter operator would match `<` and leave `= b`
// behind.
bool op_lte(State& s);
bool op_gte(State& s);
bool op_lt(State& s);
bool op_gt(State& s);
bool op_eq(State& s);
bool op_ineq(State& s);
bool op_plus(State& s);
bool op_minus(State& s);
bool op_times(State& s);
bool op_slash(State& s);
bool op_modulo(State& s);
bool all_chars(State& s);
bool ident(State& s);
// The first character cannot be a digit, but a part after a dot can start with one, so `items.0`
// is accepted.
bool dotted_ident(State& s);
bool square_brackets(State& s);
bool dotted_square_bracket_ident(State& s);
bool string_concat(State& s);
bool basic_val(State& s);
bool basic_op(State& s);
bool basic_expr(State& s);
bool basic_expr_filter(State& s);
bool string_expr_filter(State& s);
bool comparison_val(State& s);
bool comparison_op(State& s);
bool comparison_expr(State& s);
bool in_cond_container(State& s);
// Tried before `comparison_expr` in `logic_val`, because a comparison would accept the bare `a` of
// `a in b` and leave the rest unread.
bool in_cond(State& s);
bool logic_val(State& s);
bool logic_expr(State& s);
bool array(State& s);
bool array_filter(State& s);
bool string_array(State& s);
bool kwarg(State& s);
// An argument without a name, which `kwargs` accepts in first place only: `f(1, a=2)` parses,
// while in `f(1, 2)` the comma is taken as a trailing one and the `2` then stands where `)` is
// required.
bool kwarg_omit_indent(State& s);
bool kwargs(State& s);
bool fn_call(State& s);
bool filter(State& s);
bool macro_def_arg(State& s);
bool macro_def_args(State& s);
bool macro_fn(State& s);
bool macro_fn_wrapper(State& s);
bool macro_call(State& s);
bool test_arg(State& s);
bool test_args(State& s);
bool test_call(State& s);
// Comes before `test` in `basic_val`: on `x is not y`, `test` would take `not` as the name of the
// test, since `ident` excludes no words.
bool test_not(State& s);
bool test(State& s);
bool variable_start(State& s);
bool variable_end(State& s);
bool tag_start(State& s);
bool tag_end(State& s);
bool comment_start(State& s);
bool comment_end(State& s);
bool block_start(State& s);
bool comment_text(State& s);
bool ignore_missing(State& s);
bool include_tag(State& s);
bool comment_tag(State& s);
bool block_tag(State& s);
bool macro_tag(State& s);
bool if_tag(State& s);
bool elif_tag(State& s);
bool else_tag(State& s);
bool for_tag(State& s);
bool filter_tag(State& s);
bool set_tag(State& s);
bool set_global_tag(State& s);
bool endblock_tag(State& s);
bool endmacro_tag(State& s);
bool endif_tag(State& s);
bool endfor_tag(State& s);
bool endfilter_tag(State& s);
bool break_tag(State& s);
bool continue_tag(State& s);
bool variable_tag(State& s);
bool super_tag(State& s);
bool text(State& s);
bool raw_tag(State& s);
bool endraw_tag(State& s);
bool raw_text(State& s);
bool raw(State& s);
bool filter_section(State& s);
bool forloop(State& s);
bool macro_if(State& s);
bool block_if(State& s);
bool for_if(State& s);
bool filter_section_if(State& s);
bool content_if(State& s);
bool block(State& s);
bool macro_definition(State& s);
bool filter_section_content(State& s);
bool macro_content(State& s);
bool block_content(State& s);
bool for_content(State& s);
bool content(State& s);
bool extends_tag(State& s);
bool import_macro_tag(State& s);
bool top_imports(State& s);
bool template_(State& s);

// One character of WHITESPACE: space, tab, carriage return or line feed.
bool whitespace_char(State& s);

// Defines the rule function `name` of kind `kind` with the given definition.
#define TEMRA_RULE(name, kind, ...)                                                     \
    bool name(State& s) {                                                              \
        static constexpr auto def = __VA_ARGS__;                                         \
        return s.rule<peg::Kind::kind>(static_cast<std::uint16_t>(Rule::name), def);     \
    }

// The same for a rule whose results are kept per position (see State::memo_rule): used
// where ordered choices try the same rule at the same place several times over.
#define TEMRA_MEMO_RULE(name, kind, ...)                                                \
    bool name(State& s) {                                                              \
        static constexpr auto def = __VA_ARGS__;                                         \
        return s.memo_rule<peg::Kind::kind>(static_cast<std::uint16_t>(Rule::name), def); \
    }

// Exactly one whitespace character. The word operators end with it, which keeps `or` from matching
// the start of `order`.
inline constexpr auto ws = call<WHITESPACE>;
// Both sets include the underscore, and only the second has digits, so `_a1` is an identifier and
// `1a` is not.
inline constexpr auto alpha_ = set("a-zA-Z_");
inline constexpr auto alnum_ = set("a-zA-Z_0-9");
inline constexpr auto digit = range('0', '9');

}  // namespace temra::parser::grammar
