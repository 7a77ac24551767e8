#include "template-engine/src/unicode/unicode.hpp"

#include <gtest/gtest.h>

#include <thread>

using namespace temra::unicode;

namespace {

TEST(UnicodeCase, FullMappings) {
    struct Case { const char* in; const char* upper; const char* lower; const char* cap; };
    const Case cases[] = {
        {"straße", "STRASSE", "straße", "Straße"},
        {"ΟΔΟΣ", "ΟΔΟΣ", "οδος", "Οδος"},
        {"ΣΑΣ ΣΑΣ.", "ΣΑΣ ΣΑΣ.", "σας σας.", "Σας σας."},
        {"ﬁx", "FIX", "ﬁx", "FIx"},
        {"ßx", "SSX", "ßx", "SSx"},
        {"hELLO wORLD", "HELLO WORLD", "hello world", "Hello world"},
        {"İstanbul", "İSTANBUL", "i̇stanbul", "İstanbul"},  // root locale: no Turkish tailoring
        {"", "", "", ""},
        {"abc-1", "ABC-1", "abc-1", "Abc-1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(to_upper(c.in), c.upper) << c.in;
        EXPECT_EQ(to_lower(c.in), c.lower) << c.in;
        EXPECT_EQ(capitalize(c.in), c.cap) << c.in;
    }
    // A lone capital sigma has no cased letter before it: it stays a medial sigma.
    EXPECT_EQ(to_lower("Σ"), "σ");
}

TEST(UnicodeProperties, WhiteSpaceAndWordChars) {
    for (char32_t cp : {0x09, 0x0A, 0x0D, 0x20, 0x85, 0xA0, 0x1680, 0x2000, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000})
        EXPECT_TRUE(is_white_space(cp)) << std::hex << static_cast<unsigned>(cp);
    for (char32_t cp : {0x1C, 0x1F, 0x200B, 0xFEFF, 0x41})
        EXPECT_FALSE(is_white_space(cp)) << std::hex << static_cast<unsigned>(cp);
    for (char32_t cp : {U'a', U'Z', U'_', U'7', U'é', U'中', char32_t{0x301}, char32_t{0x200D}, char32_t{0x2160} /* Ⅰ, Nl but Alphabetic */})
        EXPECT_TRUE(is_word_char(cp)) << std::hex << static_cast<unsigned>(cp);
    for (char32_t cp : {U'-', U'\'', U' ', U'.', char32_t{0xB2} /* ², No */, U'€'})
        EXPECT_FALSE(is_word_char(cp)) << std::hex << static_cast<unsigned>(cp);
}

TEST(UnicodeWhitespace, TrimAndWords) {
    EXPECT_EQ(trim("\u00A0\u3000 a b \t\n"), "a b");
    EXPECT_EQ(trim("\u200Bx\u200B"), "\u200Bx\u200B");
    EXPECT_EQ(trim_start("  a "), "a ");
    EXPECT_EQ(trim_end("  a \u2028"), "  a");
    EXPECT_EQ(trim("   "), "");
    EXPECT_EQ(trim(""), "");
    EXPECT_EQ(trim_end("a\xFF "), "a\xFF");
    struct Case { const char* s; size_t words; };
    for (const Case& c : {Case{"", 0}, Case{"   ", 0}, Case{"  a  b ", 2}, Case{"a-b, c", 2}, Case{"x\u3000y", 2}})
        EXPECT_EQ(count_words(c.s), c.words) << c.s;
}

TEST(UnicodeGraphemes, Clusters) {
    struct Case { std::string s; std::vector<size_t> bounds; };
    const Case cases[] = {
        {"", {0}},
        {"ab", {0, 1, 2}},
        {"a\r\nb", {0, 1, 3, 4}},
        {"e\u0301x", {0, 3, 4}},                                  // letter + combining acute
        {"\U0001F1EB\U0001F1F7!", {0, 8, 9}},                     // flag from two regional indicators
        {"\U0001F468\u200D\U0001F469\u200D\U0001F467", {0, 18}},  // ZWJ family
        {"中文", {0, 3, 6}},
        {"中文，\n好。a", {0, 3, 6, 9, 10, 13, 16, 17}},             // characters that stand alone
        {"中\r\n文", {0, 3, 5, 8}},                                  // CR LF among CJK
        {"中文\u0301x", {0, 3, 8, 9}},                                // a combining mark joins the CJK before it
        {"\uD55C\u1100\u1161x", {0, 3, 9, 10}},                       // Hangul syllable, then L V jamo
        {"\u00E9\U0001F1EB\U0001F1F7", {0, 2, 10}},                  // regional indicators after Latin
    };
    for (const auto& c : cases) {
        EXPECT_EQ(grapheme_boundaries(c.s), c.bounds) << c.s;
        EXPECT_EQ(grapheme_count(c.s), c.bounds.size() - 1) << c.s;
    }
    EXPECT_EQ(grapheme_prefix_bytes("e\u0301xyz", 1), 3u);
    EXPECT_EQ(grapheme_prefix_bytes("Hello", 4), 4u);
    EXPECT_EQ(grapheme_prefix_bytes("Hello", 0), 0u);
    EXPECT_EQ(grapheme_prefix_bytes("Hello", 9), 5u);
    EXPECT_EQ(grapheme_prefix_bytes("", 3), 0u);
}

// The prefix of n graphemes takes a shortcut over plain ASCII eight bytes at a time; at
// every n it must end where the full boundary walk puts the n-th boundary: a CR LF or a
// combining mark anywhere in the first words, right at the cut, or just after it.
TEST(UnicodeGraphemes, PrefixAgreesWithTheBoundariesAtEveryLength) {
    const std::vector<std::string> texts = {
        "plain ascii text that is longer than two words",
        "ab\r\ncdefghijklmnopq",
        "abcdefg\r\nhijklmnop",
        "abcdefgh\r\nijklmnop",
        "abcdefghijklmno\r\npq",
        "abcdefghijklmnop\u0301q",
        "abcdefg\u0301hijklmnopq",
        "abcdefghij\u4E2D\u6587klmnopq",
        "\r\r\n\n\r\nabcdefghijkl\r",
        "\u4E2D\u6587\u5185\u5BB9\uFF0C\u3002ab\u3400",                // ideographs and punctuation only
        "\u4E2D\u6587\u0301\u5185\u5BB9",                          // a mark joins the ideograph before it
        "\u4E2D\u6587\u5185\U0001F1EB\U0001F1F7\u5BB9",             // regional indicators after ideographs
        "\u4E2D\u6587\r\n\u5185\u200D\u5BB9",                      // CR LF and a joiner among them
        "\u4E2D\u6587\xFF\u5185",                                   // an ill-formed byte
    };
    for (const std::string& text : texts) {
        std::vector<size_t> bounds = grapheme_boundaries(text);
        for (size_t n = 0; n <= bounds.size() + 1; ++n) {
            size_t expected = n < bounds.size() ? bounds[n] : text.size();
            EXPECT_EQ(grapheme_prefix_bytes(text, n), expected) << text << " n=" << n;
        }
    }
    for (size_t len = 0; len <= 20; ++len) {
        std::string text(len, 'a');
        EXPECT_TRUE(is_ascii(text)) << len;
        for (size_t at = 0; at < len; ++at) {
            std::string high = text;
            high[at] = static_cast<char>(0xC3);
            EXPECT_FALSE(is_ascii(high)) << len << " " << at;
        }
    }
}

TEST(UnicodeGraphemes, SafeAcrossThreads) {
    std::vector<std::thread> threads;
    std::atomic<int> bad{0};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 500; ++i)
                if (grapheme_count("e\u0301中\U0001F1EB\U0001F1F7") != 3) ++bad;
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(bad.load(), 0);
}

TEST(UnicodeUtf8, DecodeAndAppend) {
    EXPECT_EQ(decode("é", 0).cp, U'é');
    EXPECT_EQ(decode("é", 0).len, 2u);
    EXPECT_EQ(decode("\xFF" "a", 0).cp, 0xFFFDu);
    EXPECT_EQ(decode("\xFF" "a", 0).len, 1u);
    std::string s;
    append_utf8(s, U'😀');
    append_utf8(s, 0xD800);
    EXPECT_EQ(s, "😀\xEF\xBF\xBD");
}

}  // namespace
