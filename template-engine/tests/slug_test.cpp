/*
 * Pins two functions: slugify, which turns UTF-8 text into lowercase words joined by single
 * hyphens, and ascii_approximation, which gives an ASCII spelling for one code point. The first
 * table checks whole strings, the second single code points, and the last test scans a range. An
 * empty approximation differs from none: U+0301 vanishes inside a word, while U+1F9E7 splits "a"
 * and "b" with a hyphen.
 */
#include "template-engine/src/slug/slug.hpp"

#include <gtest/gtest.h>

using temra::slug::ascii_approximation;
using temra::slug::slugify;

namespace {

TEST(Slug, Examples) {
    struct Case { const char* in; const char* slug; };
    const Case cases[] = {
        {"Hello, World!", "hello-world"},
        {"中文 标题", "zhong-wen-biao-ti"},
        {"Déjà Vu", "deja-vu"},
        {"Straße", "strasse"},
        {"€100", "eur100"},
        {"--a--b--", "a-b"},
        {"  --  ", ""},
        {"", ""},
        {"Æsir © 2024…", "aesir-c-2024"},
        {"e\u0301t\u00E9\uFEFF", "ete"},              // combining accent and BOM feed nothing
        {"I \U0001F600 it", "i-grinning-it"},
        {"a\U0001F9E7b", "a-b"},                     // no approximation: one "-"
        {"\U0001F9E7", ""},
        {"ÜBER_uns", "uber-uns"},
        {"ひらがな カタカナ", "hiragana-katakana"},
        {"한국어", "hangugeo"},
        {"Привет мир", "privet-mir"},
        {"a\xFF" "b", "a-b"},                         // ill-formed byte
    };
    for (const auto& c : cases) EXPECT_EQ(slugify(c.in), c.slug) << c.in;
}

TEST(Slug, Approximations) {
    struct Case { char32_t cp; std::optional<std::string_view> approx; };
    const Case cases[] = {
        {U'a', "a"}, {U'-', "-"}, {U'é', "e"}, {U'Ü', "U"}, {U'ß', "ss"}, {U'æ', "ae"},
        {U'中', "Zhong "}, {U'€', "EUR"}, {U'©', "(c)"}, {U'…', " .."},
        {char32_t{0x1F600}, "grinning "}, {char32_t{0x301}, ""}, {char32_t{0xFEFF}, ""},
        {char32_t{0x1F9E7}, std::nullopt}, {char32_t{0x10FFFF}, std::nullopt},
        {char32_t{0xE000}, std::nullopt},   // private use
        {char32_t{0x0378}, std::nullopt},   // unassigned
    };
    for (const auto& c : cases) EXPECT_EQ(ascii_approximation(c.cp), c.approx) << std::hex << static_cast<unsigned>(c.cp);
}

TEST(Slug, TableIsAsciiEverywhere) {
    // The range covers the first two Unicode planes. Code points without an approximation are
    // skipped. Bytes are read as unsigned char because, where plain char is signed, a byte of 0x80
    // or more would be negative and pass the comparison.
    for (char32_t cp = 0; cp < 0x20000; ++cp) {
        auto a = ascii_approximation(cp);
        if (!a) continue;
        for (unsigned char c : *a) ASSERT_LT(c, 0x80) << std::hex << static_cast<unsigned>(cp);
    }
}

}  // namespace
