// Markdown to exact HTML through the whole pipeline: the CommonMark half (settings,
// superscript, description lists, text replacements, emoji, link URLs) and the quote
// handling on the rendered HTML.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sorvik-markdown/src/markdown.hpp"
#include "sorvik-markdown/tests/render_cases.hpp"
#include "sorvik-markdown/src/text_transform.hpp"

using sorvik_markdown::LinkTarget;
using sorvik_markdown::markdown_to_html;
using sorvik_markdown::MdRenderOptions;
using sorvik_markdown::testing::expect_renders;

namespace {

// Each test gives Markdown to the whole renderer and compares the exact HTML, mostly as pairs of
// input and output; link tests also pass options with a resolver that records its calls. The last
// test calls text_transform alone, without a parse. The replacements run one after another over
// text outside code, and their order shows in the results: in "<=>" the "=>" is replaced first,
// which leaves a lone "<" and no "<=" to find. Likewise the first three of four dots become the
// ellipsis and the fourth stays.
TEST(Pipeline, TypographicReplacementsOutsideCode) {
    expect_renders({
        {"", ""},
        {"Hello", "<p>Hello</p>\n"},
        {"(C) (c) (TM) (R) (r)", "<p>© (c) ™ ® (r)</p>\n"},
        {"wait.... and...", "<p>wait…. and…</p>\n"},
        {"a -> b <- c => d <= e", "<p>a → b ← c ⇒ d ⇐ e</p>\n"},
        // one pass per replacement, never over its own output
        {"<=> <->", "<p>&lt;⇒ &lt;→</p>\n"},
        {"`a -> b...` and\n\n```\n(C) <-\n```", "<p><code>a -&gt; b...</code> and</p>\n<pre><code>(C) &lt;-\n</code></pre>\n"},
        {"    indented -> code", "<pre><code>indented -&gt; code\n</code></pre>\n"},
        {"Title (TM)\n\n| h... |\n|---|\n| a->b |", "<p>Title ™</p>\n<table>\n<thead>\n<tr>\n<th>h…</th>\n</tr>\n</thead>\n<tbody>\n<tr>\n<td>a→b</td>\n</tr>\n</tbody>\n</table>\n"},
        // link texts and image descriptions are text too
        {"[a->b](u) ![(C)](i.png)", "<p><a href=\"u\">a→b</a> <img src=\"i.png\" alt=\"©\" /></p>\n"},
        // an entity decoded by the parser joins the text around it
        {"&lt;- and &amp;quot;x&amp;quot;", "<p>← and \"x\"</p>\n"},
    });
}

// A code needs a colon on each side and uses both up: in ":smile:smile:" the first match takes the
// middle colon, so the second word has no opening one. Unknown names stay as written, which is
// what keeps the ":30:" of a time intact. Names are case-sensitive.
TEST(Pipeline, EmojiShortCodes) {
    expect_renders({
        {":smile: :+1: :satisfied:", "<p>😄 👍 😆</p>\n"},
        {":no_such_code: 10:30:45 :Smile:", "<p>:no_such_code: 10:30:45 :Smile:</p>\n"},
        {"::smile:: :smile:smile:", "<p>:😄: 😄smile:</p>\n"},
        {"`:smile:`", "<p><code>:smile:</code></p>\n"},
    });
}

// A caret opens only directly before text and needs a closing partner, so "a ^ b" and "2^10" stay
// as they are, and doubled carets do not count.
TEST(Pipeline, SuperscriptBesideFootnoteReferences) {
    expect_renders({
        {"x^2^ and ^a b^", "<p>x<sup>2</sup> and <sup>a b</sup></p>\n"},
        {"a ^ b, 2^10 and ^^x^^", "<p>a ^ b, 2^10 and ^^x^^</p>\n"},
        {"see[^1] e^x^\n\n[^1]: note",
         "<p>see<sup class=\"footnote-ref\"><a href=\"#fn-1\" id=\"fnref-1\" data-footnote-ref>1</a></sup> "
         "e<sup>x</sup></p>\n<section class=\"footnotes\" data-footnotes>\n<ol>\n<li id=\"fn-1\">\n<p>note "
         "<a href=\"#fnref-1\" class=\"footnote-backref\" data-footnote-backref aria-label=\"Back to "
         "content\">↩</a></p>\n</li>\n</ol>\n</section>\n"},
    });
    // The caret pairs only outside a footnote reference.
    auto html = markdown_to_html("^a[^n]b^\n\n[^n]: x", {});
    // The footnote's sup must sit inside the outer one. If the caret of "[^n]" could pair, the
    // superscript would end after "a[".
    EXPECT_NE(html.find("<p><sup>a<sup class=\"footnote-ref\">"), std::string::npos) << html;
}

// Details need a term before them and a blank after the colon; otherwise the line stays paragraph
// text. A blank line may separate term and details, a second ": " line adds another dd to the same
// term, and a following term with details continues the same dl.
TEST(Pipeline, DescriptionLists) {
    expect_renders({
        {"Term\n: Details", "<dl>\n<dt>Term</dt>\n<dd>\n<p>Details</p>\n</dd>\n</dl>\n"},
        {"Term\n\n: one\n  more\n: two\n\nNext\n: three\n\nafter",
         "<dl>\n<dt>Term</dt>\n<dd>\n<p>one\nmore</p>\n</dd>\n<dd>\n<p>two</p>\n</dd>\n<dt>Next</dt>\n<dd>\n"
         "<p>three</p>\n</dd>\n</dl>\n<p>after</p>\n"},
        {": no term", "<p>: no term</p>\n"},
        {"a:b\n:c", "<p>a:b\n:c</p>\n"},
    });
}

// The s element shows that the inline pass made the strike, since the parser's own extension would
// write del. Of a fence's info string the first word becomes the language class and the rest goes
// to data-meta.
TEST(Pipeline, SettingsOfTheParser) {
    expect_renders({
        // raw HTML, blocks and inline, passes through; no tag filter; "~~" is the program's own
        {"<div class=\"x\">\n<script>a<b</script>\n</div>\n\nx <span a='1'>s</span> ~~y~~",
         "<div class=\"x\">\n<script>a<b</script>\n</div>\n<p>x <span a='1'>s</span> <s>y</s></p>\n"},
        {"x <xmp> <iframe>", "<p>x <xmp> <iframe></p>\n"},
        // soft breaks stay line breaks; autolinks; the language on the code element
        {"a\nb www.example.com", "<p>a\nb <a href=\"http://www.example.com\">www.example.com</a></p>\n"},
        {"```rust title=x\nfn\n```", "<pre><code class=\"language-rust\" data-meta=\"title=x\">fn\n</code></pre>\n"},
        {"\"quoted\" 'single'", "<p>\"quoted\" 'single'</p>\n"},
    });
    auto tasks = markdown_to_html("- [ ] a\n- [x] b", {});
    EXPECT_NE(tasks.find("type=\"checkbox\""), std::string::npos) << tasks;
}

// The renderer writes quotes in text as entities, and title="x y" is read as one quoted value only
// once they are raw again. In an attribute a raw quote would end the value early, so there they
// stay escaped.
TEST(Pipeline, QuotesComeBackInTextButStayEscapedInAttributes) {
    expect_renders({
        {"[a](b \"say \\\"hi\\\"\")", "<p><a href=\"b\" title=\"say &quot;hi&quot;\">a</a></p>\n"},
        // the attribute list sees raw quotes, the raw span keeps its escaped one
        {"{title=\"x y\"} \"q\" <span title=\"&quot;\">r</span>",
         "<p title=\"x y\" data-extra=\"title\">\"q\" <span title=\"&quot;\">r</span></p>\n"},
        {"![a \"b\"](i.png \"t &quot; t\")", "<p><img src=\"i.png\" alt=\"a &quot;b&quot;\" title=\"t &quot; t\" /></p>\n"},
    });
}

// Records each URL it is asked for and gives the same answer every time; an empty answer means the
// link is not resolved.
struct Resolver {
    std::vector<std::string> calls;
    std::optional<LinkTarget> answer;
    MdRenderOptions options() {
        MdRenderOptions o;
        // The callback keeps a pointer to this object, so the Resolver must outlive the options
        // and stay where it is. The answer is read at each call, not when the options are made.
        o.link_resolver = [this](std::string_view url) {
            calls.emplace_back(url);
            return answer;
        };
        return o;
    }
};

// In a link URL a braced part loses its braces and is percent-encoded, so {a/b} becomes a%2Fb.
// Empty braces are kept and escaped themselves, and image URLs get no such treatment: theirs are
// escaped as they stand.
TEST(Pipeline, LinkUrlsAndTheResolver) {
    expect_renders({
        {"[d](notes/{a+b}.md \"t\")", "<p><a href=\"notes/a%2Bb.md\" title=\"t\">d</a></p>\n"},
        {"[d](x{a/b}y{}z)", "<p><a href=\"xa%2Fby%7B%7Dz\">d</a></p>\n"},
        {"![x](a{b}.png)", "<p><img src=\"a%7Bb%7D.png\" alt=\"x\" /></p>\n"},
    });

    Resolver none;
    auto opts = none.options();
    EXPECT_EQ(markdown_to_html("[a](#top) [b]() [c](n/{x}.md) <http://e.org>", opts),
              "<p><a href=\"#top\">a</a> <a href=\"\">b</a> <a href=\"n/x.md\">c</a> <a "
              "href=\"http://e.org\">http://e.org</a></p>\n");
    // The resolver is not asked about "#top" but is asked about an empty URL, in document order,
    // and it sees the braces already resolved: n/x.md, not n/{x}.md.
    EXPECT_EQ(none.calls, (std::vector<std::string>{"", "n/x.md", "http://e.org"}));

    // A title in the answer replaces the link's own and is added where there was none. The image
    // has the same URL as the first link and still keeps its src, so images do not go through the
    // resolver.
    Resolver titled;
    titled.answer = LinkTarget{"/posts/x.html", "Resolved"};
    auto o2 = titled.options();
    EXPECT_EQ(markdown_to_html("[a](x.md \"own\") [b](y.md) ![i](x.md)", o2),
              "<p><a href=\"/posts/x.html\" title=\"Resolved\">a</a> <a href=\"/posts/x.html\" "
              "title=\"Resolved\">b</a> <img src=\"x.md\" alt=\"i\" /></p>\n");

    // An answer without a title changes only the URL.
    Resolver keeps_title;
    keeps_title.answer = LinkTarget{"/x.html", std::nullopt};
    auto o3 = keeps_title.options();
    EXPECT_EQ(markdown_to_html("[a](x.md \"own\")", o3), "<p><a href=\"/x.html\" title=\"own\">a</a></p>\n");

    // An answer with the same URL leaves the link alone, title included.
    Resolver same;
    same.answer = LinkTarget{"x.md", "Other"};
    auto o4 = same.options();
    EXPECT_EQ(markdown_to_html("[a](x.md)", o4), "<p><a href=\"x.md\">a</a></p>\n");
}

// The function itself turns &quot; into a quote. That explains "&amp;quot;x" in the first test:
// the parser decodes &amp; and leaves &quot; as text, which this step then makes a quote.
TEST(TextTransform, ReplacementsInOrder) {
    using sorvik_markdown::text_transform;
    EXPECT_EQ(text_transform("&quot;(C)...:smile:"), "\"©…😄");
    EXPECT_EQ(text_transform("no change: here"), "no change: here");
    EXPECT_EQ(text_transform(":中文:"), ":中文:");  // a word, but no short code
}

}  // namespace
