#pragma once
// The builders behind parser::parse, one per grammar construct. Each takes one span
// (a pair) of the grammar's result and returns the finished piece of the tree or the
// first Error met below it. Pairs that the grammar cannot produce at a place are
// program defects and stop the program.
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "template-engine/src/errors.hpp"
#include "template-engine/src/parser/temra_parser.hpp"
#include "template-engine/src/tree/ast.hpp"

namespace temra::parser {

// The error of a build that nests so deep the thread's stack is nearly used up; nested
// bodies and expressions check the room before they recurse.
bool stack_nearly_full();
Error stack_full_error();

// Stops the program: "internal error: entered unreachable code[: what]".
[[noreturn]] void unreachable(std::string_view what = {});

// Sets trim_before from an opening delimiter pair or trim_after from a closing one;
// other pairs are ignored. Returns whether the pair was a delimiter.
bool read_delimiter(Pair pair, ast::WS& ws);

// Literal numbers, exactly as the int and float rules wrote them.
Result<int64_t> parse_int_literal(std::string_view text);
Result<double> parse_float_literal(std::string_view text);
bool parse_bool_literal(std::string_view text);

// Values, calls, filters and tests.
Result<std::pair<std::string, ast::Expr>> parse_kwarg(Pair pair);
Result<ast::FunctionCall> parse_fn_call(Pair pair);
Result<ast::FunctionCall> parse_filter(Pair pair);
Result<ast::Test> parse_test(Pair pair);
Result<ast::ExprVal> parse_basic_expression(Pair pair);

// Filtered values, comparisons and logic.
Result<ast::Expr> parse_logic_expr(Pair pair);
Result<ast::Expr> parse_logic_val(Pair pair);
Result<ast::Expr> parse_comparison_expression(Pair pair);
Result<ast::Expr> parse_comparison_val(Pair pair);
Result<ast::Expr> parse_basic_expr_with_filters(Pair pair);
Result<ast::Expr> parse_string_expr_with_filters(Pair pair);
Result<ast::Expr> parse_array_with_filters(Pair pair);
Result<ast::ExprVal> parse_array(Pair pair);
// A value slot that holds either form: logic_expr or array_filter; nothing for other rules.
std::optional<Result<ast::Expr>> parse_value_pair(Pair pair);

// Tags and sections.
Result<ast::NodeList> parse_content(Pair pair);
Result<ast::Node> parse_set_tag(Pair pair, bool global);
Result<ast::Node> parse_block(Pair pair);
Result<ast::Node> parse_macro_definition(Pair pair);
Result<ast::Node> parse_forloop(Pair pair);
Result<ast::Node> parse_if(Pair pair);

}  // namespace temra::parser
