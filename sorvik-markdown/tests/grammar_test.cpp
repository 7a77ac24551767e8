// The two grammars: attribute lists (with the attributes they give) and macro calls.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "sorvik-markdown/src/attrs/attr_parser.hpp"
#include "sorvik-markdown/src/macros/include_args.hpp"
#include "sorvik-markdown/src/macros/macro_parser.hpp"

using sorvik_markdown::MdAttrParser;
using sorvik_markdown::parse_attrs;
using namespace sorvik_markdown::macros;

namespace {

using Attrs = std::map<std::string, std::string>;

// The tests are tables of inputs with the result each must give. For attribute lists this helper
// joins the two steps: the grammar matches the text, then parse_attrs turns the tree into a map.
// An empty optional therefore means the grammar refused the text, while an empty map, as for
// "disabled", means it parsed but set nothing. The macro tests check the call grammar and the
// argument structs apart: the latter start from JSON built by hand, so a failure there does not
// come from parsing a call.
std::optional<Attrs> attrs_of(std::string_view body) {
    auto tree = MdAttrParser::parse_attrs_rule(body);
    if (!tree) return std::nullopt;
    return parse_attrs(*tree);
}

// Dotted classes are joined in written order with repeats kept, and "#" tags gather in data-tags.
// A dot ends a tag but a second "#" does not, so "#a.b" gives a tag and a class while "#a#b" is
// one tag. Shorthands such as "pa" or "tc" go into one style value, with the properties sorted by
// name whatever order they were written in.
TEST(AttrList, ParsesOrRejects) {
    // When two items set the same thing the later one wins: "id=a id=b" gives b, and "inline
    // block" leaves display:block. A dotted class likewise replaces a class= value before it. The
    // form matters too: bare "ul" is a style shorthand, but "ul=1" is an ordinary attribute.
    const std::pair<const char*, std::optional<Attrs>> cases[] = {
        {".note", Attrs{{"class", "note"}}},
        {".a .b .a", Attrs{{"class", "a b a"}}},
        {".a.b", Attrs{{"class", "a b"}}},
        {"#news #old", Attrs{{"data-tags", "news old"}}},
        {"##x", Attrs{{"data-tags", "x"}}},
        {"#a.b", Attrs{{"data-tags", "a"}, {"class", "b"}}},
        {"#a#b", Attrs{{"data-tags", "a#b"}}},
        {"#tag\xEF\xBC\x8Cmore", std::nullopt},  // a fullwidth comma ends the tag, nothing takes it
        {"x=1", std::nullopt},                    // one-letter names are not identifiers
        {"ab=1", Attrs{{"ab", "1"}}},
        {"ab=", Attrs{{"ab", ""}}},
        {"ab=,cd=2", Attrs{{"ab", ""}, {"cd", "2"}}},
        {"title=\"a b\"", Attrs{{"title", "a b"}}},
        {"title='a b'", std::nullopt},
        {"aa=1 , bb=2", Attrs{{"aa", "1"}, {"bb", "2"}}},
        {"aa=1, bb=2 ,cc=3", std::nullopt},  // a blank before a comma only after the first item
        {"aa=1 bb=2,cc=3", Attrs{{"aa", "1"}, {"bb", "2"}, {"cc", "3"}}},
        {" ", std::nullopt},
        {"", std::nullopt},
        {" .a ", Attrs{{"class", "a"}}},
        {"color=red pa=4px", Attrs{{"style", "color:red; padding:4px;"}}},
        {"px=1em", Attrs{{"style", "padding-left:1em; padding-right:1em;"}}},
        {"py=1 wh=2 corner=3 bgcolor=red",
         Attrs{{"style", "background-color:red; border-radius:3; height:2; padding-bottom:1; padding-top:1; width:2;"}}},
        {"font=\"Open Sans\"", Attrs{{"style", "font-family:&quot;Open Sans&quot;;"}}},
        {"font=Open Sans", Attrs{{"style", "font-family:Open;"}}},
        {"data-x=1", Attrs{{"data-x", "1"}}},
        {"ul", Attrs{{"style", "text-decoration:underline; text-underline-offset:4px;"}}},
        {"ul=1", Attrs{{"ul", "1"}}},
        {"disabled", Attrs{}},
        {"inline=5", Attrs{{"style", "display:inline;"}}},
        {"inline block tc", Attrs{{"style", "display:block; text-align:center;"}}},
        {"class=x .y", Attrs{{"class", "y"}}},
        {"class=x", Attrs{{"class", "x"}}},
        {"id=a id=b", Attrs{{"id", "b"}}},
        {"ab=a\"b", Attrs{{"ab", "a\"b"}}},
        {"ab=\"x", Attrs{{"ab", "x"}}},  // an unclosed quote: a compact value, its quote dropped
        {"ab=x\"\"", Attrs{{"ab", "x"}}},
        {"ab=\"\"x", std::nullopt},  // the empty quoted string matches first
        {".a,#t", Attrs{{"class", "a"}, {"data-tags", "t"}}},
        {".a }", std::nullopt},
    };
    for (const auto& [body, want] : cases) EXPECT_EQ(attrs_of(body), want) << body;
}

// A section is matched at the start of the input and may leave text after it: "{.red}#hot#rest"
// gives "hot" and does not mind "rest", whereas a leading "x" makes it fail. Empty text between
// the signs and a missing closing "#" fail as well.
TEST(AttrList, InlineSections) {
    const std::pair<const char*, std::optional<std::pair<Attrs, std::string>>> cases[] = {
        {"{.red}#hot#rest", std::pair{Attrs{{"class", "red"}}, std::string("hot")}},
        {"{ id=x, .b }#a b#", std::pair{Attrs{{"class", "b"}, {"id", "x"}}, std::string("a b")}},
        {"{#t}#x#", std::nullopt},  // tags are not admitted in a section
        {"{.red}##", std::nullopt},
        {"{.red}#open", std::nullopt},
        {"x{.red}#a#", std::nullopt},
    };
    for (const auto& [input, want] : cases) {
        auto tree = MdAttrParser::parse_inline_sections(input);
        // Stops the test when only one side has a value, so past the check below both the tree and
        // the expectation can be dereferenced.
        ASSERT_EQ(tree.has_value(), want.has_value()) << input;
        if (!tree) continue;
        // The first child of the tree is the section; its own children are the attribute list at 0
        // and the text between the "#" signs at 1.
        const auto& section = tree->children.at(0);
        EXPECT_EQ(parse_attrs(section.children.at(0)), want->first) << input;
        EXPECT_EQ(section.children.at(1).text, want->second) << input;
    }
}

// Blanks may stand around every part of a call, "::" included, and one trailing comma is allowed.
// A repeated name keeps its last value, so "a=1, a=2" gives 2. Quotes decide the type: 'true' is a
// string, bare true a boolean.
TEST(MacroCall, ParsesOrFails) {
    using J = nlohmann::json;
    // The two long integers are the ends of the signed 64-bit range. The lower one is written as a
    // subtraction because C++ reads 9223372036854775808 before applying the minus, and that does
    // not fit a long long.
    const std::tuple<std::string, const char*, J> cases[] = {
        {"sorvik::include(file='data.csv', as='table')", "sorvik::include", J{{"as", "table"}, {"file", "data.csv"}}},
        {"  ns :: f ( a = 1 )  ", "ns::f", J{{"a", 1}}},
        {"ns::f()", "ns::f", J::object()},
        {"ns::f(a=1,)", "ns::f", J{{"a", 1}}},
        {"ns::my_macro2()", "ns::my_macro2", J::object()},
        {"ns::f(a=1, a=2)", "ns::f", J{{"a", 2}}},
        {"ns::f(n=-0)", "ns::f", J{{"n", 0}}},
        {"ns::f(x=1.0)", "ns::f", J{{"x", 1.0}}},
        {"ns::f(x=-2.50)", "ns::f", J{{"x", -2.5}}},
        {"ns::f(n=9223372036854775807)", "ns::f", J{{"n", 9223372036854775807LL}}},
        {"ns::f(n=-9223372036854775808)", "ns::f", J{{"n", (-9223372036854775807LL - 1)}}},
        {"ns::f(b=true, c=false)", "ns::f", J{{"b", true}, {"c", false}}},
        {"ns::f(b='true')", "ns::f", J{{"b", "true"}}},
        {"ns::f(s=`it's`)", "ns::f", J{{"s", "it's"}}},
        {"ns::f(s='`x')", "ns::f", J{{"s", "x"}}},
        {"ns::f(s='', t=\"a'b\")", "ns::f", J{{"s", ""}, {"t", "a'b"}}},
    };
    for (const auto& [text, fullname, args] : cases) {
        auto call = parse_macro(text);
        ASSERT_TRUE(call) << text << ": " << call.error().to_string();
        EXPECT_EQ(call->fullname(), fullname) << text;
        EXPECT_EQ(call->args, args) << text;
    }
    // A float too large for a double is null, not an error.
    auto huge = parse_macro("ns::f(x=1" + std::string(400, '0') + ".5)");
    // The number is a 1 with 400 zeros, about 1e400, while a double ends near 1.8e308.
    ASSERT_TRUE(huge);
    // The parentheses keep the comma inside the braces from splitting the arguments of EXPECT_EQ.
    EXPECT_EQ(huge->args, J({{"x", nullptr}}));

    // A call needs a namespace, its names take no dash and no leading digit, and the whole text
    // must be used up. Numbers take no plus sign, leading zero or exponent and need digits on both
    // sides of the point. Each of these fails in the grammar, with the same message.
    const char* rejected[] = {"ns::f(,)", "ns::f(a=1 b=2)", "f(a=1)", "my-ns::f()", "ns::2f()",
                              "ns::f(n=007)", "ns::f(n=+1)", "ns::f(x=1.)", "ns::f(x=.5)", "ns::f(x=1e3)",
                              "ns::f(b=True)", "ns::f(as=md)", "ns::f(s=''')", "ns::f(a=1,,)", "x ns::f()",
                              "ns::f() x", "ns::f(a=1", ""};
    for (const char* text : rejected) {
        auto call = parse_macro(text);
        ASSERT_FALSE(call) << text;
        EXPECT_EQ(call.error().message(), "parse input failed") << text;
    }
    // One above the largest signed 64-bit value: the digits fit the grammar and the conversion
    // fails, hence a different message. The same digits with a minus are accepted above, so the
    // sign counts in the range check.
    auto big = parse_macro("ns::f(n=9223372036854775808)");
    ASSERT_FALSE(big);
    EXPECT_EQ(big.error().message(), "invalid number");
}

// Unknown keys such as "title" are ignored and absent ones stay None. The delimiter shows both
// sides of this: the field prints as None, yet its getter answers with a comma.
TEST(MacroArgs, IncludeArgs) {
    using J = nlohmann::json;
    auto ok = IncludeArgs::try_from(J{{"file", "a.csv"}, {"as", "md"}, {"title", "ignored"}, {"table_header", true}});
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->as_format, AsFormat::Markdown);
    EXPECT_EQ(ok->get_csv_delimiter(), ',');
    EXPECT_EQ(ok->debug(),
              "IncludeArgs { file: \"a.csv\", as_format: Markdown, lang: None, header: Some(true), merge_cell: "
              "None, csv_delimiter: None }");

    // A wrong type is reported, not converted, and format names are case-sensitive, so "Table" is
    // refused. The message lists the four full names only; "md" is accepted without being named
    // there.
    const std::pair<J, const char*> failures[] = {
        {J{{"as", "table"}}, "invalid args: missing field `file`"},
        {J{{"file", 1}}, "invalid args: invalid type: integer `1`, expected a string"},
        {J{{"file", "a"}, {"as", "Table"}},
         "invalid args: unknown variant `Table`, expected one of `plain`, `markdown`, `code`, `table`"},
        {J{{"file", "a"}, {"table_header", "yes"}}, "invalid args: invalid type: string \"yes\", expected a boolean"},
        {J{{"file", "a"}, {"code_lang", true}}, "invalid args: invalid type: boolean `true`, expected a string"},
    };
    for (const auto& [args, message] : failures) {
        auto r = IncludeArgs::try_from(args);
        ASSERT_FALSE(r) << args.dump();
        EXPECT_EQ(r.error().to_string(), message);
    }
    // The delimiter is a single byte, the first of the text. A fullwidth comma is EF BC 8C in
    // UTF-8 and so gives EF, and an empty text falls back to the comma.
    const std::pair<const char*, char> delimiters[] = {{";", ';'}, {"", ','}, {"\xEF\xBC\x8C", '\xEF'}};
    for (const auto& [text, byte] : delimiters)
        EXPECT_EQ(IncludeArgs::try_from(J{{"file", "a"}, {"csv_delimiter", text}})->get_csv_delimiter(), byte);
    const std::pair<const char*, AsFormat> formats[] = {
        {"plain", AsFormat::Plain}, {"markdown", AsFormat::Markdown}, {"code", AsFormat::Code}, {"table", AsFormat::Table}};
    for (const auto& [text, format] : formats)
        EXPECT_EQ(IncludeArgs::try_from(J{{"file", "a"}, {"as", text}})->as_format, format);
}

// A missing level and a null one both mean that no level was given, and unknown keys do not
// matter.
TEST(MacroArgs, TocArgs) {
    using J = nlohmann::json;
    EXPECT_EQ(TocArgs::try_from(J::object())->level, std::nullopt);
    EXPECT_EQ(TocArgs::try_from(J{{"level", nullptr}})->level, std::nullopt);
    EXPECT_EQ(TocArgs::try_from(J{{"level", 2}, {"x", "y"}})->level, 2u);
    // Only a non-negative integer is taken: 2.0 is refused although it is whole, and "2" is not
    // converted.
    for (const J& bad : {J(-1), J(2.0), J(true), J("2")}) {
        auto r = TocArgs::try_from(J{{"level", bad}});
        ASSERT_FALSE(r) << bad.dump();
        EXPECT_EQ(r.error().message(), "invalid args");
    }
}

}  // namespace
