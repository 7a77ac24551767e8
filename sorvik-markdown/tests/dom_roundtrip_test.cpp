// Parse then serialise must give back every HTML that cmark-gfm writes for our notes.
// A thousand notes are put together from fragments that cover what the parser emits
// (tables, task lists, footnotes, raw HTML, entities, code, CJK text, superscript,
// description lists); SORVIK_MD_CORPUS=<dir> adds the .md files of a directory
// (<dir>/posts when it exists), e.g. the shared benchmark corpus.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "base/src/html/dom.hpp"
#include "sorvik-markdown/src/cmark/document.hpp"
#include "sorvik-markdown/tests/render_cases.hpp"

namespace fs = std::filesystem;

namespace {

// Both tests run on the same input: fragments strung together by a seeded generator, plus files
// from a directory when the environment names one. The first test renders each note and compares
// the HTML with its own parse and serialisation; the second adds hand-written notes and hands each
// to expect_dom_alike. Fragments also act on one another: "[ref][r]" is a link only in a note that
// drew the "[r]:" definition too, and the indented line after a list becomes a paragraph of its
// last item instead of code.
const char* const kFragments[] = {
    "# Heading *one*\n",
    "## Sub & heading <em>raw</em>\n",
    "Plain paragraph with **bold**, _em_, `code <x>` and a [link](http://e.org/?a=1&b=2 \"T \\\"q\\\"\").\n",
    "A line\nwith a soft break and a hard one  \nhere.\n",
    "- item one\n- item two\n  - nested [ref][r]\n",
    "1. first\n2. second\n\n   para in item\n",
    "- [ ] todo\n- [x] done\n",
    "| a | b | c |\n|:--|:-:|--:|\n| 1 | **2** | `3` |\n| x | y |\n",
    "```cpp title=\"x\"\nint a = 1 < 2 && b > 3;\n```\n",
    "    indented <code>\n",
    "> quote with <span class='q'>raw</span>\n> > nested\n",
    "<div class=\"box\" data-x=1>\n<p>raw block</p>\n</div>\n",
    "<!-- a comment -->\n",
    "Inline <kbd>Ctrl</kbd>+<kbd>C</kbd>, <br> and <img src=x.png alt=\"a\">.\n",
    "Entities: &copy; &amp; &lt; &#x4E2D; &nbsp; \"quotes\" 'single'\n",
    "Footnote here[^f] and x^2^.\n\n[^f]: The note with `code`.\n",
    "Term\n: details with *em*\n",
    "中文段落，包含一些**强调**和[链接](/zh/文章.html)。\n",
    "www.example.com and mail@example.com autolinks\n",
    "![image](pics/a%20b.png \"title\")\n",
    "---\n",
    "Text with a stray < and > and 2 < 3.\n",
    "<script>if (a < b) { x = '</p>'; }</script>\n",
    "Setext\n======\n",
    "[r]: http://ref.example.com/x?y=\"z\"\n",
};

// The fixed seed gives the same notes on each run, so a failure can be repeated. Adding, removing
// or reordering fragments changes which notes come out.
std::vector<std::string> generated_notes() {
    std::mt19937 rng(20261226);
    // Both bounds are inclusive, hence the minus one: the plain array size could pick one past the
    // last fragment.
    std::uniform_int_distribution<std::size_t> pick(0, std::size(kFragments) - 1);
    std::uniform_int_distribution<int> count(3, 14);
    std::vector<std::string> notes;
    for (int i = 0; i < 1000; ++i) {
        std::string note;
        // The count is drawn once, in the initialiser, and k then runs down; drawing it in the
        // condition would take a new number from rng at every step.
        for (int k = count(rng); k > 0; --k) {
            note += kFragments[pick(rng)];
            // The blank line keeps neighbours apart. Without it "---" after a paragraph would turn
            // that paragraph into a heading instead of giving a rule.
            note += '\n';
        }
        notes.push_back(std::move(note));
    }
    return notes;
}

// An unset variable gives no notes, but a path that does not exist makes directory_iterator throw,
// so a mistyped directory is noticed. Subdirectories are not entered.
std::vector<std::string> corpus_notes() {
    std::vector<std::string> notes;
    const char* dir = std::getenv("SORVIK_MD_CORPUS");
    if (!dir) return notes;
    fs::path root = fs::is_directory(fs::path(dir) / "posts") ? fs::path(dir) / "posts" : fs::path(dir);
    for (const auto& e : fs::directory_iterator(root)) {
        if (e.path().extension() != ".md") continue;
        std::ifstream in(e.path(), std::ios::binary);
        notes.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return notes;
}

TEST(DomRoundTrip, IdentityOnEveryRenderedNote) {
    auto notes = generated_notes();
    auto extra = corpus_notes();
    notes.insert(notes.end(), extra.begin(), extra.end());
    std::size_t failures = 0;
    for (const auto& note : notes) {
        std::string html = sorvik_markdown::cmark::Document::parse(note).render_html();
        // The wrapped form puts the same blocks one level down, below a single root element.
        std::string wrapped = "<html>" + html + "</html>";
        if (utils::html::Document::parse(html).html() != html ||
            utils::html::Document::parse(wrapped).html() != wrapped) {
            // Each failing note counts once, but only the first three are printed, as the bare
            // HTML even when just the wrapped form differs.
            if (++failures <= 3) ADD_FAILURE() << "not reproduced:\n" << html;
        }
    }
    EXPECT_EQ(failures, 0u) << "of " << notes.size();
}

// The whole pipeline's document equals parsing its HTML again, for every generated note
// and for what the passes rewrite or leave unbalanced.
TEST(DomRoundTrip, MarkdownToDomIsTheTreeOfTheWrappedHtml) {
    auto notes = generated_notes();
    auto extra = corpus_notes();
    notes.insert(notes.end(), extra.begin(), extra.end());
    // The last of these has markup inside a mark and a "#" inside code; the code is hidden as one
    // placeholder, so that "#" cannot close the span early.
    const char* const edited[] = {
        "[TOC]\n\n# One\n\n## Two\n",
        "# A\n\n{{ sorvik::toc(level=2) }}\n\n## B\n",
        "raw </html> then *more*\n\n# After\n",
        "a </div> b ==c== and ~d~\n",
        "<div>\n\nopen ==mark <b>x\n\n</div>\n",
        "{.lead id=intro}\ntext here\n\n[text](url){.btn} tail\n",
        "# Same\n\n# Same\n\n# T {#custom}\n",
        "<!-- open\n\n# After\n",
        "==a `x` *b* c== {.r}#a `c#d` b#\n",
    };
    notes.insert(notes.end(), std::begin(edited), std::end(edited));
    for (const auto& note : notes) sorvik_markdown::testing::expect_dom_alike(note);
}

}  // namespace
