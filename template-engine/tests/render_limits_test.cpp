// A render that runs past its time limit fails with an error naming the template and
// the limit, wherever it loops; a render whose allocation fails fails alone.
#include <gtest/gtest.h>

#include <new>

#include "template-engine/tests/render_test_support.hpp"

namespace temra::render_test {
namespace {

TEST(RenderTimeLimit, LoopsCallsAndIncludesStopAtTheLimit) {
    EXPECT_EQ(Temra().time_limit(), std::chrono::seconds(30));
    const std::string failed = "Failed to render 't' | Rendering 't' ran past its time limit of 200 ms";
    struct Case {
        Templates templates;
        std::string expected;
    } cases[] = {
        {{{"t", "{% for a in range(end=100000) %}{% for b in range(end=100000) %}x{% endfor %}{% endfor %}"}}, failed},
        // A condition whose filter fails does not swallow the time limit.
        {{{"m", "{% macro f() %}{% for a in range(end=100000) %}{{ a }}{% endfor %}{{ self::f() }}{% endmacro %}"},
          {"t", "{% import 'm' as m %}{% for a in range(end=100000) %}{% if a | upper(x=m::f()) %}{% endif %}{% endfor %}"}},
         failed},
        {{{"i", "{% for b in range(end=100000) %}{% endfor %}"},
          {"t", "{% for a in range(end=100000) %}{% include 'i' %}{% endfor %}"}},
         failed},
        {{{"t", "{% for a in range(end=3) %}{{ a }}{% endfor %}"}}, "012"},
    };
    for (const auto& c : cases) {
        Temra t = Temra::default_();
        t.set_time_limit_for_tests(std::chrono::milliseconds(200));
        auto added = t.add_raw_templates(c.templates);
        ASSERT_TRUE(added) << chain_text(added.error());
        auto started = std::chrono::steady_clock::now();
        auto out = t.render("t", Context());
        std::string text = out ? *out : chain_text(out.error());
        // The first and last links name the render and its limit; calls add theirs between.
        size_t cut = c.expected.find(" | ");
        std::string head = c.expected.substr(0, cut), tail = cut == std::string::npos ? head : c.expected.substr(cut);
        EXPECT_TRUE(text.starts_with(head) && text.ends_with(tail)) << text;
        // Well past the limit but nowhere near what the loops would take.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
    }
}

TEST(RenderMemory, AFailedAllocationFailsTheRender) {
    Temra t = test_set();
    t.register_filter("hog", make_filter([](const Json&, const Args&) -> Result<Json> { throw std::bad_alloc(); }));
    ASSERT_TRUE(t.add_raw_templates(Templates{{"t", "a{{ x | hog }}b"}}));
    auto out = t.render("t", context_of(R"({"x": 1})"));
    ASSERT_FALSE(out);
    EXPECT_EQ(chain_text(out.error()), "Rendering 't' ran out of memory");
    // The set renders again afterwards.
    ASSERT_TRUE(t.add_raw_templates(Templates{{"u", "{{ x }}"}}));
    EXPECT_EQ(t.render("u", context_of(R"({"x": 1})")).value(), "1");
}

}  // namespace
}  // namespace temra::render_test
