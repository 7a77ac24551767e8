// One pack file's text to its messages.
#include <gtest/gtest.h>

#include <map>

#include "i18n/src/pack.hpp"

namespace {

// The hash map has no fixed order; an ordered copy compares directly with the expected map and
// prints readably when a case fails.
std::map<std::string, std::string> sorted(const i18n::LangMessage& messages) { return {messages.begin(), messages.end()}; }

// Each case is a complete pack text with every message it should give, so an extra message fails
// the case just as a missing one does.
TEST(LoadPack, MessagesByHeading) {
    struct Case {
        const char* name;
        std::string text;
        std::map<std::string, std::string> messages;
    };
    // The cases mostly probe where a message ends. Blank lines around a text go, but those inside
    // stay: "- a\n\n  b" keeps its gap. A "#" line inside a code fence is text, while one inside a
    // quote does start a message, whose text keeps its "> " marker. Only "=" underlines make keys,
    // since "---" gives a level-2 heading.
    const std::vector<Case> cases = {
        {"raw markdown, not html", "# Hello\nHello *world*\n", {{"Hello", "Hello *world*"}}},
        {"blanks around the key", "#    Welcome   \n\n  body  \n", {{"Welcome", "body"}}},
        {"closing sequence stays", "# Home #\nhome\n", {{"Home #", "home"}}},
        {"text before the first heading", "intro\n\n# A\na\n", {{"A", "a"}}},
        {"heading without content", "# A\n# B\npara\n", {{"B", "para"}}},
        {"last heading empty, final break", "# A\na\n# B\n", {{"A", "a"}}},
        {"last heading empty, no final break", "# A\na\n# B", {{"A", "a"}}},
        {"empty key", "#\nlost\n# K\nkept", {{"K", "kept"}}},
        {"later duplicate wins", "# D\nfirst\n# D\nsecond\n", {{"D", "second"}}},
        {"lower headings belong to the message", "# A\n## Sub\ntext\n### Deeper\n", {{"A", "## Sub\ntext\n### Deeper"}}},
        {"list ends before the next heading", "# L\n- a\n- b\n\n\n\n# M\nm\n", {{"L", "- a\n- b"}, {"M", "m"}}},
        {"loose list item", "# L\n- a\n\n  b\n\n\n# M\nm", {{"L", "- a\n\n  b"}, {"M", "m"}}},
        {"code block kept as written", "# C\n\n```\n# not a heading\n```\n\n# N\nn", {{"C", "```\n# not a heading\n```"}, {"N", "n"}}},
        {"html kept", "# H\n<b>bold</b>\n", {{"H", "<b>bold</b>"}}},
        {"underlined heading", "Title\n=====\nbody\n", {{"Title", "body"}}},
        {"underlined heading at the end", "# A\na\n\nTitle\n=====", {{"A", "a"}}},
        {"underlined heading over two lines", "Foo\nbar\n===\n\nx\n", {{"Foo\nbar", "x"}}},
        {"underlined heading with blanks", "  Spaced  \n  ===  \nbody", {{"Spaced", "body"}}},
        {"level-2 underline is no key", "# A\nSub\n---\ntext", {{"A", "Sub\n---\ntext"}}},
        {"windows line breaks", "# A\r\nline one\r\nline two\r\n# B\r\nb\r\n", {{"A", "line one\r\nline two"}, {"B", "b"}}},
        {"heading in a quote starts a message", "# A\na\n> # Q\n> quoted\n", {{"A", "a"}, {"Q", "> quoted"}}},
        {"empty text", "", {}},
    };
    // EXPECT rather than ASSERT lets the remaining cases run after a failure, and the case name
    // tells which one broke.
    for (const Case& c : cases) EXPECT_EQ(sorted(i18n::load_pack(c.text)), c.messages) << c.name;
}

}  // namespace
