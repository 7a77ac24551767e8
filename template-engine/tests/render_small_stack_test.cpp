// Every recursion guard of the parser, the tree builder and the renderer ends the
// deepest input it admits with an error or its output on a 1 MB thread stack, and a
// block that renders itself again fails at once.
#include <gtest/gtest.h>

#include <string>

#include "template-engine/tests/render_test_support.hpp"
#include "template-engine/tests/small_stack_test_support.hpp"

namespace temra::render_test {
namespace {

using test_stack::kOneMegabyte;
using test_stack::on_stack;

std::string repeat(std::string_view piece, int times) {
    std::string s;
    for (int i = 0; i < times; ++i) s += piece;
    return s;
}

std::string nested(std::string_view open, std::string_view close, int depth, std::string_view inner) {
    return repeat(open, depth) + std::string(inner) + repeat(close, depth);
}

TEST(RenderSmallStack, ABlockEnteringItselfFailsAtOnce) {
    const std::string failed = "ERR: Failed to render 't' | Block `b` of 't' renders itself again while it is rendering";
    struct Case {
        Templates templates;
        std::string root;
        std::string expected;
    } cases[] = {
        {{{"t", "{% block b %}x{% filter upper %}{% block b %}y{% endblock %}{% endfilter %}{% endblock %}"}}, "t", failed},
        {{{"t", "{% block b %}x{% if true %}{% block b %}y{% endblock %}{% endif %}{% endblock %}"}}, "t", failed},
        // Through a child's override, which its parent's body reaches again.
        {{{"p", "{% block b %}p{% endblock %}"},
          {"t", "{% extends 'p' %}{% block b %}c{% if true %}{% block b %}{% endblock %}{% endif %}{% endblock %}"}},
         "t",
         failed},
        // A block may render inside another one, and a block may be included again
        // (a recursive include is bounded by the include limit).
        {{{"t", "{% block a %}a{% if true %}{% block b %}b{% endblock %}{% endif %}{% endblock %}"}}, "t", "ab"},
        {{{"t", "{% block b %}{{ n }}{% if n > 0 %}{% set n = n - 1 %}{% include 't' %}{% endif %}{% endblock %}"}},
         "t",
         "3210"},
    };
    on_stack(kOneMegabyte, [&] {
        for (const auto& c : cases) EXPECT_EQ(render(c.templates, c.root, R"({"n": 3})"), c.expected) << c.templates.back().second;
    });
}

TEST(RenderSmallStack, DeepestInputOfEachGuardEndsCleanly) {
    // Each template either renders its expected text or fails with a nesting error; on a
    // small stack the room check may end it before the level count does.
    struct Case {
        Templates templates;
        std::string root;
        std::string context;
        std::string output;  // empty: must fail
    };
    auto ifs = [](int depth, std::string_view inner) { return nested("{% if true %}", "{% endif %}", depth, inner); };
    std::string sum = "a" + repeat(" + a", 1000);
    const std::vector<Case> cases = {
        {{{"t", "{{ " + nested("(", ")", 100'000, "1") + " }}"}}, "t", "{}", ""},
        {{{"t", repeat("{% if a %}", 100'000)}}, "t", "{}", ""},
        {{{"t", ifs(900, "deep")}}, "t", "{}", "deep"},
        {{{"t", nested("{% filter upper %}", "{% endfilter %}", 700, "deep")}}, "t", "{}", "DEEP"},
        {{{"t", nested("{% for i in [1] %}", "{% endfor %}", 700, "deep")}}, "t", "{}", "deep"},
        {{{"t", "{{ " + nested("(", ")", 400, "1") + " }}"}}, "t", "{}", "1"},
        {{{"t", "{{ " + sum + " }}"}}, "t", R"({"a": 1})", "1001"},
        {{{"t", "{{ (" + repeat("a + ", 500) + "a)" + repeat(" + a", 500) + " }}"}}, "t", R"({"a": 1})", "1001"},
        {{{"t", ifs(150, "{% if n > 0 %}{% set n = n - 1 %}{% include 't' %}{% endif %}")}}, "t", R"({"n": 100})", ""},
        {{{"m", "{% macro f(n) %}" + ifs(150, "{% if n > 0 %}{{ self::f(n=n - 1) }}{% endif %}") + "{% endmacro %}"},
          {"t", "{% import 'm' as m %}{{ m::f(n=100) }}"}},
         "t",
         "{}",
         ""},
        {{{"m", "{% macro f(n) %}{% if n > 0 %}{{ self::f(n=n - 1) }}{% endif %}{% endmacro %}"},
          {"t", "{% import 'm' as m %}{{ m::f(n=1000) }}"}},
         "t",
         "{}",
         ""},
    };
    on_stack(kOneMegabyte, [&] {
        for (const auto& c : cases) {
            std::string out = render(c.templates, c.root, c.context);
            std::string_view source = c.templates.back().second;
            if (!c.output.empty() && !out.starts_with("ERR:")) {
                EXPECT_EQ(out, c.output) << source.substr(0, 60);
                continue;
            }
            EXPECT_TRUE(out.starts_with("ERR:")) << source.substr(0, 60);
            EXPECT_TRUE(out.find("nesting too deep") != std::string::npos || out.find("nested") != std::string::npos)
                << source.substr(0, 60) << "\n" << out.substr(0, 300);
        }
    });
}

}  // namespace
}  // namespace temra::render_test
