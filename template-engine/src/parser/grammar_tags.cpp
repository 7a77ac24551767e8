// Delimiters, comments and the tags.
#include "template-engine/src/parser/grammar_rules.hpp"

namespace temra::parser::grammar {

namespace {
// The keyword tags are CompoundAtomic rules, where seq skips nothing between its items, so
// optional blanks have to be spelled out. Finding none still counts as a match.
constexpr auto ws_any = star(ws);
// At least one blank must follow a keyword, so "{% iffy %}" fails after "if" instead of being read
// as an if tag on "fy".
constexpr auto ws_some = plus(ws);

// tag_start ~ WHITESPACE* ~ keyword ~ WHITESPACE+ ~ ... ~ WHITESPACE* ~ tag_end
template <class... P>
constexpr auto keyword_tag(std::string_view keyword, P... middle) {
    // Needs a rule without implicit whitespace: in a NonAtomic one, seq would skip the blanks
    // after the keyword and ws_some would then fail. The required blank also separates keywords
    // with a common prefix: on "{% set_global x = 1 %}" set_tag matches "set", fails at "_", and
    // seq returns to the tag's start so that set_global_tag can try.
    return seq(call<tag_start>, ws_any, lit(keyword), ws_some, middle..., ws_any, call<tag_end>);
}
// Needs a NonAtomic rule, since the blanks in "{% else %}" are taken by seq's implicit skip;
// otherwise just "{%else%}" would match.
constexpr auto plain_tag(std::string_view keyword) { return seq(call<tag_start>, lit(keyword), call<tag_end>); }
}  // namespace

// Longer openers come first because choice keeps the first match: with "{{" ahead, "{{- x }}"
// would leave the "-" to the expression. The closers differ in their first byte, so their order is
// free. Those bytes are the "-#" given to comment_text, which must grow with any new form of
// comment_end.
TEMRA_RULE(variable_start, Normal, choice(lit("{{-"), lit("{{")))
TEMRA_RULE(variable_end, Normal, choice(lit("-}}"), lit("}}")))
TEMRA_RULE(tag_start, Normal, choice(lit("{%-"), lit("{%")))
TEMRA_RULE(tag_end, Normal, choice(lit("-%}"), lit("%}")))
TEMRA_RULE(comment_start, Normal, choice(lit("{#-"), lit("{#")))
TEMRA_RULE(comment_end, Normal, choice(lit("-#}"), lit("#}")))
TEMRA_RULE(block_start, Silent, choice(call<variable_start>, call<tag_start>, call<comment_start>))
TEMRA_RULE(comment_text, CompoundAtomic, scan_not_any(call<comment_end>, "-#", 1))
TEMRA_RULE(ignore_missing, Normal, lit("optional"))
TEMRA_RULE(include_tag, CompoundAtomic,
           seq(call<tag_start>, ws_any, lit("include"), ws_some, choice(call<string>, call<string_array>), ws_any,
               opt(call<ignore_missing>), ws_any, call<tag_end>))
TEMRA_RULE(comment_tag, CompoundAtomic, seq(call<comment_start>, call<comment_text>, call<comment_end>))
TEMRA_RULE(block_tag, CompoundAtomic, keyword_tag("block", call<ident>))
TEMRA_RULE(macro_tag, CompoundAtomic, keyword_tag("macro", call<macro_fn_wrapper>))
TEMRA_RULE(if_tag, CompoundAtomic, keyword_tag("if", call<logic_expr>))
TEMRA_RULE(elif_tag, CompoundAtomic, keyword_tag("elif", call<logic_expr>))
TEMRA_RULE(else_tag, NonAtomic, plain_tag("else"))
TEMRA_RULE(for_tag, CompoundAtomic,
           keyword_tag("for", call<ident>, opt(seq(ch(','), ws_any, call<ident>)), ws_some, lit("in"), ws_some,
                       choice(call<basic_expr_filter>, call<array_filter>)))
TEMRA_RULE(filter_tag, CompoundAtomic, keyword_tag("filter", choice(call<fn_call>, call<ident>)))
TEMRA_RULE(set_tag, CompoundAtomic,
           keyword_tag("set", call<ident>, ws_any, ch('='), ws_any, choice(call<logic_expr>, call<array_filter>)))
TEMRA_RULE(set_global_tag, CompoundAtomic,
           keyword_tag("set_global", call<ident>, ws_any, ch('='), ws_any,
                       choice(call<logic_expr>, call<array_filter>)))
TEMRA_RULE(endblock_tag, NonAtomic, seq(call<tag_start>, lit("endblock"), opt(call<ident>), call<tag_end>))
TEMRA_RULE(endmacro_tag, NonAtomic, seq(call<tag_start>, lit("endmacro"), opt(call<ident>), call<tag_end>))
TEMRA_RULE(endif_tag, NonAtomic, plain_tag("endif"))
TEMRA_RULE(endfor_tag, NonAtomic, plain_tag("endfor"))
TEMRA_RULE(endfilter_tag, NonAtomic, plain_tag("endfilter"))
TEMRA_RULE(break_tag, NonAtomic, plain_tag("break"))
TEMRA_RULE(continue_tag, NonAtomic, plain_tag("continue"))
TEMRA_RULE(variable_tag, NonAtomic,
           seq(call<variable_start>, choice(call<logic_expr>, call<array_filter>), call<variable_end>))
TEMRA_RULE(super_tag, NonAtomic, seq(call<variable_start>, lit("super()"), call<variable_end>))

}  // namespace temra::parser::grammar
