// The display texts of the template grammar's rules in syntax errors, by rule id.
#include <array>
#include <string_view>

#include "template-engine/src/parser/temra_parser.hpp"

namespace temra::parser {

namespace {
constexpr std::array<std::string_view, RULE_COUNT> DISPLAY_NAMES = {
    "end of input",  // `EOI`
    "whitespace",  // `WHITESPACE`
    "an integer",  // `int`
    "a float",  // `float`
    "a string",  // `double_quoted_string`
    "a string",  // `single_quoted_string`
    "a string",  // `backquoted_quoted_string`
    "a string",  // `string`
    "`true` or `false`",  // `boolean`
    "`or`",  // `op_or`
    "`and`",  // `op_and`
    "`not`",  // `op_not`
    "`<=`",  // `op_lte`
    "`>=`",  // `op_gte`
    "`<`",  // `op_lt`
    "`>`",  // `op_gt`
    "`==`",  // `op_eq`
    "`!=`",  // `op_ineq`
    "`+`",  // `op_plus`
    "`-`",  // `op_minus`
    "`*`",  // `op_times`
    "`/`",  // `op_slash`
    "`%`",  // `op_modulo`
    "a character",  // `all_chars`
    "an identifier (must start with a-z)",  // `ident`
    "a dotted identifier (identifiers separated by `.`)",  // `dotted_ident`
    "an identifier, string or integer inside `[]`s",  // `square_brackets`
    "a square bracketed identifier (identifiers separated by `.` or `[]`s)",  // `dotted_square_bracket_ident`
    "a concatenation of strings",  // `string_concat`
    "a value",  // `basic_val`
    "a mathematical operator",  // `basic_op`
    "an expression",  // `basic_expr`
    "an expression with an optional filter",  // `basic_expr_filter`
    "a string or a concatenation of strings",  // `string_expr_filter`
    "a comparison value",  // `comparison_val`
    "a comparison operator",  // `comparison_op`
    "an expression",  // `comparison_expr`
    "a `in` condition container: a string, an array or an ident",  // `in_cond_container`
    "a `in` condition",  // `in_cond`
    "a value that can be negated",  // `logic_val`
    "any expressions",  // `logic_expr`
    "an array of values",  // `array`
    "an array of values with an optional filter",  // `array_filter`
    "an array of strings",  // `string_array`
    "a keyword argument: `key=value` where `value` can be any expressions",  // `kwarg`
    "a keyword argument: `__=value` where `value` can be any expressions",  // `kwarg_omit_indent`
    "a list of keyword arguments: `key=value` where `value` can be any expressions and separated by `,`",  // `kwargs`
    "a function call",  // `fn_call`
    "a filter",  // `filter`
    "an argument name with an optional default literal value: `id`, `key=1`",  // `macro_def_arg`
    "a list of argument names with an optional default literal value: `id`, `key=1`",  // `macro_def_args`
    "a macro function",  // `macro_fn`
    "a macro function",  // `macro_fn_wrapper`
    "a macro function call",  // `macro_call`
    "a test argument (any expressions including arrays)",  // `test_arg`
    "a list of test arguments (any expression including arrayss)",  // `test_args`
    "a test call",  // `test_call`
    "a negated test",  // `test_not`
    "a test",  // `test`
    "a variable start (`{{`)",  // `variable_start`
    "a variable end (`}}`)",  // `variable_end`
    "tag",  // `tag_start`
    "`%}` or `-%}`",  // `tag_end`
    "a comment start (`{#`)",  // `comment_start`
    "a comment end (`#}`)",  // `comment_end`
    "`{{`, `{%` or `{#`",  // `block_start`
    "the context of a comment (`{# ... #}`)",  // `comment_text`
    "optional mark for include tag",  // `ignore_missing`
    "an include tag (`{% include \"...\" %}`)",  // `include_tag`
    "a comment tag (`{#...#}`)",  // `comment_tag`
    "a block tag (`{% block block_name %}`",  // `block_tag`
    "a macro definition tag (`{% macro my_macro() %}`",  // `macro_tag`
    "a `if` tag",  // `if_tag`
    "an `elif` tag",  // `elif_tag`
    "an `else` tag",  // `else_tag`
    "a forloop (`{% for i in something %}...{% endfor %}",  // `for_tag`
    "a filter section (`{% filter something %}...{% endfilter %}`)",  // `filter_tag`
    "a `set` tag`",  // `set_tag`
    "a `set_global` tag`",  // `set_global_tag`
    "an endblock tag (`{% endblock block_name %}`",  // `endblock_tag`
    "`{% endmacro %}`",  // `endmacro_tag`
    "an endif tag (`{% endif %}`)",  // `endif_tag`
    "an endfor tag (`{% endfor %}`)",  // `endfor_tag`
    "an endfilter tag (`{% endfilter %}`)",  // `endfilter_tag`
    "a break tag",  // `break_tag`
    "a continue tag",  // `continue_tag`
    "a variable tag (`{{ ... }}`)",  // `variable_tag`
    "`{{ super() }}`",  // `super_tag`
    "some text",  // `text`
    "`{% raw %}`",  // `raw_tag`
    "`{% endraw %}`",  // `endraw_tag`
    "some raw text",  // `raw_text`
    "a raw block (`{% raw %}...{% endraw %}`",  // `raw`
    "a filter section (`{% filter something %}...{% endfilter %}`)",  // `filter_section`
    "a forloop (`{% for i in something %}...{% endfor %}",  // `forloop`
    "a `if` tag",  // `macro_if`
    "a `if` tag",  // `block_if`
    "a `if` tag",  // `for_if`
    "a `if` tag",  // `filter_section_if`
    "a `if` tag",  // `content_if`
    "a block tag (`{% block block_name %}`",  // `block`
    "a macro definition tag (`{% macro my_macro() %}`",  // `macro_definition`
    "the filter section content",  // `filter_section_content`
    "the macro content",  // `macro_content`
    "some content",  // `block_content`
    "some content",  // `for_content`
    "some content",  // `content`
    "an extends tag (`{% extends \"myfile\" %}`",  // `extends_tag`
    "an import macro tag (`{% import \"filename\" as namespace %}`",  // `import_macro_tag`
    "top imports",  // `top_imports`
    "a template",  // `template`
};
}  // namespace

std::string_view display_name(Rule rule) { return DISPLAY_NAMES[static_cast<std::size_t>(rule)]; }

}  // namespace temra::parser
