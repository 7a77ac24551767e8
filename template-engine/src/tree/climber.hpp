#pragma once
// The three operator tables of the tree builder and the climb over one run of operands
// and operators, on the PEG runtime's precedence climber. Every operator is
// left-associative; a higher level binds tighter.
#include <fmt/format.h>

#include "template-engine/src/parser/peg_climber.hpp"
#include "template-engine/src/tree/builder_internal.hpp"

namespace temra::parser {

using Climber = peg::PrecClimber<Rule>;

// Built once on first use, read-only afterwards.
const Climber& math_climber();             // + -  |  * / %
const Climber& comparison_expr_climber();  // < <= > >= == !=
const Climber& logic_expr_climber();       // or  |  and

// A run of more operators than this fails: the tree of such a run is as deep as the run
// is long, and copying, dropping or evaluating it recurses that deep.
inline constexpr size_t MAX_OPERATORS_IN_RUN = 1000;

// The same bound for operators nested in one another: parentheses, call arguments and
// filter arguments put runs inside the operands of other runs, and the tree is then as
// deep as the operators along one path add up to. Checked on the spans of a whole
// expression before any of it is built, so no overdeep tree is ever made (or dropped).
// An expression with a run longer than the bound fails with the run's message.
Result<void> check_operator_depth(Pair expression);

// Climbs over the children of `pair`: `operand` builds each operand (Pair -> Result<T>),
// `join` joins two built sides (T, operator Pair, T -> T). The first failing operand in
// source order ends the climb with its error.
template <class T, class Operand, class Join>
Result<T> climb(const Climber& table, Pair pair, Operand&& operand, Join&& join) {
    size_t count = pair.child_count();
    if (count == 0) unreachable("a sequence without an operand");
    if (count % 2 == 0) unreachable("an operator without a following operand");
    if (count / 2 > MAX_OPERATORS_IN_RUN) {
        return std::unexpected(
            Error::msg(fmt::format("Expression too long: more than {} operators in a row", MAX_OPERATORS_IN_RUN)));
    }
    return table.climb(
        pair.children(), [&](Pair p) -> Result<T> { return operand(p); },
        [&](Result<T> lhs, Pair op, Result<T> rhs) -> Result<T> { return join(std::move(*lhs), op, std::move(*rhs)); });
}

}  // namespace temra::parser
