// The text filters through a default template set: main paths, argument checks in
// their order, and the Unicode cases (full case mapping, final sigma, White_Space,
// graphemes, word characters, transliteration).
#include "template-engine/tests/builtins_test_support.hpp"

namespace {

using builtins_test::FilterCase;
using builtins_test::run_filter_cases;

// Mappings may change the length: the sharp s becomes SS and the fi ligature becomes FI.
// Lowercasing sigma depends on its position: at the end of a word it takes the final form, at the
// start of one the ordinary form.
TEST(BuiltinStringFilters, CaseMapping) {
    // `capitalize` treats the text as a whole and lowercases everything after the first character,
    // while `title` restarts at each word. Underscores and digits continue a word, so `x_Y9z`
    // becomes `X_y9z`, but an apostrophe or a hyphen ends it, hence `Don'T`. In the `node.JS` row
    // the n follows an ideograph and so is not a word start; the dot then begins a new word,
    // giving `Js`.
    run_filter_cases({
        {"upper", R"("straße")", "{}", R"("STRASSE")"},
        {"upper", R"("ﬁne")", "{}", R"("FINE")"},
        {"lower", R"("ΟΔΟΣ")", "{}", R"("οδος")"},
        {"lower", R"("ΟΔΟΣ ΣΑ")", "{}", R"("οδος σα")"},
        {"lower", R"("HeLLo")", "{}", R"("hello")"},
        {"capitalize", R"("ßx")", "{}", R"("SSx")"},
        {"capitalize", R"("hELLO wORLD")", "{}", R"("Hello world")"},
        {"capitalize", R"("")", "{}", R"("")"},
        {"title", R"("don't stop")", "{}", R"("Don'T Stop")"},
        {"title", R"("hello_world")", "{}", R"("Hello_world")"},
        {"title", R"("hELLO wORLD-wide")", "{}", R"("Hello World-Wide")"},
        {"title", R"("élan ßig")", "{}", R"("Élan SSig")"},
        {"title", R"("")", "{}", R"("")"},
        {"title", R"("3rd  ROUND: x_Y9z & <b>")", "{}", R"("3rd  Round: X_y9z & <B>")"},
        {"title", R"("ünder the_sea")", "{}", R"("Ünder The_sea")"},
        // Ideographs are caseless word characters; CJK and fullwidth punctuation is not.
        {"title", R"j("从零开始学习node.JS (9)")j", "{}", R"j("从零开始学习node.Js (9)")j"},
        {"title", R"("hello世界 wORLD，再见！abc")", "{}", R"("Hello世界 World，再见！Abc")"},
        {"title", R"("「引用」heLLo…done—x")", "{}", R"("「引用」Hello…Done—X")"},
        {"title", R"("ab＿cd efGH")", "{}", R"("Ab＿cd Efgh")"},
        {"title", R"("中文 ＡＢＣ ｘab")", "{}", R"("中文 Ａｂｃ Ｘab")"},
        {"title", R"("中文 élan")", "{}", R"("中文 Élan")"},
    });
}

// What counts as white space is the Unicode White_Space property: U+00A0 and U+3000 are trimmed,
// while the zero width space U+200B and the control character U+001F stay.
TEST(BuiltinStringFilters, WhitespaceAndWords) {
    // `wordcount` counts the runs between white space, so repeated blanks add no empty words and
    // punctuation does not split: `a-b, c` is 2.
    run_filter_cases({
        {"trim", R"("\u00a0 a b \u3000\n")", "{}", R"("a b")"},
        {"trim", R"("\u200ba\u200b")", "{}", R"("\u200ba\u200b")"},
        {"trim", R"("\u001fa")", "{}", R"("\u001fa")"},
        {"trim_start", R"("  a  ")", "{}", R"("a  ")"},
        {"trim_end", R"("  a  ")", "{}", R"("  a")"},
        {"wordcount", R"("")", "{}", "0"},
        {"wordcount", R"("   ")", "{}", "0"},
        {"wordcount", R"("  a  b ")", "{}", "2"},
        {"wordcount", R"("a-b, c")", "{}", "2"},
        {"wordcount", R"("中文\u3000标题")", "{}", "2"},
    });
}

// The pattern is removed as a whole and as often as it fits: `xx` goes twice from `xxxx`, while
// `aa` fits only once at the end of `aaa` and leaves one letter. An empty pattern leaves the text
// as it is.
TEST(BuiltinStringFilters, TrimMatches) {
    // After JSON decoding, the doubled backslash patterns are two characters, a backslash and a
    // letter. `trim_start_matches` takes such an `n` or `t` pair as a real newline or tab. The `r`
    // pair is not translated by `trim_end_matches`: it removes a literal backslash and r but
    // leaves a carriage return in place.
    run_filter_cases({
        {"trim_start_matches", R"("xxa")", R"({"pat": "x"})", R"("a")"},
        {"trim_start_matches", R"("xxxx")", R"({"pat": "xx"})", R"("")"},
        {"trim_start_matches", R"("\n\nab")", R"({"pat": "\\n"})", R"("ab")"},
        {"trim_start_matches", R"("\t\tab")", R"({"pat": "\\t"})", R"("ab")"},
        {"trim_start_matches", R"("ab")", R"({"pat": ""})", R"("ab")"},
        {"trim_end_matches", R"("aaa")", R"({"pat": "aa"})", R"("a")"},
        {"trim_end_matches", R"("a\\r")", R"({"pat": "\\r"})", R"("a")"},
        {"trim_end_matches", R"("a\r")", R"({"pat": "\\r"})", R"("a\r")"},
        {"trim_end_matches", R"("ab")", R"({"pat": ""})", R"("ab")"},
        {"trim_start_matches", R"("x")", "{}",
         "error: Filter `trim_start_matches` expected an arg called `pat`"},
        {"trim_end_matches", R"("x")", "{}", "error: Filter `trim_end_matches` expected an arg called `pat`"},
        {"trim_end_matches", R"("x")", R"({"pat": 1})",
         "error: Filter `trim_end_matches` received an incorrect type for arg `pat`: got `1` but expected a String"},
    });
}

// The limit covers only the kept text; the end marker comes on top, so length 2 with three dots
// gives five characters. The marker appears only when something was cut: five letters at length 5
// stay bare, and empty text stays empty even at length 0.
TEST(BuiltinStringFilters, TruncateCountsGraphemes) {
    // Longer than the default limit of 255, so the row that passes only an unnamed argument must
    // cut it.
    std::string long_text(300, 'a');
    // `length` has to be a non-negative integer; 2.0 and -1 are refused and not converted. The
    // last row has both a wrong value and a wrong `length`, and the error names the value, so that
    // check comes first.
    run_filter_cases({
        {"truncate", R"("Hello")", R"({"length": 4})", R"("Hell…")"},
        {"truncate", R"("Hello")", R"({"length": 5})", R"("Hello")"},
        {"truncate", R"("Hello")", R"({"length": 0})", R"("…")"},
        {"truncate", R"("")", R"({"length": 0})", R"("")"},
        {"truncate", R"("Hello")", R"({"length": 2, "end": ""})", R"("He")"},
        {"truncate", R"("Hello")", R"({"length": 2, "end": "..."})", R"("He...")"},
        // "e" with U+0301 is one grapheme, a flag and a ZWJ family too.
        {"truncate", R"("e\u0301e\u0301e")", R"({"length": 2})", R"("e\u0301e\u0301…")"},
        {"truncate", R"("e\u0301")", R"({"length": 1})", R"("e\u0301")"},
        {"truncate", R"("🇫🇷🇩🇪")", R"({"length": 1})", R"("🇫🇷…")"},
        {"truncate", R"("👨‍👩‍👧x")", R"({"length": 1})", R"("👨‍👩‍👧…")"},
        {"truncate", R"("a\r\nb")", R"({"length": 2})", R"("a\r\n…")"},
        {"truncate", R"("中文内容")", R"({"length": 2})", R"("中文…")"},
        {"truncate", R"("中文")", R"({"length": 2})", R"("中文")"},
        {"truncate", R"("中文e\u0301")", R"({"length": 3})", R"("中文e\u0301")"},
        // An unnamed first argument is not `length`: the default 255 applies.
        {"truncate", "\"" + long_text + "\"", R"({"__": 10})", "\"" + std::string(255, 'a') + "…\""},
        {"truncate", R"("abc")", R"({"length": "ten"})",
         R"(error: Filter `truncate` received an incorrect type for arg `length`: got `"ten"` but expected a usize)"},
        {"truncate", R"("abc")", R"({"length": 2.0})",
         "error: Filter `truncate` received an incorrect type for arg `length`: got `2.0` but expected a usize"},
        {"truncate", R"("abc")", R"({"length": -1})",
         "error: Filter `truncate` received an incorrect type for arg `length`: got `-1` but expected a usize"},
        {"truncate", R"("abc")", R"({"length": 1, "end": 0})",
         "error: Filter `truncate` received an incorrect type for arg `end`: got `0` but expected a String"},
        {"truncate", "[1]", R"({"length": "x"})",
         "error: Filter `truncate` was called on an incorrect value: got `[1]` but expected a String"},
    });
}

// Matches are taken from the left without overlap: in `aaa` the first two letters become b and one
// remains, giving `ba`, and `a--b---c` splits into a, b and `-c`. Patterns and replacements are
// plain text, so `$1` has no special meaning.
TEST(BuiltinStringFilters, ReplaceAndSplit) {
    // An empty pattern matches at every character boundary, both ends included: `replace` gives
    // `-a-b-`, and `split` yields an empty first and last part. The accented letter is not cut
    // between its bytes. Checks run in the order value, `from`, `to`, so 5 without arguments
    // reports the value. `split` keeps empty parts, and empty text gives one empty part, not an
    // empty list. It also reads a backslash and n as a newline.
    run_filter_cases({
        {"replace", R"("a.b.c")", R"({"from": ".", "to": "::"})", R"("a::b::c")"},
        {"replace", R"("aaa")", R"({"from": "aa", "to": "b"})", R"("ba")"},
        {"replace", R"("ab")", R"({"from": "", "to": "-"})", R"("-a-b-")"},
        {"replace", R"("é")", R"({"from": "", "to": "-"})", R"("-é-")"},
        {"replace", R"("a$1")", R"({"from": "$1", "to": "\\0"})", R"("a\\0")"},
        {"replace", R"("x")", "{}", "error: Filter `replace` expected an arg called `from`"},
        {"replace", R"("x")", R"({"to": "y"})", "error: Filter `replace` expected an arg called `from`"},
        {"replace", R"("x")", R"({"from": "x"})", "error: Filter `replace` expected an arg called `to`"},
        {"replace", R"("x")", R"({"from": 1, "to": "y"})",
         "error: Filter `replace` received an incorrect type for arg `from`: got `1` but expected a String"},
        {"replace", R"("x")", R"({"from": "x", "to": null})",
         "error: Filter `replace` received an incorrect type for arg `to`: got `null` but expected a String"},
        {"replace", "5", "{}", "error: Filter `replace` was called on an incorrect value: got `5` but expected a String"},
        {"split", R"("a,,b,")", R"({"pat": ","})", R"(["a", "", "b", ""])"},
        {"split", R"(",a")", R"({"pat": ","})", R"(["", "a"])"},
        {"split", R"("")", R"({"pat": ","})", R"([""])"},
        {"split", R"("abc")", R"({"pat": ","})", R"(["abc"])"},
        {"split", R"("ab")", R"({"pat": ""})", R"(["", "a", "b", ""])"},
        {"split", R"("a--b---c")", R"({"pat": "--"})", R"(["a", "b", "-c"])"},
        {"split", R"("a\nb\tc")", R"({"pat": "\\n"})", R"(["a", "b\tc"])"},
        {"split", R"("a,b")", R"({"__": ","})", "error: Filter `split` expected an arg called `pat`"},
        {"split", R"("a,b")", R"({"pat": [","]})",
         R"(error: Filter `split` received an incorrect type for arg `pat`: got `[","]` but expected a String)"},
    });
}

// `striptags` removes from an opening bracket to the next closing one, even in `a < b and c > d`,
// where the two blanks around the gap remain. A comment on one line goes as a whole, inner bracket
// included. A comment with a line break is treated as a tag that ends at its first closing
// bracket, so the rest stays; an ordinary tag may span lines.
TEST(BuiltinStringFilters, MarkupFilters) {
    // `linebreaksbr` replaces CRLF and LF but keeps a lone CR. `spaceless` removes white space
    // only when it lies directly between a closing and an opening bracket, so blanks next to text
    // survive. Unlike `escape`, `escape_xml` leaves the slash alone and writes the apostrophe as
    // `&apos;`. Neither recognises existing entities, so `&amp;` is escaped again.
    run_filter_cases({
        {"linebreaksbr", R"("a\r\nb\nc\rd")", "{}", R"("a<br>b<br>c\rd")"},
        {"striptags", R"("<p>Hi <b>there</b></p>")", "{}", R"("Hi there")"},
        {"striptags", R"("a < b and c > d")", "{}", R"("a  d")"},
        {"striptags", R"("x<!-- a > b-->y")", "{}", R"("xy")"},
        {"striptags", R"("<!-- a > b\n -->")", "{}", R"(" b\n -->")"},
        {"striptags", R"("<a\nhref=x>t</a>")", "{}", R"("t")"},
        {"spaceless", R"("<p>\n  <b>")", "{}", R"("<p><b>")"},
        {"spaceless", R"("<p>\u3000<b> x </b>")", "{}", R"("<p><b> x </b>")"},
        {"spaceless", R"("a  <b>")", "{}", R"("a  <b>")"},
        {"escape", R"("&<>\"'/x")", "{}", R"("&amp;&lt;&gt;&quot;&#x27;&#x2F;x")"},
        {"escape_xml", R"("&<>\"'/x")", "{}", R"("&amp;&lt;&gt;&quot;&apos;/x")"},
        {"escape", R"("&amp;")", "{}", R"("&amp;amp;")"},
        {"addslashes", R"("a\\b\"c'd")", "{}", R"("a\\\\b\\\"c\\'d")"},
        {"addslashes", R"("plain")", "{}", R"("plain")"},
    });
}

// Characters outside ASCII are encoded byte by byte from UTF-8, so é becomes `%C3%A9`. `urlencode`
// keeps slashes and percent signs, which lets `a%20b` pass unchanged. The strict form encodes
// them, and also the hyphen, dot, underscore and tilde, leaving only letters and digits.
TEST(BuiltinStringFilters, UrlEncoding) {
    run_filter_cases({
        {"urlencode", R"("a b/é%")", "{}", R"("a%20b/%C3%A9%")"},
        {"urlencode_strict", R"("a b/é%")", "{}", R"("a%20b%2F%C3%A9%25")"},
        {"urlencode", R"("-._~?&=+")", "{}", R"("-._~%3F%26%3D%2B")"},
        {"urlencode_strict", R"("-._~Az9")", "{}", R"("%2D%2E%5F%7EAz9")"},
        {"urlencode", R"("a%20b")", "{}", R"("a%20b")"},
    });
}

// Text is first transliterated to ASCII and lowercased; then each run of other characters becomes
// a single hyphen, with none at either end. Input made only of separators therefore gives an empty
// slug.
TEST(BuiltinStringFilters, Slugify) {
    // A symbol that has a transliteration turns into words, such as `grinning`, while one without
    // acts as a separator, as in `a-b`. The combining accent and U+FEFF vanish without leaving a
    // hyphen, so `etoile` stays one word.
    run_filter_cases({
        {"slugify", R"("Hello, World!")", "{}", R"("hello-world")"},
        {"slugify", R"("中文 标题")", "{}", R"("zhong-wen-biao-ti")"},
        {"slugify", R"("Déjà Vu")", "{}", R"("deja-vu")"},
        {"slugify", R"("Straße")", "{}", R"("strasse")"},
        {"slugify", R"("Ærø Ünd")", "{}", R"("aero-und")"},
        {"slugify", R"("€100")", "{}", R"("eur100")"},
        {"slugify", R"("© 2024 …ok")", "{}", R"("c-2024-ok")"},
        {"slugify", R"("😀 smile")", "{}", R"("grinning-smile")"},
        {"slugify", R"("e\u0301\ufefftoile")", "{}", R"("etoile")"},
        {"slugify", R"("a🧧b")", "{}", R"("a-b")"},
        {"slugify", R"("--a--b--")", "{}", R"("a-b")"},
        {"slugify", R"("  --  ")", "{}", R"("")"},
    });
}

// Every text filter refuses a non-string value with its own name; `escape` reports
// itself as escape_html.
TEST(BuiltinStringFilters, NonStringValuesAreRefused) {
    const char* names[] = {"upper", "lower", "trim", "trim_start", "trim_end", "trim_start_matches",
                           "trim_end_matches", "truncate", "wordcount", "replace", "capitalize", "title",
                           "linebreaksbr", "striptags", "spaceless", "urlencode", "urlencode_strict",
                           "escape_xml", "slugify", "addslashes", "split"};
    std::vector<FilterCase> cases;
    for (const char* name : names) {
        // Each literal serves both as the input and as the text quoted in the message, so it has
        // to be written just as the filter prints it: compact, with 1.0 keeping its fraction. The
        // arguments stay empty even for filters that require some, such as `replace`, which shows
        // that the value is checked before them. With 21 names and 5 values this makes 105 rows.
        for (const char* value : {"42", "true", "null", "[\"a\"]", "{\"a\":1.0}"})
            cases.push_back({name, value, "{}",
                             std::string("error: Filter `") + name + "` was called on an incorrect value: got `" +
                                 value + "` but expected a String"});
    }
    // Added separately because the loop builds the expected message from the registered name,
    // which differs here.
    cases.push_back({"escape", "42", "{}",
                     "error: Filter `escape_html` was called on an incorrect value: got `42` but expected a String"});
    run_filter_cases(cases);
}

}  // namespace
