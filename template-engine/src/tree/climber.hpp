#pragma once
// Precedence climbing over the flat operand/operator runs the grammar yields. A table
// gives each operator rule a level (1 loosest); every operator is left-associative.
#include <array>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "template-engine/src/tree/builder_internal.hpp"

namespace temra::parser {

class Climber {
public:
    Climber(std::initializer_list<std::initializer_list<Rule>> levels) {
        levels_.fill(0);
        uint8_t level = 0;
        for (auto rules : levels) {
            ++level;
            for (Rule r : rules) levels_[static_cast<size_t>(r)] = level;
        }
    }
    // 0 when the rule is no operator of the table.
    int level(Rule r) const { return levels_[static_cast<size_t>(r)]; }

    // Builds the first operand, then joins each operator with the operand after it,
    // binding higher levels first. The first failing operand in source order ends the
    // climb with its error.
    template <class T, class Operand, class Join>
    Result<T> climb(const std::vector<Pair>& seq, Operand&& operand, Join&& join) const {
        if (seq.empty()) unreachable("a sequence without an operand");
        size_t i = 0;
        Result<T> first = operand(seq[i++]);
        if (!first) return first;
        return climb_from<T>(seq, i, std::move(*first), 0, operand, join);
    }

private:
    template <class T, class Operand, class Join>
    Result<T> climb_from(const std::vector<Pair>& seq, size_t& i, T lhs, int min_level, Operand& operand,
                         Join& join) const {
        while (i < seq.size()) {
            int op_level = level(seq[i].rule());
            if (op_level == 0 || op_level < min_level) break;
            Pair op = seq[i++];
            if (i >= seq.size()) unreachable("an operator without a following operand");
            Result<T> rhs = operand(seq[i++]);
            if (!rhs) return rhs;
            while (i < seq.size()) {
                int next = level(seq[i].rule());
                if (next == 0 || next <= op_level) break;
                Result<T> higher = climb_from<T>(seq, i, std::move(*rhs), next, operand, join);
                if (!higher) return higher;
                rhs = std::move(higher);
            }
            lhs = join(std::move(lhs), op, std::move(*rhs));
        }
        return lhs;
    }

    std::array<uint8_t, RULE_COUNT> levels_{};
};

// Built once on first use, read-only afterwards.
const Climber& math_climber();
const Climber& comparison_expr_climber();
const Climber& logic_expr_climber();

}  // namespace temra::parser
