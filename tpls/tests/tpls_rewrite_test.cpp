/*
 * Checks the rewriting of template source, which turns translation markers into t calls and "@/"
 * image sources into imgsrc calls. Text that does not match must come out exactly as it went in.
 */
#include <gtest/gtest.h>

#include "tpls/src/text/rewrite.hpp"

namespace {

TEST(RewriteTest, TranslationAndImageRewrites) {
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"{{ __T_Read more__ }}", R"({{ t("Read more") }})"},
        {"{{__T_menu.home__}}", R"({{ t("menu.home") }})"},
        {"a {{ __T_x__ }} b {{__T_y__}}", R"(a {{ t("x") }} b {{ t("y") }})"},
        // A key split over two lines is not a marker.
        {"{{ __T_menu.\nhome__ }}", "{{ __T_menu.\nhome__ }}"},
        {R"(<img class="logo" src="@/images/logo.png" alt="">)",
         R"(<img class="logo"  src="{{ imgsrc(file="images/logo.png") }}" alt="">)"},
        {"<img src='@/a/b.svg'>", R"(<img  src="{{ imgsrc(file="a/b.svg") }}">)"},
        {R"(<img src="@/a.jpeg"><img src="@/b.gif">)",
         R"(<img src="@/a.jpeg"><img  src="{{ imgsrc(file="b.gif") }}">)"},
        // Upper-case or other extensions and sources without "@/" stay.
        {R"(<img src="@/a.PNG">)", R"(<img src="@/a.PNG">)"},
        {R"(<img src="@/a.webp">)", R"(<img src="@/a.webp">)"},
        {R"(<img src="/a.png">)", R"(<img src="/a.png">)"},
        {R"(<img src="@a.png">)", R"(<img src="@a.png">)"},
    };
    // The doubled space in the expected tags is real: the space before src is kept and the
    // replacement brings its own. In the two-image row, the unmatched jpeg tag must not swallow
    // the gif tag after it.
    for (const Case& c : cases) {
        auto out = tpls::text::rewrite_template(c.text);
        ASSERT_TRUE(out) << c.text;
        EXPECT_EQ(*out, c.expected) << c.text;
    }
}

TEST(RewriteTest, PatternsAreTheDocumentedOnes) {
    // Only the pattern lengths are pinned, so adding or removing a character means updating the
    // number here.
    EXPECT_EQ(tpls::text::RE_TRANSLATE().pattern().size(), 30u);
    EXPECT_EQ(tpls::text::RE_IMG().pattern().size(), 74u);
}

}  // namespace
