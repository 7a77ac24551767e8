// The PEG runtime on a small grammar of its own: rule kinds, implicit whitespace,
// spans, the farthest-failure record, the depth limit, the report helpers and
// precedence climbing.
#include <gtest/gtest.h>

#include <expected>
#include <string>

#include "template-engine/src/parser/peg_climber.hpp"
#include "template-engine/src/parser/peg_combinators.hpp"
#include "template-engine/src/parser/peg_report.hpp"
#include "template-engine/tests/grammar_test_support.hpp"

namespace temra::peg {
namespace {

enum class Toy : std::uint16_t { a, b, c, seq_ab, atomic_ab, compound_ab, outer, inner, top, tail, reps, choice_bc,
                                 after_a, wrap_b, not_b_any, atomic_ac, silent_b, nest };

constexpr const char* TOY_NAMES[] = {"a", "b", "c", "seq_ab", "atomic_ab", "compound_ab", "outer", "inner", "top",
                                     "tail", "reps", "choice_bc", "after_a", "wrap_b", "not_b_any", "atomic_ac",
                                     "silent_b", "nest"};

bool space(State& s) {
    if (s.at_end() || s.peek() != ' ') return false;
    s.advance(1);
    return true;
}

#define TOY_RULE(name, kind, ...)                                                       \
    bool name(State& s) {                                                              \
        static constexpr auto def = __VA_ARGS__;                                         \
        return s.rule<Kind::kind>(static_cast<std::uint16_t>(Toy::name), def);           \
    }

bool inner(State& s);
bool choice_bc(State& s);
bool silent_b(State& s);
bool nest(State& s);

TOY_RULE(a, Normal, ch('a'))
TOY_RULE(b, Normal, ch('b'))
TOY_RULE(c, Normal, ch('c'))
TOY_RULE(seq_ab, Normal, seq(call<a>, call<b>))
TOY_RULE(atomic_ab, Atomic, seq(call<a>, call<b>))
TOY_RULE(compound_ab, CompoundAtomic, seq(call<a>, call<b>))
TOY_RULE(outer, Atomic, seq(call<a>, call<inner>))
TOY_RULE(inner, NonAtomic, seq(call<b>, call<c>))
TOY_RULE(top, Normal, call<silent_b>)
TOY_RULE(tail, Normal, seq(call<a>, opt(call<b>)))
TOY_RULE(reps, Normal, seq(call<a>, star(call<b>)))
TOY_RULE(choice_bc, Normal, choice(call<b>, call<c>))
TOY_RULE(after_a, Normal, seq(call<a>, call<choice_bc>))
TOY_RULE(wrap_b, Normal, call<b>)
TOY_RULE(not_b_any, Normal, seq(not_(call<b>), any))
TOY_RULE(atomic_ac, Atomic, seq(call<a>, call<c>))
TOY_RULE(silent_b, Silent, call<b>)
TOY_RULE(nest, Normal, choice(seq(ch('('), call<nest>, ch(')')), call<a>))

struct Outcome {
    bool ok;
    std::string spans;
    std::size_t end;
    std::size_t failure_pos;
    std::string expected, unexpected;
};

void write(std::string& out, const Pair<Toy>& p) {
    out += TOY_NAMES[static_cast<int>(p.rule())];
    out += '[' + std::to_string(p.begin()) + ',' + std::to_string(p.end()) + ']';
    if (p.has_children()) {
        out += '(';
        for (const Pair<Toy> child : p.children()) write(out, child);
        out += ')';
    }
}

std::string names(const std::vector<std::uint16_t>& ids) {
    std::string out;
    for (auto id : ids) out += std::string(out.empty() ? "" : " ") + TOY_NAMES[id];
    return out;
}

Outcome run(bool (*rule)(State&), std::string_view text) {
    State s(text, space, 100);
    Outcome r{rule(s), "", s.pos(), s.failure_pos(), names(s.expected()), names(s.unexpected())};
    ParseTree<Toy> tree(text, s.take_spans());
    for (const Pair<Toy> p : tree.top()) write(r.spans, p);
    return r;
}

TEST(PegRuntime, RuleKindsAndContexts) {
    EXPECT_EQ(run(seq_ab, "a  b").spans, "seq_ab[0,4](a[0,1]b[3,4])");  // whitespace skipped between items
    EXPECT_EQ(run(atomic_ab, "ab").spans, "atomic_ab[0,2]");            // no inner spans
    EXPECT_FALSE(run(atomic_ab, "a b").ok);                             // no skipping
    EXPECT_EQ(run(compound_ab, "ab").spans, "compound_ab[0,2](a[0,1]b[1,2])");
    EXPECT_FALSE(run(compound_ab, "a b").ok);
    // A non-atomic rule inside an atomic one skips whitespace and keeps its span.
    EXPECT_EQ(run(outer, "ab  c").spans, "outer[0,5](inner[1,5](b[1,2]c[4,5]))");
    EXPECT_FALSE(run(outer, "a b c").ok);
    // A silent rule's spans stand in the enclosing span; as the entry it yields them.
    EXPECT_EQ(run(top, "b").spans, "top[0,1](b[0,1])");
    EXPECT_EQ(run(silent_b, "b").spans, "b[0,1]");
}

TEST(PegRuntime, WhitespaceAroundOptionalAndRepeatedTails) {
    EXPECT_EQ(run(tail, "a  ").end, 3u);      // taken before the empty option, kept
    EXPECT_EQ(run(reps, "a  ").end, 3u);      // before the first repetition, kept
    EXPECT_EQ(run(reps, "a b b  ").end, 5u);  // before a failed further repetition, given back
    EXPECT_EQ(run(reps, "a b b  ").spans, "reps[0,5](a[0,1]b[2,3]b[4,5])");
}

TEST(PegRuntime, FailureRecord) {
    // The farthest position wins; the sequence's own record at 0 is dropped.
    Outcome r = run(seq_ab, "ac");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.failure_pos, 1u);
    EXPECT_EQ(r.expected, "b");
    // A rule replaces the several records made inside it at the same position ...
    r = run(after_a, "a d");
    EXPECT_EQ(r.failure_pos, 2u);
    EXPECT_EQ(r.expected, "choice_bc");
    // ... but a single inner record stays in its place.
    r = run(wrap_b, "c");
    EXPECT_EQ(r.expected, "b");
    // A match inside a negative look-ahead is unexpected; the enclosing rule, with that
    // single record inside, is not recorded.
    r = run(not_b_any, "b");
    EXPECT_EQ(r.expected, "");
    EXPECT_EQ(r.unexpected, "b");
    // Rules inside an atomic rule are not recorded; the atomic rule is.
    r = run(atomic_ac, "ab");
    EXPECT_EQ(r.failure_pos, 0u);
    EXPECT_EQ(r.expected, "atomic_ac");
    // Silent rules never appear.
    r = run(silent_b, "c");
    EXPECT_EQ(r.expected, "b");
}

TEST(PegRuntime, FailedAttemptsLeaveNoSpans) {
    // choice_bc fails after a matched: the a span of the failed sequence is gone.
    EXPECT_EQ(run(seq_ab, "ax").spans, "");
    Outcome r = run(nest, "((a))");
    EXPECT_EQ(r.spans, "nest[0,5](nest[1,4](nest[2,3](a[2,3])))");
}

TEST(PegRuntime, DepthLimitStopsTheRun) {
    const std::string deep = std::string(200, '(') + "a" + std::string(200, ')');
    State s(deep, space, 100);
    EXPECT_FALSE(nest(s));
    EXPECT_TRUE(s.stopped());
    EXPECT_EQ(s.stop_pos(), 100u);  // the 101st nested call begins after 100 "("
}

TEST(PegReport, ListWording) {
    EXPECT_EQ(join_alternatives({"a"}), "a");
    EXPECT_EQ(join_alternatives({"a", "b"}), "a or b");
    EXPECT_EQ(join_alternatives({"a", "b", "c"}), "a, b, or c");
    EXPECT_EQ(join_alternatives({"a", "a", "b", "c"}), "a, a, b, or c");
    EXPECT_EQ(attempts_message({"x"}, {"y", "z"}), "unexpected y or z; expected x");
    EXPECT_EQ(attempts_message({"x", "w"}, {}), "expected x or w");
    EXPECT_EQ(attempts_message({}, {"y"}), "unexpected y");
    EXPECT_EQ(attempts_message({}, {}), "unknown parsing error");
}

TEST(PegReport, LinesAndColumns) {
    EXPECT_EQ(line_col("ab\r\ncd", 5).line, 2u);
    EXPECT_EQ(line_col("ab\r\ncd", 5).column, 2u);
    EXPECT_EQ(line_col("ab\rcd", 4).line, 1u);  // a carriage return alone is no break
    EXPECT_EQ(line_col("ab\r\ncd", 3).column, 4u);  // on the line feed of CR LF
    EXPECT_EQ(line_col("\xE2\x82\xAC\xE2\x82\xAC x", 7).column, 4u);
    // A lone carriage return in the shown line is dropped.
    EXPECT_EQ(position_report("a\rb c", 4, "m"), " --> 1:5\n  |\n1 | ab c\n  |     ^---\n  |\n  = m");
    EXPECT_EQ(position_report("", 0, "m"), " --> 1:1\n  |\n1 | \n  | ^---\n  |\n  = m");
}

// Precedence climbing over the template grammar's flat runs.
using temra::parser::Pair;
using temra::parser::Rule;
using temra::parser::TemraParser;

std::string climb_math(std::string_view text) {
    static const PrecClimber<Rule> MATH({{Rule::op_plus, Rule::op_minus},
                                         {Rule::op_times, Rule::op_slash, Rule::op_modulo}});
    auto tree = TemraParser::parse(Rule::basic_expr, text);
    const Pair expr = tree->first();
    return MATH.climb(
        expr.children(), [](Pair operand) { return std::string(operand.text()); },
        [](std::string lhs, Pair op, std::string rhs) { return "(" + lhs + " " + std::string(op.text()) + " " + rhs + ")"; });
}

TEST(PegClimber, GroupsByPrecedenceLeftToRight) {
    EXPECT_EQ(climb_math("1"), "1");
    EXPECT_EQ(climb_math("1 + 2 * 3 - 4"), "((1 + (2 * 3)) - 4)");
    EXPECT_EQ(climb_math("8 / 4 / 2"), "((8 / 4) / 2)");
    EXPECT_EQ(climb_math("1 * 2 + 3 % 4 * 5 - 6"), "(((1 * 2) + ((3 % 4) * 5)) - 6)");
}

TEST(PegClimber, StopsAtTheFirstFailedResult) {
    static const PrecClimber<Rule> LOGIC({{Rule::op_or}, {Rule::op_and}});
    auto tree = TemraParser::parse(Rule::logic_expr, "a or bad and c");
    int infix_calls = 0;
    using R = std::expected<std::string, std::string>;
    const R out = LOGIC.climb(
        tree->first().children(),
        [](Pair v) -> R {
            if (v.text().starts_with("bad")) return std::unexpected("bad operand");
            return std::string(v.text());
        },
        [&](R lhs, Pair, R rhs) -> R {
            ++infix_calls;
            return *lhs + *rhs;
        });
    EXPECT_EQ(out, R(std::unexpected("bad operand")));
    EXPECT_EQ(infix_calls, 0);
}

}  // namespace
}  // namespace temra::peg
