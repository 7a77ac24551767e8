// Micro-benchmarks of the engine's shared lower layers (value, Unicode, regex, slug).
#include <benchmark/benchmark.h>

#include "template-engine/src/regex/regex.hpp"
#include "template-engine/src/slug/slug.hpp"
#include "template-engine/src/unicode/unicode.hpp"
#include "template-engine/src/value/value.hpp"

using namespace temra;

namespace {

// The output string is declared outside the timed loop and only cleared between rounds, so it
// keeps its buffer and the timing is mostly number formatting. The factor spreads the inputs from
// 0 to 999 * 7919 = 7911081, which covers one to seven digits.
void BM_OutputIntegers(benchmark::State& state) {
    std::string out;
    for (auto _ : state) {
        out.clear();
        for (std::uint64_t i = 0; i < 1000; ++i) value::append_integer(out, i * 7919);
        benchmark::DoNotOptimize(out);
    }
    // Counting 1000 items per iteration makes the reported rate one of single integers, so this
    // factor has to follow the inner loop's bound.
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_OutputIntegers);

// Same scheme as the integer benchmark, with fractional inputs from 0 up to about 369.63.
void BM_OutputFloats(benchmark::State& state) {
    std::string out;
    for (auto _ : state) {
        out.clear();
        for (int i = 0; i < 1000; ++i) value::append_output_float(out, i * 0.37);
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_OutputFloats);

void BM_EscapeHtml(benchmark::State& state) {
    const std::string text = "<a href=\"/x?a=1&b=2\">Tom's page</a> and some plain text around it";
    std::string out;
    for (auto _ : state) {
        out.clear();
        value::append_escape_html(out, text);
        benchmark::DoNotOptimize(out);
    }
    // The byte rate is based on the input text; the escaped output can be longer and is not what
    // is counted.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_EscapeHtml);

value::Json sample() {
    value::Json items = value::Json::array();
    // Inside the braces, a list of key and value pairs becomes a JSON object, while the two plain
    // strings under "tags" become an array. The score is a float in each element, even where it is
    // whole, as with 2 * 1.5 = 3.0.
    for (int i = 0; i < 100; ++i)
        items.push_back({{"id", i}, {"title", "Post " + std::to_string(i)}, {"score", i * 1.5}, {"tags", {"a", "b"}}});
    return items;
}

void BM_JsonCompact(benchmark::State& state) {
    const value::Json v = sample();
    for (auto _ : state) benchmark::DoNotOptimize(value::to_json(v));
}
BENCHMARK(BM_JsonCompact);

void BM_JsonEqual(benchmark::State& state) {
    // Two separately built but equal arrays: no difference lets the comparison stop early.
    const value::Json a = sample(), b = sample();
    for (auto _ : state) benchmark::DoNotOptimize(value::json_equal(a, b));
}
BENCHMARK(BM_JsonEqual);

void BM_GraphemeCountNonAscii(benchmark::State& state) {
    // The text holds graphemes made of several code points: an e followed by a combining accent,
    // and two regional indicators that form one flag.
    const std::string text = "Déjà vu — 中文标题 e\u0301 \U0001F1EB\U0001F1F7 and more text";
    for (auto _ : state) benchmark::DoNotOptimize(unicode::grapheme_count(text));
}
BENCHMARK(BM_GraphemeCountNonAscii);

void BM_Upper(benchmark::State& state) {
    const std::string text = "straße und Öl, ΟΔΟΣ";
    for (auto _ : state) benchmark::DoNotOptimize(unicode::to_upper(text));
}
BENCHMARK(BM_Upper);

void BM_Slugify(benchmark::State& state) {
    const std::string text = "Déjà Vu: 中文 标题 — Hello, World! €100";
    for (auto _ : state) benchmark::DoNotOptimize(slug::slugify(text));
}
BENCHMARK(BM_Slugify);

void BM_RegexStripTags(benchmark::State& state) {
    // Being static, the pattern is compiled on the first call and stays out of the timed loop. The
    // comment alternative comes first, so a comment containing ">" is matched whole instead of
    // being cut at that character.
    static const regex::Regex re = regex::Regex::must("(<!--.*?-->|<[^>]*>)");
    const std::string html = "<p>Hello <b>world</b><!-- note --> and <a href=\"#\">link</a></p>";
    for (auto _ : state) benchmark::DoNotOptimize(re.replace_all(html, ""));
}
BENCHMARK(BM_RegexStripTags);

void BM_RegexTitleWords(benchmark::State& state) {
    // The second group may match nothing, so a one-letter word still matches and both groups take
    // part in each match. The callback relies on this when it dereferences them; "the" is split
    // into "t" and "he".
    static const regex::Regex re = regex::Regex::must("\\b(?P<first>\\w)(?P<rest>\\w*)\\b");
    const std::string text = "the quick brown fox jumps over the lazy dog";
    for (auto _ : state)
        benchmark::DoNotOptimize(re.replace_all(text, [](const regex::Captures& c, std::string& out) {
            out += unicode::to_upper(*c.name("first"));
            out += unicode::to_lower(*c.name("rest"));
        }));
}
BENCHMARK(BM_RegexTitleWords);

}  // namespace
