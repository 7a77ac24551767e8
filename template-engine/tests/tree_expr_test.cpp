// Expressions as the tree builder makes them: literals, paths, calls, filters, tests,
// precedence, concatenation, membership, negation, arrays and their errors.
#include <gtest/gtest.h>

#include "template-engine/tests/tree_test_support.hpp"

namespace {

using tree_test::expr_of;

// The source is an expression without its {{ }} delimiters. The expected text puts parentheses
// around each operator node, so it shows how the operands were grouped; failures appear as "error:
// " and the display text.
struct Case {
    const char* source;
    const char* expected;
};

void check(std::initializer_list<Case> cases) {
    for (const auto& c : cases) EXPECT_EQ(expr_of(c.source), c.expected) << "source: " << c.source;
}

// Operators of equal rank group to the left. A filter takes the whole arithmetic run before it,
// back to the previous filter: in "1 + a | f * 2" it applies to 1 + a and the product comes after,
// while in "a | f + b | g" the second filter gets only b.
TEST(TreeExpr, Precedence) {
    check({
        {"1 + 2 * 3", "(1 Add (2 Mul 3))"},
        {"1 * 2 + 3", "((1 Mul 2) Add 3)"},
        {"1 - 2 - 3", "((1 Sub 2) Sub 3)"},
        {"10 % 3 * 2", "((10 Modulo 3) Mul 2)"},
        {"8 / 4 * 2", "((8 Div 4) Mul 2)"},
        {"(1 + 2) * 3", "((1 Add 2) Mul 3)"},
        {"1 + (2 - 3) * 4 / 5", "(1 Add (((2 Sub 3) Mul 4) Div 5))"},
        {"(x)", "x"},
        {"a or b and c", "(a Or (b And c))"},
        {"a and b or c", "((a And b) Or c)"},
        {"a or b or c", "((a Or b) Or c)"},
        {"a and b and c or d and e", "(((a And b) And c) Or (d And e))"},
        {"x | length + 1", "((x | length()) Add 1)"},
        {"x + 1 | as_str", "((x Add 1) | as_str())"},
        {"a + b < c * 2", "((a Add b) Lt (c Mul 2))"},
        {"a | f + b | g", "((a | f()) Add (b | g()))"},
        {"1 + a | f * 2", "(((1 Add a) | f()) Mul 2)"},
        {"(a + b) * c | f", "(((a Add b) Mul c) | f())"},
        {"a | f - b | g * c | h", "((a | f()) Sub ((b | g()) Mul (c | h())))"},
        {"a >= 1 and b != 2", "((a Gte 1) And (b NotEq 2))"},
        {"a <= 1 or a > 2", "((a Lte 1) Or (a Gt 2))"},
    });
}

// A minus belongs to the number only where an operand is expected, so "a -1" subtracts but "1 -
// -1" holds a negative literal. The lowest 64-bit integer has to be converted together with its
// sign, as its digits alone exceed the maximum by one. A decimal too small for a double becomes
// 0.0 rather than an error. Backslashes in strings are kept as text: \n stays two characters.
TEST(TreeExpr, Literals) {
    check({
        {"-1", "-1"},
        {"a - 1", "(a Sub 1)"},
        {"a -1", "(a Sub 1)"},
        {"2-1", "(2 Sub 1)"},
        {"1 - -1", "(1 Sub -1)"},
        {"9223372036854775807", "9223372036854775807"},
        {"-9223372036854775808", "-9223372036854775808"},
        {"true", "true"},
        {"True", "true"},
        {"False", "false"},
        {"3.0", "3.0"},
        {"-0.0", "-0.0"},
        {"0.1", "0.1"},
        {"0.0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000001",
         "0.0"},
        {R"(x.y[0]["a b"])", R"(x.y[0]["a b"])"},
        {"a.0.b", "a.0.b"},
        {R"("a\nb")", R"("a\\nb")"},
        {"\"two\nlines\"", R"("two\nlines")"},
        {R"('say "hi"')", R"("say \"hi\"")"},
        {R"("it's")", R"("it's")"},
        {"`back`", R"("back")"},
    });
}

// Plain paths are split into parts once; everything else keeps only its text, which the
// renderer resolves the general way.
TEST(TreeExpr, PathParts) {
    using temra::ast::Path;
    struct PathCase {
        const char* text;
        const char* parts;  // "name:index" joined by "|"; "" when not plain
        Path::LoopField field;
    };
    constexpr auto none = Path::LoopField::None;
    // A part gets an index only if it is a plain decimal number without leading zeros that is
    // small enough: 007 and 18446744073709551615, the largest unsigned 64-bit value, remain names.
    // A loop field is recognized only when the path is exactly "loop" and one of four names, so
    // loop.length, loop.index.x and p.loop.index have none.
    const PathCase cases[] = {
        {"a", "a:-", none},
        {"a.b.0", "a:-|b:-|0:0", none},
        {"a.10.007", "a:-|10:10|007:-", none},
        {"xs.18446744073709551615", "xs:-|18446744073709551615:-", none},
        {"xs.1844674407370955161", "xs:-|1844674407370955161:1844674407370955161", none},
        {"loop.index", "loop:-|index:-", Path::LoopField::Index},
        {"loop.index0", "loop:-|index0:-", Path::LoopField::Index0},
        {"loop.first", "loop:-|first:-", Path::LoopField::First},
        {"loop.last", "loop:-|last:-", Path::LoopField::Last},
        {"loop.length", "loop:-|length:-", none},
        {"loop.index.x", "loop:-|index:-|x:-", none},
        {"p.loop.index", "p:-|loop:-|index:-", none},
        {"a[0]", "", none},
        {"a.\"b\"", "", none},
        {"a.b/c", "", none},
        {"a.~1", "", none},
        {"a..b", "", none},
        {"a.", "", none},
        {"__publish_context", "", none},
    };
    for (const PathCase& c : cases) {
        Path p{std::string(c.text)};
        std::string parts;
        // The parts are flattened to the table's notation, with "-" for a part that has no index.
        // For "a.b.0" this gives "a:-|b:-|0:0", and a path that is not plain has no parts and
        // gives an empty string.
        for (size_t i = 0; i < p.parts.size(); ++i) {
            if (i) parts += '|';
            parts += std::string(p.part(i)) + ':' +
                     (p.parts[i].index == Path::kNoIndex ? std::string("-") : std::to_string(p.parts[i].index));
        }
        std::string expected = c.parts;
        EXPECT_EQ(parts, expected) << c.text;
        EXPECT_EQ(p.plain(), !expected.empty()) << c.text;
        EXPECT_EQ(p.loop_field, c.field) << c.text;
        // The text is kept for plain paths too, so it can be relied on whichever way the path is
        // resolved.
        EXPECT_EQ(p.text, c.text);
    }
}

// A positional argument is stored under "__", and a repeated name keeps the last value, which is
// why f(1, __=2) ends with 2. "a == 1" must be read as a comparison and not as an argument named
// a. A filter without parentheses gives the same tree as one with an empty list.
TEST(TreeExpr, CallsAndFilters) {
    check({
        {"f()", "f()"},
        {"f(1)", "f(__=1)"},
        {"f(1, b=2)", "f(__=1, b=2)"},
        {"f(a=1, a=2)", "f(a=2)"},
        {"f(1, __=2)", "f(__=2)"},
        {"f(a == 1)", "f(__=(a Eq 1))"},
        {"f(1,)", "f(__=1)"},
        {"range (3)", "range(__=3)"},
        {"f(a=[1, 2] | length, b=c and d,)", "f(a=([1, 2] | length()), b=(c And d))"},
        {"x | upper", "(x | upper())"},
        {"x | upper()", "(x | upper())"},
        {"x | truncate(5)", "(x | truncate(__=5))"},
        {"x | f | g", "(x | f() | g())"},
        {"x | default(value=1) | upper", "(x | default(value=1) | upper())"},
        {"ns::m(1, b=2)", "ns::m(__=1, b=2)"},
        {"ns :: m ()", "ns::m()"},
        {"super()", "super()"},
    });
}

// No space is needed after "is" or "not", so "x isodd" is a test named odd, and "x is nothing" is
// read as "not" followed by a test named hing. Test arguments are positional and keep their order.
TEST(TreeExpr, Tests) {
    check({
        {"x is odd", "(x is odd)"},
        {"x is not odd", "(x is-not odd)"},
        {"x.y is divisibleby(3)", "(x.y is divisibleby 3)"},
        {"x is containing([1, 2])", "(x is containing [1, 2])"},
        {"x is containing([1, 2] | length)", "(x is containing ([1, 2] | length()))"},
        {"x is t(a, b or c)", "(x is t a (b Or c))"},
        {"x is odd == true", "((x is odd) Eq true)"},
        {"x isodd", "(x is odd)"},
        {"x is nothing", "(x is-not hing)"},
    });
}

// Neighbouring string literals are joined and empty ones dropped. If only literals were given, the
// result is a plain string; a single remaining path stays a concatenation. In the eighth case "!"
// and "?" merge, but "-" stays apart because b[0] lies between them. The last case accepts true_x
// as an operand, although it is a syntax error when it stands alone.
TEST(TreeExpr, ConcatenationMerging) {
    check({
        {R"("x" ~ y | f)", R"((concat("x", y) | f()))"},
        {R"("a" ~ "b")", R"("ab")"},
        {R"("a" ~ "b" ~ x ~ "c")", R"(concat("ab", x, "c"))"},
        {R"("" ~ x)", "concat(x)"},
        {R"(x ~ "")", "concat(x)"},
        {R"("" ~ "")", R"("")"},
        {"1 ~ 2.5 ~ f(a=1)", "concat(1, 2.5, f(a=1))"},
        {R"(a ~ "-" ~ b[0] ~ "!" ~ "?")", R"(concat(a, "-", b[0], "!?"))"},
        {R"("a" ~ b == c)", R"((concat("a", b) Eq c))"},
        {R"(true_x ~ "a")", R"(concat(true_x, "a"))"},
    });
}

// "not" covers a whole comparison or membership test but stops before "and". "not in" sets a flag
// on the membership node itself, separate from the outer negation, so "not a not in b" carries
// both. The right side of "in" includes its concatenation and filters.
TEST(TreeExpr, NegationMembershipArrays) {
    check({
        {"x", "x"},
        {"not a == b", "not (a Eq b)"},
        {"not a and b", "(not a And b)"},
        {"not a in b", "not (a in b)"},
        {"a not in b", "(a not-in b)"},
        {"not a not in b", "not (a not-in b)"},
        {"x in items", "(x in items)"},
        {"x in [1, 2] | reverse", "(x in ([1, 2] | reverse()))"},
        {R"(x in "a" ~ y)", R"((x in concat("a", y)))"},
        {R"(x in "abc" | upper)", R"((x in ("abc" | upper())))"},
        {"a | lower in b", "((a | lower()) in b)"},
        {R"("a" in b.c)", R"(("a" in b.c))"},
        {"[]", "[]"},
        {"[1, 2,]", "[1, 2]"},
        {"[not a, b in c, d | f]", "[not a, (b in c), (d | f())]"},
        {R"([not a, b in c, "s" ~ t, x | f, 1 + 2])", R"([not a, (b in c), concat("s", t), (x | f()), (1 Add 2)])"},
        {"[1, 2] | length", "([1, 2] | length())"},
    });
}

TEST(TreeExpr, DebugTexts) {
    // A failed parse is turned into text as well, so it shows up as a mismatch in the comparison
    // instead of dereferencing a result that holds no value.
    auto debug_of = [](const std::string& src) {
        auto e = temra::parser::parse_expression(src);
        return e ? temra::ast::debug_text(*e) : "error: " + e.error().display();
    };
    EXPECT_EQ(debug_of("x"), R"(Expr { val: Ident("x"), negated: false, filters: [] })");
    EXPECT_EQ(debug_of("3.0"), "Expr { val: Float(3.0), negated: false, filters: [] }");
    EXPECT_EQ(debug_of("10000000000000000.0"), "Expr { val: Float(1e16), negated: false, filters: [] }");
    EXPECT_EQ(debug_of("0.000015"), "Expr { val: Float(1.5e-5), negated: false, filters: [] }");
    EXPECT_EQ(debug_of("[1] | f(2)"),
              R"(Expr { val: Array([Expr { val: Int(1), negated: false, filters: [] }]), negated: false, filters: [FunctionCall { name: "f", args: {"__": Expr { val: Int(2), negated: false, filters: [] }} }] })");
    EXPECT_EQ(debug_of("not a"), R"(Expr { val: Ident("a"), negated: true, filters: [] })");
}

TEST(TreeExpr, OutOfBoundsLiterals) {
    // Four hundred nines lie far above the largest double, about 1.8e308, so the conversion
    // overflows. Unlike a value too small to represent, this is reported.
    std::string huge(400, '9');
    // The first bad literal in source order is the one reported, also when it sits inside a filter
    // argument to the left of another. The other cases place the literal in concatenations,
    // arrays, tests and macro calls, where the error has to be passed up through each enclosing
    // expression.
    check({
        {"9223372036854775808", "error: Integer out of bounds: `9223372036854775808`"},
        {"-9223372036854775809", "error: Integer out of bounds: `-9223372036854775809`"},
        {R"("a" ~ 99999999999999999999)", "error: Integer out of bounds: `99999999999999999999`"},
        {"11111111111111111111 + 22222222222222222222", "error: Integer out of bounds: `11111111111111111111`"},
        {"a | f(x=11111111111111111111) + 22222222222222222222", "error: Integer out of bounds: `11111111111111111111`"},
        {"[f(a=[1, 2] | g(x=99999999999999999999))]", "error: Integer out of bounds: `99999999999999999999`"},
        {"x is t(1, 99999999999999999999)", "error: Integer out of bounds: `99999999999999999999`"},
        {"ns::m(k=99999999999999999999)", "error: Integer out of bounds: `99999999999999999999`"},
        {"a in [99999999999999999999]", "error: Integer out of bounds: `99999999999999999999`"},
    });
    EXPECT_EQ(expr_of(huge + ".5"), "error: Float out of bounds: `" + huge + ".5`");
    EXPECT_EQ(expr_of("-" + huge + ".0"), "error: Float out of bounds: `-" + huge + ".0`");
    EXPECT_EQ(expr_of("\"a\" ~ " + huge + ".0"), "error: Float out of bounds: `" + huge + ".0`");
}

TEST(TreeExpr, OperatorRunsAreBounded) {
    // A run of operators becomes a tree as deep as the run is long; overlong runs fail
    // instead of exhausting the stack when the tree is copied, dropped or printed.
    auto run = [](const char* op, int operators) {
        std::string s = "a";
        // The count is of operators, so the text holds one more operand than that; two operators
        // give "a + a + a".
        for (int i = 0; i < operators; ++i) s += std::string(op) + "a";
        return s;
    };
    for (const char* op : {" + ", " * ", " and ", " or "}) {
        EXPECT_FALSE(expr_of(run(op, 1000)).starts_with("error:")) << op;
        EXPECT_EQ(expr_of(run(op, 1001)), "error: Expression too long: more than 1000 operators in a row") << op;
    }
    // Filters between the operands do not start a new run, so the 1001 additions still count
    // together.
    EXPECT_EQ(expr_of(run(" | f + ", 1001)), "error: Expression too long: more than 1000 operators in a row");
}

TEST(TreeExpr, NestedOperatorsAreBounded) {
    // Runs inside the operands of other runs (through parentheses, call, filter and test
    // arguments, arrays) make a tree as deep as their operators add up to; more than the
    // run bound along one path fails before any of it is built. Twenty nested groups of
    // 999 operators each used to end in a stack overflow.
    auto run = [](int operators) {
        std::string s = "a";
        for (int i = 0; i < operators; ++i) s += " + a";
        return s;
    };
    // Unlike run, this has no leading operand and is meant to follow one. The text placed before
    // it becomes the leftmost operand, under all the operators added here. A filter in the
    // repeated piece checks that filtered operands count the same.
    auto tail = [](int operators, const char* operand = " + a") {
        std::string s;
        for (int i = 0; i < operators; ++i) s += operand;
        return s;
    };
    const std::string too_deep = "error: Expression too deep: more than 1000 operators nested in one another";
    struct NestCase {
        std::string source;
        bool accepted;
    };
    // The bound adds an operand's operators to the full length of the run that holds it: 500 + 500
    // passes and 500 + 501 fails. The position in the run makes no difference, so a group at the
    // right end of 501 operators fails as well. A comparison counts as one: 500 + 1 + 500 is 1001.
    // The calls, filters and arrays around the operators add nothing.
    const std::vector<NestCase> cases = {
        {"(" + run(500) + ")" + tail(500), true},
        {"(" + run(500) + ")" + tail(501), false},
        {"a" + tail(500) + " + (" + run(500) + ")", false},
        {"f(x=" + run(600) + ")" + tail(400), true},
        {"f(x=" + run(600) + ")" + tail(401), false},
        {"a | f(x=" + run(700) + ")" + tail(300, " + a | g"), true},
        {"a | f(x=" + run(700) + ")" + tail(301, " + a | g"), false},
        {"x is t(" + run(700) + ")" + tail(301), false},
        {"x is t([" + run(700) + "] | length)" + tail(301), false},
        {"(" + run(500) + ") == b" + tail(500, " and b"), false},
        // Operands side by side do not add up: only one path counts.
        {"[" + run(700) + ", " + run(700) + "]", true},
        {"a in [" + run(700) + "] or b" + tail(300), true},
        {"a" + tail(300) + " | f(x=" + run(800) + ")", true},
    };
    for (const auto& c : cases) {
        const std::string got = expr_of(c.source);
        // A rejected case must give exactly the nesting message, since a syntax error in a
        // mistyped case would otherwise pass for the expected failure. Sources are cut to 40
        // characters to keep the output readable.
        if (c.accepted) EXPECT_FALSE(got.starts_with("error:")) << c.source.substr(0, 40);
        else EXPECT_EQ(got, too_deep) << c.source.substr(0, 40);
    }

    std::string nested = "a";
    // Each level wraps the expression so far and adds 999 operators, so every run is within its
    // own bound while the innermost operand lies under 20 * 999 = 19980 operators.
    for (int level = 0; level < 20; ++level) nested = "(" + nested + tail(999) + ")";
    EXPECT_EQ(expr_of(nested), too_deep);
    // A single overlong run keeps its own message, also inside a deep expression.
    EXPECT_EQ(expr_of("f(x=" + run(500) + ", y=" + run(1001) + ")"),
              "error: Expression too long: more than 1000 operators in a row");

    // Every tag that holds an expression is bounded.
    const std::string deep = "(" + run(600) + ")" + tail(401);
    for (const std::string& tpl : {"{% set x = " + deep + " %}", "{% set_global x = " + deep + " %}",
                                   "{% if a %}{% elif " + deep + " %}{% endif %}",
                                   "{% for x in " + deep + " %}{% endfor %}",
                                   "{% filter f(x=" + deep + ") %}{% endfilter %}",
                                   "{% block b %}{{ " + deep + " }}{% endblock %}"}) {
        // These templates go through the full parser, whose errors have no "error: " prefix, so it
        // is added for the comparison. The block case places the expression inside a nested body,
        // so the error has to come out of that body too.
        auto nodes = temra::parser::parse(tpl);
        ASSERT_FALSE(nodes) << tpl.substr(0, 30);
        EXPECT_EQ("error: " + nodes.error().display(), too_deep) << tpl.substr(0, 30);
    }
    // The first seven characters are the "error: " prefix, which the parser's own message does not
    // have.
    EXPECT_EQ(temra::parser::parse_expression(deep).error().display(), too_deep.substr(7));
}

TEST(TreeExpr, SyntaxErrorsBecomeMsgReports) {
    // These are limits of the grammar: comparisons do not chain, a positional argument cannot
    // follow a named one, a minus needs a number, parentheses do not take "and", arrays do not
    // nest, and a call cannot stand to the right of "in".
    for (const char* src : {"a < b < c", "f(a=1, 2)", "-x", "(a and b)", "[[1]]", "x in f()", "true_x"}) {
        auto nodes = temra::parser::parse(std::string("{{ ") + src + " }}");
        ASSERT_FALSE(nodes) << src;
        EXPECT_TRUE(nodes.error().is<temra::error_kind::Msg>());
        EXPECT_TRUE(nodes.error().display().starts_with(" --> 1:")) << nodes.error().display();
        EXPECT_FALSE(nodes.error().source());
    }
}

}  // namespace
