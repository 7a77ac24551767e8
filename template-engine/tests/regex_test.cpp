/*
 * Exercises the regex wrapper from compiling a pattern to replacing, capturing and plain matching,
 * mostly with tables of pattern, subject and expected outcome. Compiling and matching hand back a
 * result holding either a value or an error with a message, so the tests check which one they got
 * before they read it. Patterns known to compile go through Regex::must, which gives the Regex
 * directly. Later tests cover the failure side: compile errors, match limits, very long subjects,
 * broken UTF-8 and use from several threads.
 */
#include "template-engine/src/regex/regex.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using temra::regex::Captures;
using temra::regex::Regex;

namespace {

// A failed compile or match is recorded here and then returned as a marker text, so the caller's
// comparison fails as well and the remaining table rows still run.
std::string replace(std::string_view pattern, std::string_view subject, std::string_view with) {
    auto re = Regex::compile(pattern);
    EXPECT_TRUE(re) << pattern << ": " << (re ? "" : re.error().message);
    if (!re) return "<compile error>";
    auto out = re->replace_all(subject, with);
    EXPECT_TRUE(out) << pattern;
    return out ? *out : "<match error>";
}

// The third row shows why the order of alternatives is not the whole story: "." does not match a
// line feed, so the comment alternative fails on a comment that spans lines. The tag alternative
// then takes "<!-- a >" up to the first ">", which leaves " b\n -->".
TEST(Regex, ReplaceAllTable) {
    struct Case { const char* pattern; const char* subject; const char* with; const char* out; };
    const Case cases[] = {
        // The tag stripper: lazy comments first, then anything from "<" to the next ">".
        {"(<!--.*?-->|<[^>]*>)", "a < b and c > d", "", "a  d"},
        {"(<!--.*?-->|<[^>]*>)", "x<!-- a > b-->y", "", "xy"},
        {"(<!--.*?-->|<[^>]*>)", "<!-- a > b\n -->", "", " b\n -->"},
        {"(<!--.*?-->|<[^>]*>)", "<p>hi<br/></p>", "", "hi"},
        {">\\s+<", "<p>\n  <b>", "><", "<p><b>"},
        {">\\s+<", "a  <b>", "><", "a  <b>"},
        {">\\s+<", "<a>\u00A0\u3000<b>", "><", "<a><b>"},
        {">\\s+<", "<a>\u200B<b>", "><", "<a>\u200B<b>"},   // zero-width space is not White_Space
        {">\\s+<", "<a>\u0085<b>", "><", "<a><b>"},         // NEL is
        // Empty matches: not reported where the previous match ended.
        {"a*", "baaa", "-", "-b-"},
        {"", "ab", "-", "-a-b-"},
        {"", "é", "-", "-é-"},
        {"x*", "", "-", "-"},
        // Dialect: "." keeps CR, "$" is the end of text, (?m) lines, (?s) dot-all, (?u) dropped.
        {"a.b", "a\rb a\nb", "X", "X a\nb"},
        {"a$", "a\n", "X", "a\n"},
        {"(?m)a$", "a\na", "X", "X\nX"},
        {"(?su)~(?P<cont>.+?)~", "~a\nb~", "S", "S"},
        {"(?msu)==(?P<cont>.+?)==", "x ==hi== y", "M", "x M y"},
        {"(?u)\\w+", "héllo wörld", "W", "W W"},
        {"[\\w-]+", "a-b c", "W", "W W"},
        {"[^\\s]+", "a\u3000b", "W", "W\u3000W"},
        {"\\W+", "a, b", "_", "a_b"},
        {"\\bé", "été é", "E", "Eté E"},
        {"\\Bt", "été t", "T", "éTé t"},
        {"(?iu:AB)c", "abc abC", "X", "X abC"},
        {"(?u)(?i)x", "X", "y", "y"},
        {"[]a]+", "a]b", "X", "Xb"},
        {"[[:digit:]\\s]+", "a1 2b", "_", "a_b"},
        {"\\{\\{\\s*__T_(?P<t>.+?)__\\s*\\}\\}", "{{ __T_hello__ }} {{__T_x__}}", "T", "T T"},
        {"<img(?P<other> .*)src=(\"|')@/(?P<src>[^'\"]+?\\.(png|jpeg|jpg|gif|svg))(\"|')", "<img alt=\"a\" src=\"@/a/b.png\">", "I", "I>"},
        {"^(\\d+x\\d+|\\d+x|x\\d+)$", "300x", "ok", "ok"},
    };
    for (const auto& c : cases) EXPECT_EQ(replace(c.pattern, c.subject, c.with), c.out) << c.pattern << " on " << c.subject;
}

TEST(Regex, WordsWithNamedGroups) {
    // Both groups take part in every match. The second may be empty but is still set, which is why
    // the callback can dereference it unchecked.
    Regex re = Regex::must("\\b(?P<first>\\w)(?P<rest>\\w*)\\b");
    auto title = [&](std::string_view s) {
        auto out = re.replace_all(s, [](const Captures& c, std::string& o) {
            std::string first(*c.name("first")), rest(*c.name("rest"));
            // The cast matters because toupper is undefined for negative values other than EOF,
            // and a byte of a non-ASCII letter can be negative as a plain char.
            for (auto& ch : first) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            o += first + "[" + rest + "]";
        });
        return out ? *out : std::string("<error>");
    };
    EXPECT_EQ(title("don't stop"), "D[on]'T[] S[top]");
    EXPECT_EQ(title("hello_world"), "H[ello_world]");
    EXPECT_EQ(title("e\u0301x-1"), "E[\u0301x]-1[]");  // a combining mark is a word character
    // Group 0 is the whole match, so the two named groups have indexes 1 and 2 and the count is 3.
    EXPECT_EQ(re.group_index("rest"), 2u);
    EXPECT_EQ(re.group_index("nope"), std::nullopt);
    EXPECT_EQ(re.group_count(), 3u);
}

TEST(Regex, CapturesAndFind) {
    Regex re = Regex::must("(?P<y>\\d{4})-(?P<m>\\d\\d)(x)?");
    auto c = re.captures("on 2024-05 and 1999-12");
    // Two layers are checked: the outer result tells whether matching worked, the inner optional
    // whether anything matched.
    ASSERT_TRUE(c && *c);
    EXPECT_EQ((*c)->whole(), "2024-05");
    EXPECT_EQ((*c)->name("y"), "2024");
    EXPECT_EQ((*c)->get(2), "05");
    // Group 3 exists but took no part in the match, and group 9 does not exist; both read as
    // nullopt.
    EXPECT_EQ((*c)->get(3), std::nullopt);
    EXPECT_EQ((*c)->get(9), std::nullopt);
    EXPECT_EQ((*c)->start(), 3u);
    // The first match covers bytes 3 to 10, so searching on from its end finds 1999-12.
    auto second = re.captures("on 2024-05 and 1999-12", (*c)->end());
    ASSERT_TRUE(second && *second);
    EXPECT_EQ((*second)->name("m"), "12");
    auto all = re.captures_all("2024-05 1999-12 none");
    ASSERT_TRUE(all);
    EXPECT_EQ(all->size(), 2u);
    EXPECT_EQ(re.is_match("no dates"), false);
    // A start offset beyond the subject's end is a successful search without a match, not an
    // error.
    EXPECT_EQ(re.captures("x", 5).value(), std::nullopt);
}

TEST(Regex, CompileErrorsAreResults) {
    struct Case { const char* pattern; const char* message; };
    // Offsets count from 0: the first two point just past the end of the pattern, the third at the
    // closing brace of "a{2,1}".
    const Case cases[] = {
        {"(a", "missing closing parenthesis at offset 2"},
        {"\\w(", "missing closing parenthesis at offset 3"},  // offset in the pattern as written
        {"a{2,1}", "numbers out of order in {} quantifier at offset 5"},
    };
    for (const auto& c : cases) {
        auto re = Regex::compile(c.pattern);
        ASSERT_FALSE(re) << c.pattern;
        EXPECT_EQ(re.error().message, c.message) << c.pattern;
    }
}

TEST(Regex, LimitsStopRunawayMatches) {
    Regex re = Regex::must("(a+)+$");
    // The trailing b makes "$" fail after each way of splitting the 40 letters into groups, so the
    // work grows exponentially. ASSERT_FALSE here asks for an error result, not for the answer
    // false.
    auto r = re.is_match(std::string(40, 'a') + "b");
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().message.find("limit"), std::string::npos) << r.error().message;
}

TEST(Regex, RepeatedGroupsMatchLongTexts) {
    // Linear patterns whose repeated group needs more JIT stack than a small default.
    struct Case { const char* pattern; std::string subject; bool matches; };
    const Case cases[] = {
        {"^(a|b)*$", std::string(50'000, 'a'), true},
        {"^(a|b)*$", std::string(150'000, 'b'), true},
        {"^(a|b)*$", std::string(50'000, 'a') + "c", false},
        {"^((a)|(b))*$", std::string(50'000, 'a'), true},
    };
    for (const auto& c : cases) {
        auto r = Regex::must(c.pattern).is_match(c.subject);
        // The streamed error text is evaluated only when the assertion fails, so r.error() is not
        // touched on a good result.
        ASSERT_TRUE(r) << c.pattern << " on " << c.subject.size() << ": " << r.error().message;
        EXPECT_EQ(*r, c.matches) << c.pattern << " on " << c.subject.size();
    }
    // Past the largest stack the answer is an error result, never a crash.
    auto huge = Regex::must("^(a|b)*$").is_match(std::string(2'000'000, 'a'));
    ASSERT_FALSE(huge);
    EXPECT_NE(huge.error().message.find("limit"), std::string::npos) << huge.error().message;
}

TEST(Regex, InvalidUtf8SubjectMatchesWithoutError) {
    Regex re = Regex::must("b+");
    // The literal is split because "bb" would otherwise be read as more hex digits of the escape.
    // Both invalid bytes must come through unchanged around the replacement.
    auto out = re.replace_all("a\xFF" "bb\xC3", "X");
    ASSERT_TRUE(out);
    EXPECT_EQ(*out, "a\xFFX\xC3");
}

TEST(Regex, SharedAcrossThreads) {
    const Regex re = Regex::must("(<!--.*?-->|<[^>]*>)");
    std::atomic<int> bad{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, copy = re] {
            for (int i = 0; i < 2000; ++i) {
                // Odd rounds use the thread's own copy and even rounds the one shared object, so
                // both ways of sharing run side by side.
                auto out = (i % 2 ? copy : re).replace_all("<b>x</b><!-- c -->y", "");
                if (!out || *out != "xy") ++bad;
            }
        });
    // Joining first makes the final count complete and keeps re and bad alive while the threads
    // refer to them.
    for (auto& th : threads) th.join();
    EXPECT_EQ(bad.load(), 0);
}

}  // namespace
