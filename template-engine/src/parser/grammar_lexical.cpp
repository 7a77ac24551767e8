// End of input, whitespace, constants, operator tokens and identifiers.
#include "template-engine/src/parser/grammar_rules.hpp"

namespace temra::parser::grammar {

// Takes one blank per call, so a run of them needs a loop in the caller. Both refusals come before
// the advance, which leaves the position untouched on failure.
bool whitespace_char(State& s) {
    if (s.at_end()) return false;
    // Bytes above 127 match none of the four, so a UTF-8 no-break space (C2 A0) is not whitespace
    // to the grammar.
    const unsigned char c = s.peek();
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
    s.advance(1);
    return true;
}

namespace {
// Gives the plain function an object form, since a rule's definition is stored as a constexpr
// matcher object.
struct WhitespaceChar {
    bool operator()(State& s) const { return whitespace_char(s); }
};
// Refuses a leading zero, so zero needs its own alternative in the number rules: `407` matches
// whole here, while `int_` on `007` stops after the first `0`.
constexpr auto digits_1_9 = seq(range('1', '9'), star(digit));
}  // namespace

// Among the rules below, `float_` insists on a digit after the point. It fails on `12`, while
// `int_` on `12.5` would stop at `12`, so choices that accept both try `float_` first.
TEMRA_RULE(EOI, Normal, at_end)
TEMRA_RULE(WHITESPACE, Silent, WhitespaceChar{})
TEMRA_RULE(int_, Atomic, seq(opt(ch('-')), choice(ch('0'), digits_1_9)))
TEMRA_RULE(float_, Atomic,
           seq(opt(ch('-')), choice(seq(ch('0'), ch('.'), plus(digit)), seq(digits_1_9, ch('.'), plus(digit)))))
TEMRA_RULE(double_quoted_string, Atomic, seq(ch('"'), until_char<'"'>, ch('"')))
TEMRA_RULE(single_quoted_string, Atomic, seq(ch('\''), until_char<'\''>, ch('\'')))
TEMRA_RULE(backquoted_quoted_string, Atomic, seq(ch('`'), until_char<'`'>, ch('`')))
TEMRA_RULE(string, Atomic,
           choice(call<double_quoted_string>, call<single_quoted_string>, call<backquoted_quoted_string>))
TEMRA_RULE(boolean, Normal, choice(lit("true"), lit("false"), lit("True"), lit("False")))
TEMRA_RULE(op_or, Atomic, seq(lit("or"), ws))
TEMRA_RULE(op_and, Atomic, seq(lit("and"), ws))
TEMRA_RULE(op_not, Atomic, seq(lit("not"), ws))
TEMRA_RULE(op_lte, Normal, lit("<="))
TEMRA_RULE(op_gte, Normal, lit(">="))
TEMRA_RULE(op_lt, Normal, ch('<'))
TEMRA_RULE(op_gt, Normal, ch('>'))
TEMRA_RULE(op_eq, Normal, lit("=="))
TEMRA_RULE(op_ineq, Normal, lit("!="))
TEMRA_RULE(op_plus, Normal, ch('+'))
TEMRA_RULE(op_minus, Normal, ch('-'))
TEMRA_RULE(op_times, Normal, ch('*'))
TEMRA_RULE(op_slash, Normal, ch('/'))
TEMRA_RULE(op_modulo, Normal, ch('%'))
// Identifiers use the `all_chars` class directly; as a silent rule it leaves nothing else.
TEMRA_RULE(all_chars, Silent, alnum_)
TEMRA_RULE(ident, Atomic, seq(alpha_, star(alnum_)))
TEMRA_RULE(dotted_ident, Atomic, seq(alpha_, star(alnum_), star(seq(ch('.'), plus(alnum_)))))
TEMRA_RULE(square_brackets, Atomic,
           seq(ch('['), choice(call<int_>, call<string>, call<dotted_square_bracket_ident>), ch(']')))
TEMRA_RULE(dotted_square_bracket_ident, Atomic,
           seq(call<dotted_ident>, star(choice(seq(ch('.'), plus(alnum_)), call<square_brackets>))))

}  // namespace temra::parser::grammar
