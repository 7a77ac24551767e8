// Expressions: values, arithmetic, filters, concatenation, comparisons, membership,
// logic, arrays, calls, tests and macro heads. No precedence is applied here: the tree
// builder groups the flat runs.
//
// The alternatives of a value try the same operand several times at one place (an
// `in` condition, then a comparison; a concatenation, then a plain value), which would
// cost four times more work per level of nested calls. `fn_call`, `basic_expr_filter`
// and `array` keep their results per position to make that linear.
#include "template-engine/src/parser/grammar_rules.hpp"

namespace temra::parser::grammar {

namespace {
constexpr auto concat_part =
    choice(call<fn_call>, call<float_>, call<int_>, call<string>, call<dotted_square_bracket_ident>);
constexpr auto math_operand = choice(seq(ch('('), call<basic_expr>, ch(')')), call<basic_val>);
constexpr auto comparison_operand = choice(call<string_expr_filter>, call<comparison_val>);
constexpr auto value_or_array = choice(call<logic_expr>, call<array_filter>);
}  // namespace

TEMRA_RULE(string_concat, Normal, seq(concat_part, plus(seq(ch('~'), concat_part))))
TEMRA_RULE(basic_val, Silent,
           choice(call<boolean>, call<test_not>, call<test>, call<macro_call>, call<fn_call>,
                  call<dotted_square_bracket_ident>, call<float_>, call<int_>))
TEMRA_RULE(basic_op, Silent, choice(call<op_plus>, call<op_minus>, call<op_times>, call<op_slash>, call<op_modulo>))
TEMRA_RULE(basic_expr, Normal, seq(math_operand, star(seq(call<basic_op>, math_operand))))
TEMRA_MEMO_RULE(basic_expr_filter, NonAtomic, seq(call<basic_expr>, star(call<filter>)))
TEMRA_RULE(string_expr_filter, NonAtomic, seq(choice(call<string_concat>, call<string>), star(call<filter>)))
TEMRA_RULE(comparison_val, Normal, seq(call<basic_expr_filter>, star(seq(call<basic_op>, call<basic_expr_filter>))))
TEMRA_RULE(comparison_op, Silent,
           choice(call<op_lte>, call<op_gte>, call<op_gt>, call<op_lt>, call<op_eq>, call<op_ineq>))
TEMRA_RULE(comparison_expr, Normal, seq(comparison_operand, opt(seq(call<comparison_op>, comparison_operand))))
TEMRA_RULE(in_cond_container, Normal,
           choice(call<string_expr_filter>, call<array_filter>, call<dotted_square_bracket_ident>))
TEMRA_RULE(in_cond, NonAtomic,
           seq(choice(call<string_expr_filter>, call<basic_expr_filter>), opt(call<op_not>), lit("in"),
               call<in_cond_container>))
TEMRA_RULE(logic_val, NonAtomic, seq(opt(call<op_not>), choice(call<in_cond>, call<comparison_expr>)))
TEMRA_RULE(logic_expr, NonAtomic,
           seq(call<logic_val>, star(seq(choice(call<op_or>, call<op_and>), call<logic_val>))))
// The last element of an array is parsed twice (first as "element ,", then as the final
// element), so arrays nested through membership tests ("a in [b in [c]]") doubled the
// work per level; kept per position, they cost linear time.
TEMRA_MEMO_RULE(array, NonAtomic, seq(ch('['), star(seq(call<logic_val>, ch(','))), opt(call<logic_val>), ch(']')))
TEMRA_RULE(array_filter, NonAtomic, seq(call<array>, star(call<filter>)))
TEMRA_RULE(string_array, NonAtomic, seq(ch('['), star(seq(call<string>, ch(','))), opt(call<string>), ch(']')))
TEMRA_RULE(kwarg, Normal, seq(call<ident>, ch('='), value_or_array))
TEMRA_RULE(kwarg_omit_indent, Normal, value_or_array)
TEMRA_RULE(kwargs, Silent,
           seq(choice(call<kwarg>, call<kwarg_omit_indent>), star(seq(ch(','), call<kwarg>)), opt(ch(','))))
TEMRA_MEMO_RULE(fn_call, NonAtomic, seq(call<ident>, ch('('), opt(call<kwargs>), ch(')')))
TEMRA_RULE(filter, Normal, seq(ch('|'), choice(call<fn_call>, call<ident>)))
TEMRA_RULE(macro_def_arg, CompoundAtomic,
           seq(call<ident>, opt(seq(ch('='), choice(call<boolean>, call<string>, call<float_>, call<int_>)))))
TEMRA_RULE(macro_def_args, Silent, seq(call<macro_def_arg>, star(seq(ch(','), call<macro_def_arg>))))
TEMRA_RULE(macro_fn, Silent, seq(call<ident>, ch('('), opt(call<macro_def_args>), ch(')')))
TEMRA_RULE(macro_fn_wrapper, NonAtomic, call<macro_fn>)
TEMRA_RULE(macro_call, Normal, seq(call<ident>, lit("::"), call<ident>, ch('('), opt(call<kwargs>), ch(')')))
TEMRA_RULE(test_arg, Normal, value_or_array)
TEMRA_RULE(test_args, Silent, seq(call<test_arg>, star(seq(ch(','), call<test_arg>))))
TEMRA_RULE(test_call, NonAtomic, seq(call<ident>, opt(seq(ch('('), call<test_args>, ch(')')))))
TEMRA_RULE(test_not, Normal, seq(call<dotted_ident>, lit("is"), lit("not"), call<test_call>))
TEMRA_RULE(test, Normal, seq(call<dotted_ident>, lit("is"), call<test_call>))

}  // namespace temra::parser::grammar
