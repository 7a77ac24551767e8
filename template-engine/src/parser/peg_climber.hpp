#pragma once
// Precedence climbing over a flat run of spans: operand, operator, operand, ...
// Operators are given by rule, in levels from the loosest to the tightest binding; every
// operator is left-associative. Build a climber once and share it.
//
//   static const PrecClimber<Rule> MATH({{Rule::op_plus, Rule::op_minus},
//                                        {Rule::op_times, Rule::op_slash, Rule::op_modulo}});
//   Result r = MATH.climb(pair.children(),
//       [](Pair operand) -> Result { ... },
//       [](Result lhs, Pair op, Result rhs) -> Result { ... });
//
// When the results are std::expected values, the first failed one is returned as is and
// nothing further is built.
#include <cstdint>
#include <expected>
#include <initializer_list>
#include <type_traits>
#include <utility>
#include <vector>

#include "template-engine/src/parser/peg_spans.hpp"

namespace temra::peg {

namespace detail {
template <class T>
struct is_expected : std::false_type {};
template <class T, class E>
struct is_expected<std::expected<T, E>> : std::true_type {};

template <class T>
bool failed(const T& value) {
    if constexpr (is_expected<T>::value) return !value.has_value();
    else return false;
}
}  // namespace detail

template <class R>
class PrecClimber {
public:
    PrecClimber(std::initializer_list<std::initializer_list<R>> levels) {
        unsigned level = 1;
        for (const auto& ops : levels) {
            for (R op : ops) {
                const auto id = static_cast<std::size_t>(op);
                if (prec_.size() <= id) prec_.resize(id + 1, 0);
                prec_[id] = level;
            }
            ++level;
        }
    }

    // Binding strength of `rule` as an operator; 0 when it is none.
    unsigned precedence(R rule) const {
        const auto id = static_cast<std::size_t>(rule);
        return id < prec_.size() ? prec_[id] : 0;
    }

    // `pairs` is operand (op operand)*; precondition: it is not empty.
    template <class Primary, class Infix>
    auto climb(PairRange<R> pairs, Primary&& primary, Infix&& infix) const {
        auto it = pairs.begin();
        const auto end = pairs.end();
        auto lhs = primary(*it);
        ++it;
        if (detail::failed(lhs)) return lhs;
        return climb_from(std::move(lhs), 1, it, end, primary, infix);
    }

private:
    template <class T, class It, class Primary, class Infix>
    T climb_from(T lhs, unsigned min_prec, It& it, const It& end, Primary& primary, Infix& infix) const {
        while (it != end) {
            const Pair<R> op = *it;
            const unsigned prec = precedence(op.rule());
            if (prec == 0 || prec < min_prec) break;
            ++it;
            T rhs = primary(*it);
            ++it;
            if (detail::failed(rhs)) return rhs;
            while (it != end) {
                const unsigned next = precedence((*it).rule());
                if (next == 0 || next <= prec) break;
                rhs = climb_from(std::move(rhs), prec + 1, it, end, primary, infix);
                if (detail::failed(rhs)) return rhs;
            }
            lhs = infix(std::move(lhs), op, std::move(rhs));
            if (detail::failed(lhs)) return lhs;
        }
        return lhs;
    }

    std::vector<unsigned> prec_;
};

}  // namespace temra::peg
