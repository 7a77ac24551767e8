// Text, raw blocks, sections with bodies, the content kinds, the top imports and the
// whole template.
#include "template-engine/src/parser/grammar_rules.hpp"

namespace temra::parser::grammar {

namespace {
// The extends and import tags put this on both outer sides too, so blank lines before, between and
// after them are consumed with the tags and do not stop the run of top imports.
constexpr auto ws_any = star(ws);
// Required around "as" as well as after the keyword: an import written with "as" directly behind
// the closing quote does not match.
constexpr auto ws_some = plus(ws);

// if_tag ~ C* ~ (elif_tag ~ C*)* ~ (else_tag ~ C*)? ~ endif_tag
template <class C>
constexpr auto if_section(C content) {
    // Each star(content) must stop at "{% elif", "{% else" and "{% endif", so no content kind may
    // accept those tags. At most one else is taken: a second one, or an elif after it, meets
    // endif_tag, which fails, and seq goes back to before the if. The content passed in also
    // decides what is legal inside: for_if passes for_content, so break and continue parse within
    // an if in a loop, while content_if passes content, which has neither.
    return seq(call<if_tag>, star(content), star(seq(call<elif_tag>, star(content))),
               opt(seq(call<else_tag>, star(content))), call<endif_tag>);
}
}  // namespace

// Text runs to the next opener or the end of input, and a lone brace stays part of it: in "a {b}
// {{ c }}" block_start fails at offset 2, is tried again at 6 and matches, so the text is "a {b}
// ". The minimum of 1 makes text fail right at a tag; with 0, an empty body would keep an empty
// text span. raw_text uses 0 because an empty raw block is valid, and it stops at endraw_tag
// alone, so other tags inside stay plain text.
TEMRA_RULE(text, CompoundAtomic, scan_not_any(call<block_start>, "{", 1))
TEMRA_RULE(raw_tag, NonAtomic, seq(call<tag_start>, lit("raw"), call<tag_end>))
TEMRA_RULE(endraw_tag, NonAtomic, seq(call<tag_start>, lit("endraw"), call<tag_end>))
TEMRA_RULE(raw_text, CompoundAtomic, scan_not_any(call<endraw_tag>, "{", 0))
TEMRA_RULE(raw, CompoundAtomic, seq(call<raw_tag>, call<raw_text>, call<endraw_tag>))
TEMRA_RULE(filter_section, CompoundAtomic,
           seq(call<filter_tag>, star(call<filter_section_content>), call<endfilter_tag>))
TEMRA_RULE(forloop, CompoundAtomic,
           seq(call<for_tag>, star(call<for_content>), star(seq(call<else_tag>, star(call<for_content>))),
               call<endfor_tag>))
TEMRA_RULE(macro_if, CompoundAtomic, if_section(call<macro_content>))
TEMRA_RULE(block_if, CompoundAtomic, if_section(call<block_content>))
TEMRA_RULE(for_if, CompoundAtomic, if_section(call<for_content>))
TEMRA_RULE(filter_section_if, CompoundAtomic, if_section(call<filter_section_content>))
TEMRA_RULE(content_if, CompoundAtomic, if_section(call<content>))
TEMRA_RULE(block, CompoundAtomic, seq(call<block_tag>, star(call<block_content>), call<endblock_tag>))
TEMRA_RULE(macro_definition, CompoundAtomic, seq(call<macro_tag>, star(call<macro_content>), call<endmacro_tag>))
TEMRA_RULE(filter_section_content, Atomic,
           choice(call<include_tag>, call<variable_tag>, call<comment_tag>, call<set_tag>, call<set_global_tag>,
                  call<block>, call<forloop>, call<filter_section_if>, call<raw>, call<filter_section>, call<text>))
TEMRA_RULE(macro_content, Atomic,
           choice(call<include_tag>, call<variable_tag>, call<comment_tag>, call<set_tag>, call<set_global_tag>,
                  call<macro_if>, call<forloop>, call<filter_section>, call<raw>, call<text>))
TEMRA_RULE(block_content, Atomic,
           choice(call<include_tag>, call<super_tag>, call<variable_tag>, call<comment_tag>, call<set_tag>,
                  call<set_global_tag>, call<block>, call<block_if>, call<forloop>, call<filter_section>, call<raw>,
                  call<text>))
TEMRA_RULE(for_content, Atomic,
           choice(call<include_tag>, call<variable_tag>, call<comment_tag>, call<set_tag>, call<set_global_tag>,
                  call<for_if>, call<forloop>, call<break_tag>, call<continue_tag>, call<filter_section>, call<raw>,
                  call<text>))
TEMRA_RULE(content, Atomic,
           choice(call<include_tag>, call<variable_tag>, call<comment_tag>, call<set_tag>, call<set_global_tag>,
                  call<macro_definition>, call<block>, call<content_if>, call<forloop>, call<filter_section>,
                  call<raw>, call<text>))
TEMRA_RULE(extends_tag, CompoundAtomic,
           seq(ws_any, call<tag_start>, ws_any, lit("extends"), ws_some, call<string>, ws_any, call<tag_end>, ws_any))
TEMRA_RULE(import_macro_tag, CompoundAtomic,
           seq(ws_any, call<tag_start>, ws_any, lit("import"), ws_some, call<string>, ws_some, lit("as"), ws_some,
               call<ident>, ws_any, call<tag_end>, ws_any))
TEMRA_RULE(top_imports, Silent,
           choice(seq(call<extends_tag>, star(call<import_macro_tag>)),
                  seq(plus(call<import_macro_tag>), opt(call<extends_tag>))))
TEMRA_RULE(template_, CompoundAtomic,
           seq(soi, star(call<comment_tag>), opt(call<top_imports>), star(call<content>), call<EOI>))

}  // namespace temra::parser::grammar
