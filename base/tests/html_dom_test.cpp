/*
 * Tests the HTML tree: parsing without repairs, writing back byte for byte, selecting, decoding
 * text and editing. Most tests parse a short text, perhaps edit nodes reached from the root, then
 * compare the written HTML or a compact picture of the tree. Both views matter, because two
 * different trees can be written as the same text. Further tests use very deep nesting, and the
 * last one checks the prediction of whether a tree survives being written and parsed again.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/src/html/dom.hpp"
#include "base/tests/support/html_tree_picture.hpp"

using utils::html::decode_entities;
using utils::html::Document;
using utils::html::Node;
using utils::html::NodeKind;
using utils::html::Selector;

namespace {

// A compact picture of the tree: elements as name(children), text as "quoted", others by kind.
std::string shape(const Node& node) {
    // Pictures the children of the node and not the node itself, so passing the document root
    // gives the whole tree. Attributes are left out, and each element level costs one recursive
    // call, which makes this unfit for the deeply nested inputs further down.
    std::string out;
    for (Node* c = node.first_child(); c; c = c->next_sibling()) {
        if (!out.empty()) out += ' ';
        switch (c->kind()) {
        // The children go inside the parentheses, so an empty element reads as "br()".
        case NodeKind::Element: out += std::string(c->tag_name()) + "(" + shape(*c) + ")"; break;
        case NodeKind::Text: out += "\"" + std::string(c->text()) + "\""; break;
        case NodeKind::Comment: out += "#comment"; break;
        case NodeKind::Doctype: out += "#doctype"; break;
        case NodeKind::Raw: out += "#raw" + std::string(c->text()); break;
        case NodeKind::Document: break;
        }
    }
    return out;
}

struct ShapeCase {
    const char* html;
    const char* shape;
};

TEST(HtmlDom, ParsesWithoutRepairsAndRoundTripsByteForByte) {
    const ShapeCase cases[] = {
        {"", ""},
        {"plain text", "\"plain text\""},
        {"<p>a</p><p>b</p>", "p(\"a\") p(\"b\")"},
        // no implied html/head/body/tbody, no auto-closing of p or li
        {"<table><tr><td>x</td></tr></table>", "table(tr(td(\"x\")))"},
        {"<p>one<p>two", "p(\"one\" p(\"two\"))"},
        {"<ul><li>a<li>b</ul>after", "ul(li(\"a\" li(\"b\"))) \"after\""},
        // upper-case tags are lower-cased for matching, kept as written for output
        {"<DIV Class=X>t</DIV>", "div(\"t\")"},
        // void and self-closing elements take no children
        {"a<br>b<img src=x.png>c<hr/>", "\"a\" br() \"b\" img() \"c\" hr()"},
        {"<div/>after", "div() \"after\""},
        // raw-text elements keep markup inside as text
        {"<script>if (a<b) x='</p>';</script>", "script(\"if (a<b) x='</p>';\")"},
        {"<style>p > a {}</style><textarea><b>x</b></textarea>", "style(\"p > a {}\") textarea(\"<b>x</b>\")"},
        // stray "<", stray end tags, unclosed tags
        {"a < b <3 <", "\"a < b <3 <\""},
        {"x</span>y", "\"x\" #raw</span> \"y\""},
        {"<div><span>a</div>b", "div(span(\"a\")) \"b\""},
        {"<b>bold", "b(\"bold\")"},
        // comments, doctype, CDATA, processing instructions, unterminated comment
        {"<!DOCTYPE html><!-- c <p> --><?xml x?><![CDATA[<x>]]>", "#doctype #comment #comment #comment"},
        {"a<!-- open", "\"a\" #comment"},
        // attributes: unquoted, single-quoted, without value, with ">" inside quotes, unterminated
        {"<a href=x title='a>b' hidden data-x = \"1\">t</a>", "a(\"t\")"},
        {"<a href=\"x>t", "\"<a href=\"x>t\""},
        {"<p\n  class=\"a\"\n>x</p >", "p(\"x\")"},
    };
    for (const auto& c : cases) {
        auto doc = Document::parse(c.html);
        // Checks the structure first; the next check needs the unclosed, stray and oddly spaced
        // markup to come back unchanged as well.
        EXPECT_EQ(shape(doc.root()), c.shape) << c.html;
        EXPECT_EQ(doc.html(), c.html);
    }
}

TEST(HtmlDom, StrayEndTagsAndRawTextEndInsideScript) {
    // The script ends at its own end tag only, also written in another case.
    auto doc = Document::parse("<script>a</SCRIPT >b");
    EXPECT_EQ(shape(doc.root()), "script(\"a\") \"b\"");
}

TEST(HtmlDom, AttributesKeepSourceOrderAndRawValues) {
    auto doc = Document::parse("<a HREF='x?a=1&amp;b=2' hidden data-x=\"1\">t</a>");
    Node* a = doc.root().first_child();
    ASSERT_EQ(a->attrs().size(), 3u);
    EXPECT_EQ(a->attrs()[0].name, "HREF");
    // The lookup ignores case, while the list of attributes keeps the name as written; the value
    // comes back with its character reference still encoded.
    EXPECT_EQ(*a->attr("href"), "x?a=1&amp;b=2");
    // An attribute without a value is present and empty, which differs from a missing one, for
    // which attr gives nothing.
    EXPECT_EQ(*a->attr("hidden"), "");
    EXPECT_FALSE(a->attr("title"));

    a->set_attr("data-x", "2");       // overwritten in place
    a->set_attr("class", "btn red");  // appended
    // Just the edited attributes change: the untouched href keeps its upper-case name and single
    // quotes.
    EXPECT_EQ(doc.html(), "<a HREF='x?a=1&amp;b=2' hidden data-x=\"2\" class=\"btn red\">t</a>");
    a->remove_attr("hidden");
    EXPECT_EQ(doc.html(), "<a HREF='x?a=1&amp;b=2' data-x=\"2\" class=\"btn red\">t</a>");

    // The slash stays with the unquoted value, so the new attribute is written after it.
    auto img = Document::parse("<IMG SRC=a.png/>");
    img.root().first_child()->set_attr("alt", "x");
    EXPECT_EQ(img.html(), "<IMG SRC=a.png/ alt=\"x\">");
}

TEST(HtmlDom, TextContentDecodesCharacterReferences) {
    const std::pair<const char*, const char*> cases[] = {
        {"&amp;&lt;&gt;&quot;&#39;", "&<>\"'"},
        {"&auml;&#228;&#xE4;&#XE4", "ääää"},
        {"&NotNestedGreaterGreater;&fjlig;", "\u2AA2\u0338fj"},
        {"&amp &copy2026 &notit;", "& ©2026 ¬it;"},  // legacy names without ";"
        {"&nosuch; & &#; &#x;", "&nosuch; & &#; &#x;"},
        {"&#0;&#x110000;&#xD800;&#128;", "\uFFFD\uFFFD\uFFFD\u20AC"},
    };
    // Numbers that are zero, beyond U+10FFFF or surrogates become U+FFFD, and 128 maps to the euro
    // sign as HTML prescribes. In "&notit;" the old name "not" matches without its semicolon, and
    // "it;" stays as text.
    for (const auto& [raw, text] : cases) EXPECT_EQ(decode_entities(raw), text) << raw;

    auto doc = Document::parse("<h2>A &amp; <em>B</em><!-- c --><script>x&amp;</script></h2>");
    // The comment adds nothing, and the script's text is taken as it stands, so its "&amp;" is not
    // decoded.
    EXPECT_EQ(doc.root().first_child()->text_content(), "A & Bx&amp;");
}

TEST(HtmlDom, SelectsDescendantsInDocumentOrder) {
    auto doc = Document::parse(
        "<div class=\"a b\"><h1 id=t>1</h1><p data-tags=\"x\">2<a href=#>3</a></p></div><IMG src=i>");
    auto names = [&](std::string_view sel) {
        std::string out;
        // Each name is followed by a blank, which is why the expected strings end in one.
        for (Node* n : doc.root().select(sel)) out += std::string(n->tag_name()) + " ";
        return out;
    };
    // The order inside the selector list does not matter: h1 comes first because it stands first
    // in the document.
    EXPECT_EQ(names("a, img, h1"), "h1 a img ");
    EXPECT_EQ(names("[data-tags]"), "p ");
    EXPECT_EQ(names(".b"), "div ");
    EXPECT_EQ(names("div.a.b, #t"), "div h1 ");
    EXPECT_EQ(names("[href='#'], [data-tags=y]"), "a ");
    EXPECT_EQ(names("*"), "div h1 p a img ");
    // The link does lie inside the p, so an empty result shows that the text is not treated as a
    // child selector.
    EXPECT_EQ(names("p > a"), "");  // combinators are not selectors here
    // An empty entry between commas and an unclosed bracket make parsing fail, whereas blanks
    // around the entries are accepted.
    EXPECT_FALSE(Selector::parse("a,,b"));
    EXPECT_FALSE(Selector::parse("[x"));
    EXPECT_TRUE(Selector::parse(" h1 , h2 "));
}

TEST(HtmlDom, InnerHtmlEditsAndRemoval) {
    auto doc = Document::parse("<html><p>a</p>\n<table></table><p>b</p></html>");
    Node* html = doc.root().first_child();
    Node* p = html->first_child();
    EXPECT_EQ(p->inner_html(), "a");
    // The stray end tag becomes a raw node: it is written out again but contributes nothing to the
    // text content checked below.
    p->set_inner_html("<mark>x</mark> y</span>");
    EXPECT_EQ(shape(*p), "mark(\"x\") \" y\" #raw</span>");
    EXPECT_EQ(p->text_content(), "x y");

    // Counts elements alone, so the line break between p and table is skipped and entry 1 is the
    // table.
    Node* table = html->child_elements()[1];
    EXPECT_EQ(table->prev_element_sibling(), p);
    // Unlike the element list, the index counts all children: p is 0, the line break 1 and the
    // table 2.
    EXPECT_EQ(table->index(), 2u);
    EXPECT_EQ(p->next_element_sibling(), table);
    // Removal detaches the node from the tree but leaves it readable, as the check on its parent
    // shows.
    table->remove();
    EXPECT_EQ(table->parent(), nullptr);
    EXPECT_EQ(doc.html(), "<html><p><mark>x</mark> y</span></p>\n<p>b</p></html>");
    EXPECT_EQ(html->inner_html(), "<p><mark>x</mark> y</span></p>\n<p>b</p>");

    // An unclosed or self-closed element that receives children gets an end tag.
    auto open = Document::parse("<p>a<div/>");
    // The nested div was a child of the unclosed p, so it is replaced together with the text.
    open.root().first_child()->set_inner_html("b");
    EXPECT_EQ(open.html(), "<p>b</p>");
    auto self = Document::parse("<div/>");
    self.root().first_child()->set_inner_html("x");
    EXPECT_EQ(self.html(), "<div>x</div>");

    auto text = Document::parse("<p>a <b>c</b></p>");
    text.root().first_child()->first_child()->set_text(" ");
    EXPECT_EQ(text.html(), "<p> <b>c</b></p>");
}

}  // namespace

namespace {

// Appending is held to the result of the longer way: write the inner markup, add the new text and
// parse it all again. In "<h2>a <em>b</h2>" the em is still open at the end of the inner markup,
// so the link must land inside it and not beside it.
TEST(HtmlDom, AppendingInnerHtmlEqualsSettingTheJoinedText) {
    const char* cases[] = {
        "<h2>a <em>b</em></h2>",
        "<h2>a <em>b</h2>",        // an element left open takes the new markup
        "<h2>a<b></h2>",
        "<h2/>",                   // no end tag yet
        "<h2>a",                   // unclosed
        "<h2>x<br>y<img src=i></h2>",
        "<h2>x</span></h2>",
    };
    for (const char* html : cases) {
        auto appended = Document::parse(html);
        auto joined = Document::parse(html);
        Node* a = appended.root().first_child();
        Node* j = joined.root().first_child();
        a->append_inner_html("<a href=#x></a>");
        j->set_inner_html(j->inner_html() + "<a href=#x></a>");
        EXPECT_EQ(appended.html(), joined.html()) << html;
        // The same text can come from different trees, so the structure is compared too.
        EXPECT_EQ(shape(appended.root()), shape(joined.root())) << html;
    }
}

}  // namespace

namespace {

// Guards against work that uses a stack frame per nesting level, which could exhaust the stack at
// this depth. Half of the elements stay open, so writing must also leave out end tags that the
// source did not have.
TEST(HtmlDom, DeepNestingRoundTrips) {
    std::string html;
    for (int i = 0; i < 200000; ++i) html += "<div>";
    html += "x";
    for (int i = 0; i < 100000; ++i) html += "</div>";
    auto doc = Document::parse(html);
    EXPECT_EQ(doc.html(), html);
    EXPECT_EQ(doc.root().text_content(), "x");
    EXPECT_EQ(doc.root().select("div").size(), 200000u);
}

}  // namespace

namespace {

// No span is open, so none of these end tags has a match. Looking through all open elements for
// each one would take 50000 times 50000, or 2.5 billion, steps.
TEST(HtmlDom, StrayEndTagsUnderDeepNestingAreKeptAsWritten) {
    std::string html;
    for (int i = 0; i < 50000; ++i) html += "<div>";
    for (int i = 0; i < 50000; ++i) html += "</span>";
    auto doc = Document::parse(html);
    EXPECT_EQ(doc.html(), html);
}

}  // namespace

TEST(HtmlDom, ReparsesAlikeOnlyWhenTheSerialisedTreeParsesTheSame) {
    struct Case {
        const char* html;
        // A plain function pointer is enough because the lambdas capture nothing; rows that test
        // pure parsing pass one that does nothing.
        void (*edit)(Node& root);
        bool alike;
    };
    const Case cases[] = {
        {"<p>a <b>b</b> &amp; c</p><ul><li>x</li></ul>", [](Node&) {}, true},
        {"<br><img src=a.png><hr/><x-y/>", [](Node&) {}, true},
        {"<div><!-- c --><!doctype html><?pi?><![CDATA[x]]></div>", [](Node&) {}, true},
        {"<script>if (a < b) x();</script><style>p>a{}</style>", [](Node&) {}, true},
        {"<p>x</p>", [](Node& r) { r.first_child()->set_attr("title", "plain & simple"); }, true},
        {"<p>x</p>", [](Node& r) { r.first_child()->set_inner_html("<b>y</b> z"); }, true},
        // Unclosed and stray markup parses again in a different place.
        {"<p>a", [](Node&) {}, false},
        {"<p>a</div></p>", [](Node&) {}, false},
        {"<p>x</p><p>y</p>", [](Node& r) { r.first_child()->set_inner_html("<p>inner"); }, false},
        {"<div>x</div><p>y</p>", [](Node& r) { r.first_child()->set_inner_html("</div>"); }, false},
        {"<div>x</div><p>y</p>", [](Node& r) { r.first_child()->set_inner_html("<!-- open"); }, false},
        {"<p>x</p>", [](Node& r) { r.first_child()->first_child()->set_text("a <b>c"); }, false},
        {"<script>a</script><p>z</p>", [](Node& r) { r.first_child()->first_child()->set_text("x</script>y"); }, false},
        {"<p>x</p>", [](Node& r) { r.first_child()->set_attr("title", "say \"hi\""); }, false},
        {"<p>x</p>", [](Node& r) { r.first_child()->set_attr("a b", "v"); }, false},
    };
    for (const auto& c : cases) {
        auto doc = Document::parse(c.html);
        // The edit must come before the check, since several rows parse cleanly and are spoilt by
        // the edit alone.
        c.edit(doc.root());
        EXPECT_EQ(utils::html::reparses_alike(doc.root()), c.alike) << c.html;
        // For rows expected to match, the claim is proved by really writing, parsing and
        // comparing. Rows expected to differ are checked by the returned flag alone, apart from
        // the one repeated below.
        if (c.alike) EXPECT_EQ(test_html::tree_picture(Document::parse(doc.html()).root()), test_html::tree_picture(doc.root())) << c.html;
    }
    // What the check guards against: such a tree does come back otherwise.
    auto doc = Document::parse("<p>x</p><p>y</p>");
    // The tree is written as "<p><p>inner</p><p>y</p>". On parsing, the first end tag closes the
    // inner p, so the paragraph with "y" lands inside the first one instead of beside it.
    doc.root().first_child()->set_inner_html("<p>inner");
    EXPECT_NE(test_html::tree_picture(Document::parse(doc.html()).root()), test_html::tree_picture(doc.root()));
}
