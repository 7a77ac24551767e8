// Syntax-tree values: debug texts, the two renderer queries and deep copies.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "template-engine/src/debug_text.hpp"
#include "template-engine/src/tree/ast.hpp"

namespace {

using namespace temra::ast;

Expr lit(int64_t v) { return Expr(ExprVal::integer(v)); }
Expr path(std::string p) { return Expr(ExprVal::ident(std::move(p))); }
// An empty map stands for a call without arguments, so the same helper builds bare filters such as
// upper and calls that carry arguments.
FunctionCall call(std::string name, ArgMap args = {}) { return FunctionCall{std::move(name), std::move(args)}; }

// The texts are compared in full, so field order, spacing and the printed empty filter list are
// part of the contract. The second example also uses the longer Expr constructor, which takes the
// negation flag and the filters.
TEST(TreeDebugText, WorkedExamples) {
    ExprVal sum = ExprVal::math(MathExpr{lit(1), lit(2), MathOp::Add});
    EXPECT_EQ(debug_text(sum),
              "Math(MathExpr { lhs: Expr { val: Int(1), negated: false, filters: [] }, rhs: Expr { val: Int(2), "
              "negated: false, filters: [] }, operator: Add })");
    Expr filtered(ExprVal::ident("a.b"), false, {call("upper")});
    EXPECT_EQ(debug_text(filtered),
              "Expr { val: Ident(\"a.b\"), negated: false, filters: [FunctionCall { name: \"upper\", args: {} }] }");
}

TEST(TreeDebugText, EveryKind) {
    struct Case {
        ExprVal val;
        const char* text;
    };
    // The key "__" is the one the tree builder gives a positional argument, so this map looks like
    // a call m(1, b=true). The macro call case expects "__" to be printed before "b".
    ArgMap args;
    args.emplace("__", lit(1));
    args.emplace("b", Expr(ExprVal::boolean(true)));
    Case cases[] = {
        {ExprVal::string("a\nb\t\"q\"\\ it's"), R"(String("a\nb\t\"q\"\\ it's"))"},
        {ExprVal::string(std::string("\0x\r", 3)), R"(String("\0x\r"))"},
        {ExprVal::string("e\xcc\x81|\xe2\x80\x8b|\xc2\xa0|\x01|\xc3\xa9"), R"(String("e\u{301}|\u{200b}|\u{a0}|\u{1}|é"))"},
        {ExprVal::integer(-42), "Int(-42)"},
        {ExprVal::floating(3.0), "Float(3.0)"},
        {ExprVal::boolean(false), "Bool(false)"},
        {ExprVal::logic(LogicExpr{path("a"), path("b"), LogicOp::NotEq}),
         R"(Logic(LogicExpr { lhs: Expr { val: Ident("a"), negated: false, filters: [] }, rhs: Expr { val: Ident("b"), negated: false, filters: [] }, operator: NotEq }))"},
        {ExprVal::test(temra::ast::Test{"x", true, "divisibleby", {lit(3)}}),
         R"(Test(Test { ident: "x", negated: true, name: "divisibleby", args: [Expr { val: Int(3), negated: false, filters: [] }] }))"},
        {ExprVal::macro_call(MacroCall{"ns", "m", args}),
         R"(MacroCall(MacroCall { namespace: "ns", name: "m", args: {"__": Expr { val: Int(1), negated: false, filters: [] }, "b": Expr { val: Bool(true), negated: false, filters: [] }} }))"},
        {ExprVal::function_call(call("f")), R"(FunctionCall(FunctionCall { name: "f", args: {} }))"},
        {ExprVal::array({}), "Array([])"},
        {ExprVal::array({lit(1), lit(2)}),
         "Array([Expr { val: Int(1), negated: false, filters: [] }, Expr { val: Int(2), negated: false, filters: [] }])"},
        {ExprVal::string_concat(StringConcat{{ExprVal::string("a"), ExprVal::ident("b")}}),
         R"(StringConcat(StringConcat { values: [String("a"), Ident("b")] }))"},
        {ExprVal::in(In{path("a"), path("b"), true}),
         R"(In(In { lhs: Expr { val: Ident("a"), negated: false, filters: [] }, rhs: Expr { val: Ident("b"), negated: false, filters: [] }, negated: true }))"},
    };
    for (const auto& c : cases) EXPECT_EQ(debug_text(c.val), c.text);
}

TEST(TreeDebugText, FloatForms) {
    struct Case {
        double value;
        const char* text;
    };
    // The values sit on both sides of the switch to exponent form: 9999999999999998.0 is written
    // out but 1e16 is not, and 0.0001 is written out but 1.5e-5 is not. Whole numbers without an
    // exponent keep ".0", which tells them from integers. Negative zero keeps its sign, which a
    // numeric comparison could not show.
    Case cases[] = {
        {1.0, "1.0"},       {0.25, "0.25"},      {12.5, "12.5"},    {-2.5, "-2.5"},
        {0.0, "0.0"},       {-0.0, "-0.0"},      {1e16, "1e16"},    {1.5e-5, "1.5e-5"},
        {1e-4, "0.0001"},   {9999999999999998.0, "9999999999999998.0"},
        {1.7976931348623157e308, "1.7976931348623157e308"},          {0.1 + 0.2, "0.30000000000000004"},
        {-1.25e20, "-1.25e20"}, {5e-324, "5e-324"},
    };
    for (const auto& c : cases) EXPECT_EQ(temra::debug::float_text(c.value), c.text) << c.text;
}

// Only the first filter counts, and its name must match exactly. With upper before default the
// answer is false, as it is for other letter case, a longer name or an empty filter list.
TEST(TreeQueries, HasDefaultFilter) {
    auto with = [](std::vector<std::string> names) {
        std::vector<FunctionCall> filters;
        for (auto& n : names) filters.push_back(call(n));
        return Expr(ExprVal::ident("x"), false, filters).has_default_filter();
    };
    EXPECT_TRUE(with({"default", "upper"}));
    EXPECT_FALSE(with({"upper", "default"}));
    EXPECT_FALSE(with({"Default"}));
    EXPECT_FALSE(with({"defaults"}));
    EXPECT_FALSE(with({}));
}

TEST(TreeQueries, ToTemplateString) {
    // Strings and identifiers are written back, and the integer and the call here both become
    // "unknown". Quotes inside a string are not escaped, so it's comes out as 'it's' and the
    // result is not always a template that parses again.
    StringConcat c{{ExprVal::string("a"), ExprVal::ident("b.c"), ExprVal::integer(1),
                    ExprVal::function_call(call("f")), ExprVal::string("it's")}};
    EXPECT_EQ(c.to_template_string(), "'a' ~ b.c ~ unknown ~ unknown ~ 'it's'");
    EXPECT_EQ(StringConcat{}.to_template_string(), "");
}

// The change is made inside the argument map of a filter, because a copy that shared nested
// expressions would still compare equal at first and differ from a true copy only once one side is
// edited.
TEST(TreeCopies, ExpressionCopyIsIndependent) {
    ArgMap args;
    args.emplace("length", lit(2));
    Expr source(ExprVal::ident("x"), true, {call("truncate", args)});
    Expr copy = source.clone();
    EXPECT_EQ(copy, source);
    copy.filters[0].args.at("length").val = ExprVal::integer(9);
    EXPECT_EQ(source.filters[0].args.at("length").val.as_int(), 2);
    EXPECT_TRUE(source.negated);
}

TEST(TreeCopies, DeepLeftNestingSurvivesReleaseOfSource) {
    auto source = std::make_unique<Expr>(lit(0));
    // Each round moves the whole tree so far into the left operand of a new node, giving (((0 - 1)
    // - 2) ... - 200). The copy therefore has to follow 200 levels down the left side.
    for (int i = 1; i <= 200; ++i) *source = Expr(ExprVal::math(MathExpr{std::move(*source), lit(i), MathOp::Sub}));
    Expr copy = source->clone();
    // The text is taken while the source is alive. Once the source is released, printing the copy
    // has to give the same text, which it could not do reliably if any operand still pointed into
    // the source.
    std::string before = debug_text(*source);
    EXPECT_EQ(copy, *source);
    source.reset();
    EXPECT_EQ(debug_text(copy), before);
}

TEST(TreeCopies, EmptyPartsAndNaN) {
    double nan = std::numeric_limits<double>::quiet_NaN();
    ExprVal f = ExprVal::floating(nan);
    ExprVal c = f.clone();
    // NaN is unequal to itself, so comparing the floats or the trees would fail even for an exact
    // copy. Comparing the bits also checks that the sign and payload survive.
    EXPECT_EQ(std::bit_cast<uint64_t>(c.as_float()), std::bit_cast<uint64_t>(nan));
    EXPECT_TRUE(ExprVal::array({}).clone().as_array().empty());
    EXPECT_TRUE(ExprVal::string_concat({}).clone().as_string_concat().values.empty());
    EXPECT_TRUE(ExprVal::function_call(call("f")).clone().as_function_call().args.empty());
}

TEST(TreeCopies, NodeListCopyIsIndependent) {
    Block inner{"inner", {nodes::Text{"x"}}};
    Block outer{"outer", {nodes::Block{{}, inner, {}}}};
    MacroDefinition def{"m", {}, {nodes::VariableTag{{}, path("a")}}};
    def.args.emplace("a", lit(1));
    // A parameter without a default is stored as an empty optional, so the copy has to keep both
    // this form and the one with an expression.
    def.args.emplace("b", std::nullopt);
    NodeList source = {nodes::Block{{}, outer, {}}, nodes::MacroDefinition{{}, def, {}}};
    NodeList copy = Node::clone(source);
    // This must hold before going on, because the steps below index into the copy and would read
    // past its end if it were shorter.
    ASSERT_EQ(copy, source);

    // The copy is edited at three depths: text inside a block within a block, a macro parameter's
    // default, and the list itself. The source is then checked at the first two, where a shallow
    // copy would show the change. The reference is last used before pop_back shortens the list.
    auto& copied_outer = copy[0].as<nodes::Block>().block;
    copied_outer.body[0].as<nodes::Block>().block.body[0].as<nodes::Text>().text = "changed";
    copy[1].as<nodes::MacroDefinition>().def.args.at("a")->val = ExprVal::integer(5);
    copy.pop_back();

    const auto& src_inner = source[0].as<nodes::Block>().block.body[0].as<nodes::Block>().block;
    EXPECT_EQ(src_inner.body[0].as<nodes::Text>().text, "x");
    EXPECT_EQ(source[1].as<nodes::MacroDefinition>().def.args.at("a")->val.as_int(), 1);

    // Lists of name and block pairs have their own clone overload, and clearing the copied body
    // must leave the block in the original pair with its one node.
    std::vector<std::pair<std::string, Block>> chain = {{"a.html", outer}};
    auto chain_copy = clone(chain);
    chain_copy[0].second.body.clear();
    EXPECT_EQ(chain[0].second.body.size(), 1u);
}

}  // namespace
