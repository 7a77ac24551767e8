// The program's own syntax on the rendered HTML, Markdown to exact HTML: attribute lists,
// marks, spans, double-bracket links, macro paragraphs, heading anchors and tables of
// contents.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sorvik-markdown/src/headings/headings.hpp"
#include "sorvik-markdown/src/markdown.hpp"
#include "sorvik-markdown/tests/render_cases.hpp"

using sorvik_markdown::LinkTarget;
using sorvik_markdown::markdown_to_html;
using sorvik_markdown::MdRenderOptions;
using sorvik_markdown::testing::expect_renders;
using sorvik_markdown::macros::MacroContext;

namespace {

// With no callbacks in the options, expect_renders also builds the DOM of each row and compares it
// with the parsed HTML, so one row guards both outputs. A delimiter without a partner stays as
// text, as in "==c" and "~one". In the span row, the bare word in {xy} still opens a span but adds
// no attribute, which leaves the space in "<span >"; a lone {#t} or an empty "##" body keeps the
// source as it is.
TEST(Syntax, MarksStrikesSubscriptsAndSpans) {
    expect_renders({
        {"==a== and ==b== ==c", "<p><mark>a</mark> and <mark>b</mark> ==c</p>\n"},
        {"~~gone~~ H~2~O", "<p><s>gone</s> H<sub>2</sub>O</p>\n"},
        // the marks pair on text only: a "~" in a link target is not one
        {"[x](docs/~a/~b) and ~one", "<p><a href=\"docs/~a/~b\">x</a> and ~one</p>\n"},
        {"==multi\nline==", "<p><mark>multi\nline</mark></p>\n"},
        {"{.red}#hot# {xy}#a# {#t}#x# {.red}##", "<p><span class=\"red\">hot</span> <span >a</span> {#t}#x# {.red}##</p>\n"},
        {"{id=k .b}#two words#", "<p><span class=\"b\" id=\"k\">two words</span></p>\n"},
        // table cells are not handled by the block pass
        {"| ==a== |\n|---|\n| ~b~ |", "<table>\n<thead>\n<tr>\n<th>==a==</th>\n</tr>\n</thead>\n<tbody>\n<tr>\n<td>~b~</td>\n</tr>\n</tbody>\n</table>\n"},
        {"- ==item==\n- para\n\n  ==inner==", "<ul>\n<li>\n<p><mark>item</mark></p>\n</li>\n<li>\n<p>para</p>\n<p><mark>inner</mark></p>\n</li>\n</ul>\n"},
    });
}

// The inline syntax pairs on the text a reader sees: never inside a tag or an attribute
// value (a "~/" target must reach the post's link pass intact), never inside code, while a
// pair around markup still wraps it.
TEST(Syntax, InlineSyntaxOnlyOnTextNotInMarkupOrCode) {
    // Pairing runs over the text of the whole paragraph and crosses element borders. In the kbd
    // row the "~" before a pairs with the one after c, because the "~" inside the code element is
    // passed over.
    expect_renders({
        {"[a](~/x/y)", "<p><a href=\"~/x/y\">a</a></p>\n"},
        {"[a](~/x/y) and [b](~/z)", "<p><a href=\"~/x/y\">a</a> and <a href=\"~/z\">b</a></p>\n"},
        {"<a href=\"~/x\">a</a> H~2~O", "<p><a href=\"~/x\">a</a> H<sub>2</sub>O</p>\n"},
        {"![i](~/img.png) [a](~/x)", "<p><img src=\"~/img.png\" alt=\"i\" /> <a href=\"~/x\">a</a></p>\n"},
        {"~sub~ [a](~/x) ~two~ [b](~/y)",
         "<p><sub>sub</sub> <a href=\"~/x\">a</a> <sub>two</sub> <a href=\"~/y\">b</a></p>\n"},
        {"[~a~](~/x){.btn} ~b~", "<p><a href=\"~/x\" class=\"btn\" data-extra=\"class\"><sub>a</sub></a> <sub>b</sub></p>\n"},
        {"<span title=\"==x==\">t</span> ==m==", "<p><span title=\"==x==\">t</span> <mark>m</mark></p>\n"},
        {"<a title=\"{.r}#a#\">t</a>", "<p><a title=\"{.r}#a#\">t</a></p>\n"},
        {"`a==b==c` ==m== `~a~` `~~b~~`", "<p><code>a==b==c</code> <mark>m</mark> <code>~a~</code> <code>~~b~~</code></p>\n"},
        {"```\n==a== ~b~ {.r}#c#\n```", "<pre><code>==a== ~b~ {.r}#c#\n</code></pre>\n"},
        {"- ~a~\n\n  ```\n  ~b~\n  ```", "<ul>\n<li>\n<p><sub>a</sub></p>\n<pre><code>~b~\n</code></pre>\n</li>\n</ul>\n"},
        {"<kbd>~a</kbd> <code>b~</code> c~", "<p><kbd><sub>a</kbd> <code>b~</code> c</sub></p>\n"},
        // pairs around markup and code wrap them
        {"==a `x` *b* c== {.r}#a `c#d` b#",
         "<p><mark>a <code>x</code> <em>b</em> c</mark> <span class=\"r\">a <code>c#d</code> b</span></p>\n"},
        // a control character of the text itself survives the hiding of the markup
        {"a\x02" "0\x03b <i>~c~</i>", "<p>a\x02" "0\x03b <i><sub>c</sub></i></p>\n"},
    });

    // Setting a resolver makes expect_renders skip its DOM comparison, so each row is rendered
    // once and asked holds one entry per resolved link.
    std::vector<std::string> asked;
    MdRenderOptions options;
    options.link_resolver = [&](std::string_view target) -> std::optional<LinkTarget> {
        asked.emplace_back(target);
        return LinkTarget{"/x.html", std::nullopt};
    };
    // Of the three bracket pairs only the one in text becomes a link. The resolver gives no title,
    // so the link text comes from the target: "n.md" becomes "n".
    expect_renders({{"<span title=\"[[t]]\">s</span> `[[c]]` [[n.md]]",
                     "<p><span title=\"[[t]]\">s</span> <code>[[c]]</code> <a href=\"/x.html\">n</a></p>\n"}},
                   options);
    // The returned HTML is dropped, since this call only adds to asked. Inline Markdown is already
    // HTML when the brackets are read, so *b* arrives as <em>b</em>.
    markdown_to_html("[[a *b*]]", options);
    // link targets reach the resolver as written, markup included, and only from text
    EXPECT_EQ(asked, (std::vector<std::string>{"n.md", "a <em>b</em>"}));
}

// An accepted list disappears from the text, and data-extra names the attributes it added. Classes
// come first whatever the written order: {width=10 .r} gives class, then width, and "class,width".
// A list that is not accepted, such as {x=1}, stays visible, and so does one at the end of a
// paragraph's text or inside emphasis after a link.
TEST(Syntax, AttributeListsOnBlocksLinksAndImages) {
    // A heading with its own id gets two anchors: one named after the title, here "intro", and
    // then one for the id, which alone carries the heading-anchor class. A list after a link or
    // image leaves one space behind even at the end of the paragraph, hence "</a> </p>".
    expect_renders({
        {"{.lead id=intro}\ntext here", "<p class=\"lead\" id=\"intro\" data-extra=\"class,id\">text here</p>\n"},
        {"{x=1}\ntext", "<p>{x=1}\ntext</p>\n"},
        {"text {.late}", "<p>text {.late}</p>\n"},
        {"## {id=start} Intro", "<h2 id=\"start\" data-extra=\"id\">Intro<a name=\"intro\" href=\"#intro\"></a><a "
                                "name=\"start\" href=\"#start\" class=\"heading-anchor\"></a></h2>\n"},
        {"[text](url){.btn} tail", "<p><a href=\"url\" class=\"btn\" data-extra=\"class\">text</a> tail</p>\n"},
        {"[text](url){.btn}", "<p><a href=\"url\" class=\"btn\" data-extra=\"class\">text</a> </p>\n"},
        {"![i](p.png) {width=10 .r}", "<p><img src=\"p.png\" alt=\"i\" class=\"r\" width=\"10\" data-extra=\"class,width\"/> </p>\n"},
        {"[a](u) {x=1}", "<p><a href=\"u\">a</a> {x=1}</p>\n"},
        {"[a](u)*{.e}*", "<p><a href=\"u\">a</a><em>{.e}</em></p>\n"},
    });
}

// A paragraph that holds nothing but a list is emptied and its attributes move to the next block;
// the newline left in its place starts the expected HTML. A block quote does not take them, so
// there the class stays on the emptied paragraph. {disabled} is consumed too but adds no
// attribute, which shows as an empty data-extra, and #t ends up in data-tags.
TEST(Syntax, AttributeParagraphsCarryOver) {
    expect_renders({
        {"{.wide}\n\n| a |\n|---|\n| 1 |",
         "\n<table class=\"wide\" data-extra=\"class\">\n<thead>\n<tr>\n<th>a</th>\n</tr>\n</thead>\n<tbody>\n<tr>\n"
         "<td>1</td>\n</tr>\n</tbody>\n</table>\n"},
        {"{.x #t}\n\n- a", "\n<ul class=\"x\" data-tags=\"t\" data-extra=\"class,data-tags\">\n<li>a</li>\n</ul>\n"},
        {"{id=h}\n\n# Head", "\n<h1 id=\"h\" data-extra=\"id\">Head<a name=\"head\" href=\"#head\"></a><a name=\"h\" "
                             "href=\"#h\" class=\"heading-anchor\"></a></h1>\n"},
        {"{.q}\n\n> quote", "<p class=\"q\" data-extra=\"class\"></p>\n<blockquote>\n<p>quote</p>\n</blockquote>\n"},
        {"{disabled}\n\npara", "\n<p data-extra=\"\">para</p>\n"},
    });
}

TEST(Syntax, DoubleBracketLinksThroughTheResolver) {
    // Without a resolver the brackets are plain text, whatever the target looks like.
    expect_renders({{"[[notes/guide.md]] [[a|b]]", "<p>[[notes/guide.md]] [[a|b]]</p>\n"}});

    std::vector<std::string> asked;
    MdRenderOptions options;
    // The resolver has three kinds of answer to tell apart: no link at all, a link with a title
    // (which may be empty), and a link without one.
    options.link_resolver = [&](std::string_view target) -> std::optional<LinkTarget> {
        asked.emplace_back(target);
        if (target == "missing") return std::nullopt;
        if (target == "titled") return LinkTarget{"/t.html", "The Title"};
        if (target == "blank") return LinkTarget{"/b.html", ""};
        return LinkTarget{"/x.html", std::nullopt};
    };
    // Without a title the text is the last path part with every trailing ".md" removed, so
    // "a.md.md" gives "a". An empty title is still a title and yields an anchor with no text,
    // while a refused target keeps its brackets.
    expect_renders(
        {
            {"[[notes/guide.md]] and [[a.md.md]]", "<p><a href=\"/x.html\">guide</a> and <a href=\"/x.html\">a</a></p>\n"},
            {"[[titled]] [[blank]] [[missing]]", "<p><a href=\"/t.html\">The Title</a> <a href=\"/b.html\"></a> [[missing]]</p>\n"},
        },
        options);
    // Rendered only for what the resolver records: the bar does not split the target, which
    // arrives whole.
    markdown_to_html("[[a|b]]", options);
    EXPECT_EQ(asked.back(), "a|b");
}

TEST(Syntax, MacroParagraphsThroughTheHandler) {
    const char* include = "{{ sorvik::include(file='a.csv', as='table') }}";
    // With no handler the call stays an ordinary paragraph, quotes included.
    expect_renders({{include, "<p>{{ sorvik::include(file='a.csv', as='table') }}</p>\n"}});

    std::vector<MacroContext> calls;
    MdRenderOptions options;
    // The call is recorded before any answer is chosen, so refused calls are in the list as well.
    // The name compared here is the part after "::", so "a::none" matches "none".
    options.macro_handler = [&](MacroContext call) -> std::optional<std::string> {
        calls.push_back(call);
        if (call.name == "none") return std::nullopt;
        if (call.name == "code") return "<pre><code>x</code></pre>";
        return "<table><tr><td>1</td></tr></table>";
    };
    // The handler's HTML replaces the whole paragraph, <p> included. A preceding attribute list
    // goes onto a returned table but not onto a returned pre. A paragraph with other text beside
    // the call, or with two calls, is not treated as a macro.
    expect_renders(
        {
            {include, "<table><tr><td>1</td></tr></table>\n"},
            {"{.wide}\n{{ sorvik::include(file=\"a.csv\") }}", "<table class=\"wide\" data-extra=\"class\"><tr><td>1</td></tr></table>\n"},
            {"{.wide}\n{{ a::code() }}", "<pre><code>x</code></pre>\n"},
            {"{{ a::none() }}", "<p>{{ a::none() }}</p>\n"},
            {"{{ sorvik::include(file='a.csv') }} more text", "<p>{{ sorvik::include(file='a.csv') }} more text</p>\n"},
            {"{{ a::b() }} {{ c::d() }}", "<p>{{ a::b() }} {{ c::d() }}</p>\n"},
            {"{{ not a call }}", "<p>{{ not a call }}</p>\n"},
        },
        options);
    // A fatal check, because front() on an empty vector is undefined.
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front().fullname(), "sorvik::include");
    // JSON objects compare by key, so the order of the arguments in the source does not matter.
    EXPECT_EQ(calls.front().args, (nlohmann::json{{"as", "table"}, {"file", "a.csv"}}));
}

// The anchor name is built from the heading's text: lower case, with runs of other characters
// turned into one hyphen, and Chinese written in pinyin. A list after the title is part of that
// text, hence "intro-id-start". The raw h7 counts as a heading too, and its empty id is treated
// like no id.
TEST(Syntax, HeadingAnchors) {
    expect_renders({
        {"## Setup\n\n## Setup", "<h2>Setup<a name=\"setup\" href=\"#setup\" class=\"heading-anchor\"></a></h2>\n<h2>Setup<a "
                                 "name=\"setup\" href=\"#setup\" class=\"heading-anchor\"></a></h2>\n"},
        {"## Intro {id=start}", "<h2>Intro {id=start}<a name=\"intro-id-start\" href=\"#intro-id-start\" "
                                "class=\"heading-anchor\"></a></h2>\n"},
        {"<h7 id=\"\">Deep &amp; raw</h7>", "<p><h7 id=\"\">Deep &amp; raw<a name=\"deep-raw\" href=\"#deep-raw\" "
                                            "class=\"heading-anchor\"></a></h7></p>\n"},
        {"# 中文 标题", "<h1>中文 标题<a name=\"zhong-wen-biao-ti\" href=\"#zhong-wen-biao-ti\" class=\"heading-anchor\"></a></h1>\n"},
    });
}

// [TOC] lists headings down to level 3, so a lone level 4 heading gives an empty div, while a
// document with no headings keeps the marker as text. The macro form takes its own limit: level=2
// drops the h3, and level=0 removes the paragraph but lists nothing. Arguments that are not whole
// numbers, or a call without the sorvik prefix, leave the paragraph untouched.
TEST(Syntax, TablesOfContents) {
    expect_renders({
        {"# A\n\n## B\n\n[TOC]",
         "<h1>A<a name=\"a\" href=\"#a\" class=\"heading-anchor\"></a></h1>\n<h2>B<a name=\"b\" href=\"#b\" "
         "class=\"heading-anchor\"></a></h2>\n<div class=\"md-toc\"><ul>\n<li><a href=\"#a\">A</a>\n<ul>\n<li><a "
         "href=\"#b\">B</a></li>\n</ul>\n</li>\n</ul>\n</div>\n"},
        {"#### Deep\n\n[TOC]", "<h4>Deep<a name=\"deep\" href=\"#deep\" class=\"heading-anchor\"></a></h4>\n<div class=\"md-toc\"></div>\n"},
        {"[TOC]\n\n{{ sorvik::toc() }}", "<p>[TOC]</p>\n<p>{{ sorvik::toc() }}</p>\n"},
        {"# A\n\n### C\n\n{{ sorvik::toc(level=2) }}",
         "<h1>A<a name=\"a\" href=\"#a\" class=\"heading-anchor\"></a></h1>\n<h3>C<a name=\"c\" href=\"#c\" "
         "class=\"heading-anchor\"></a></h3>\n<ul>\n<li><a href=\"#a\">A</a></li>\n</ul>\n\n"},
        {"# A\n\n{{ sorvik::toc(level=0) }}", "<h1>A<a name=\"a\" href=\"#a\" class=\"heading-anchor\"></a></h1>\n\n"},
        {"# A\n\n{{ sorvik::toc(level='x') }}\n\n{{ sorvik::toc(level=2.0) }}\n\n{{ toc(level=2) }}",
         "<h1>A<a name=\"a\" href=\"#a\" class=\"heading-anchor\"></a></h1>\n<p>{{ sorvik::toc(level='x') }}</p>\n"
         "<p>{{ sorvik::toc(level=2.0) }}</p>\n<p>{{ toc(level=2) }}</p>\n"},
        // the table of contents is plain CommonMark: raw HTML in a title is not passed through
        {"# a <b>x</b>\n\n[TOC]",
         "<h1>a <b>x</b><a name=\"a-x\" href=\"#a-x\" class=\"heading-anchor\"></a></h1>\n<div class=\"md-toc\"><ul>\n"
         "<li><a href=\"#a-x\">a x</a></li>\n</ul>\n</div>\n"},
    });
}

TEST(Syntax, MdTocIndentsBelowTheShallowestHeading) {
    using sorvik_markdown::HeadingMeta;
    // Each entry is the title, the anchor name and the heading level.
    std::vector<HeadingMeta> h = {{"B", "b", 2}, {"C", "c", 3}, {"D", "d", 4}, {"E", "e", 2}};
    // The shallowest level is 2, so B and E start at the margin and C, one level deeper, gets four
    // spaces. D has level 4, above the limit of 3, and is dropped.
    EXPECT_EQ(sorvik_markdown::md_toc(h, 3), "* [B](#b)\n    * [C](#c)\n* [E](#e)");
    EXPECT_EQ(sorvik_markdown::md_toc({}, 3), "");
    // A limit above the shallowest heading leaves nothing to list.
    EXPECT_EQ(sorvik_markdown::md_toc(h, 1), "");
}

}  // namespace

#include "base/src/log.hpp"

namespace {

TEST(Syntax, UnreadableTocArgumentsAreLoggedAndKept) {
    ::testing::internal::CaptureStdout();
    auto html = markdown_to_html("# A\n\n{{ sorvik::toc(level=-1) }}", {});
    // Log lines must be flushed before the capture ends, or one still waiting would be missing
    // from the captured text.
    utils::log::flush();
    std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(html.find("<p>{{ sorvik::toc(level=-1) }}</p>"), std::string::npos) << html;
    EXPECT_NE(log.find("sorvik_markdown::macros"), std::string::npos) << log;
    // Only the fixed start of the message is compared, so the detail after the colon may change
    // freely.
    EXPECT_NE(log.find("can not recognize toc arguments: invalid args: "), std::string::npos) << log;
}

}  // namespace
