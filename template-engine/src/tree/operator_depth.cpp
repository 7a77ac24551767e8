// The bound on operators nested in one another within one expression, read off the spans.
#include <algorithm>
#include <vector>

#include <fmt/format.h>

#include "template-engine/src/tree/climber.hpp"

namespace temra::parser {

namespace {

// The rules whose spans hold a flat run: operand, then operator and operand pairs.
bool is_run(Rule r) {
    return r == Rule::basic_expr || r == Rule::comparison_val || r == Rule::comparison_expr || r == Rule::logic_expr;
}

}  // namespace

Result<void> check_operator_depth(Pair expression) {
    const peg::SpanNode* first = &expression.node();
    const size_t count = size_t{first->descendants} + 1;
    // Each operator comes with an operand span of its own, so a path of more operators
    // than the bound needs more spans than this.
    if (count <= 2 * MAX_OPERATORS_IN_RUN + 1) return {};

    // Operators on the deepest path below each span. The spans lie in pre-order, so
    // walking them backwards sees every child before its parent.
    std::vector<size_t> depth(count, 0);
    size_t longest_run = 0;
    for (size_t i = count; i-- > 0;) {
        const size_t last = i + first[i].descendants;
        size_t deepest = 0;
        size_t children = 0;
        for (size_t j = i + 1; j <= last; j += 1 + size_t{first[j].descendants}) {
            deepest = std::max(deepest, depth[j]);
            ++children;
        }
        if (is_run(static_cast<Rule>(first[i].rule))) {
            const size_t operators = children / 2;
            longest_run = std::max(longest_run, operators);
            deepest += operators;
        }
        depth[i] = deepest;
    }
    if (depth[0] <= MAX_OPERATORS_IN_RUN) return {};
    if (longest_run > MAX_OPERATORS_IN_RUN) {
        return std::unexpected(
            Error::msg(fmt::format("Expression too long: more than {} operators in a row", MAX_OPERATORS_IN_RUN)));
    }
    return std::unexpected(
        Error::msg(fmt::format("Expression too deep: more than {} operators nested in one another", MAX_OPERATORS_IN_RUN)));
}

}  // namespace temra::parser
