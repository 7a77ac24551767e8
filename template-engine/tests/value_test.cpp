/*
 * Pins how JSON values are parsed, compared, converted and written, mainly with tables of inputs
 * and exact results. Many tests build their values from JSON text through J and hand them to the
 * function under test; values that JSON text cannot give, such as NaN or a non-negative integer in
 * the signed kind, are built directly as Json. The written forms differ on purpose and must not be
 * mixed up: a float 1.0 is "1" in output_text, "1.0" in to_json and "Number(1.0)" in debug_text.
 * The tests share no state, so their order does not matter.
 */
#include "template-engine/src/value/value.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace temra::value;

namespace {

// Text that does not parse records a failure and yields null, so the calling test goes on and may
// report further mismatches that follow from it.
Json J(std::string_view text) {
    auto r = parse_json(text);
    EXPECT_TRUE(r) << text << ": " << r.error.message;
    return r ? *r.value : Json();
}

// No exponent is written at any magnitude, and the digits are the fewest that read back as the
// same double. The largest double has 17 significant digits and 309 in all, hence the 292 zeros;
// the smallest has 323 zeros between the point and its 5. Whole numbers lose their fraction, but
// negative zero keeps its sign.
TEST(ValueNumbers, OutputFloatIsPositionalShortest) {
    struct Case { double v; std::string text; };
    const Case cases[] = {
        {1.0, "1"}, {1.5, "1.5"}, {-1.5, "-1.5"}, {0.0, "0"}, {-0.0, "-0"},
        {1e21, "1000000000000000000000"}, {1e-7, "0.0000001"},
        {0.1 + 0.2, "0.30000000000000004"}, {123.456, "123.456"}, {7.0, "7"},
        {1.7976931348623157e308, "17976931348623157" + std::string(292, '0')},
        {5e-324, "0." + std::string(323, '0') + "5"},
        {std::nan(""), "NaN"}, {std::numeric_limits<double>::infinity(), "inf"},
    };
    for (const auto& c : cases) EXPECT_EQ(output_float(c.v), c.text) << c.v;
}

TEST(ValueNumbers, JsonFloatForm) {
    struct Case { double v; const char* text; };
    const Case cases[] = {
        {1.0, "1.0"}, {2.0, "2.0"}, {-1.0, "-1.0"}, {0.0, "0.0"}, {-0.0, "-0.0"},
        {1.5, "1.5"}, {0.25, "0.25"}, {123.25, "123.25"},
        {1e15, "1000000000000000.0"}, {1e16, "1e16"}, {1.5e16, "1.5e16"},
        {0.0001, "0.0001"}, {0.00001, "0.00001"}, {1e-6, "1e-6"}, {1.5e-7, "1.5e-7"},
        {0.1 + 0.2, "0.30000000000000004"}, {1.7976931348623157e308, "1.7976931348623157e308"},
        {5e-324, "5e-324"}, {std::nan(""), "null"}, {-std::numeric_limits<double>::infinity(), "null"},
    };
    for (const auto& c : cases) EXPECT_EQ(json_float(c.v), c.text) << c.v;
}

TEST(ValueNumbers, JsonFloatReadsBack) {
    // The literal 9007199254740993.0 is 2^53 + 1, which no double holds; it is rounded to
    // 9007199254740992 before the test sees it, and that value must survive the trip.
    for (double v : {0.1, 1e16, 1.5e-7, 123456789.125, 9007199254740993.0, 2.2250738585072014e-308}) {
        auto r = parse_json(json_float(v));
        ASSERT_TRUE(r);
        EXPECT_EQ(r.value->get<double>(), v);
    }
}

// nlohmann keeps signed and unsigned integers as separate kinds. The canonical form holds
// non-negative integers as unsigned and only negative ones as signed, also inside arrays and
// objects.
TEST(ValueNumbers, CanonicalIntegers) {
    Json v = Json::array({Json(std::int64_t{5}), Json(std::int64_t{-5}), Json::object({{"a", std::int64_t{0}}})});
    canonicalize(v);
    EXPECT_TRUE(v[0].is_number_unsigned());
    EXPECT_EQ(v[1].type(), Json::value_t::number_integer);
    EXPECT_TRUE(v[2]["a"].is_number_unsigned());
    EXPECT_TRUE(make_integer(std::int64_t{3}).is_number_unsigned());
    EXPECT_FALSE(make_integer(std::int64_t{-3}).is_number_unsigned());
    EXPECT_TRUE(J("-0").is_number_unsigned());
    EXPECT_TRUE(J("18446744073709551615").is_number_unsigned());
    // One above the largest 64-bit unsigned integer is still accepted, but as a float, so it loses
    // exactness instead of failing.
    EXPECT_TRUE(J("18446744073709551616").is_number_float());
    EXPECT_TRUE(fits_i64(J("9223372036854775807")));
    EXPECT_FALSE(fits_i64(J("9223372036854775808")));
    EXPECT_TRUE(fits_i64(J("-9223372036854775808")));
    // The kind decides, not the value: a float is refused even when it is whole.
    EXPECT_FALSE(fits_i64(J("1.0")));
    EXPECT_EQ(as_f64(J("3")), 3.0);
    EXPECT_EQ(as_f64(J("\"3\"")), std::nullopt);
}

// Integer conversions check kind and range and never round, wrap or parse. 4294967295 fits u32 but
// not i32, 4294967296 is one too large for u32, and -2147483649 is one below the i32 minimum.
TEST(ValueNumbers, StrictConversions) {
    struct Case { const char* v; bool u64, u32, i64, i32; };
    const Case cases[] = {
        {"0", true, true, true, true},
        {"5", true, true, true, true},
        {"-1", false, false, true, true},
        {"4294967295", true, true, true, false},
        {"4294967296", true, false, true, false},
        {"-2147483649", false, false, true, false},
        {"18446744073709551615", true, false, false, false},
        {"2.0", false, false, false, false},
        {"\"3\"", false, false, false, false},
        {"true", false, false, false, false},
    };
    for (const auto& c : cases) {
        Json v = J(c.v);
        EXPECT_EQ(as_u64(v).has_value(), c.u64) << c.v;
        EXPECT_EQ(as_u32(v).has_value(), c.u32) << c.v;
        EXPECT_EQ(as_i64(v).has_value(), c.i64) << c.v;
        EXPECT_EQ(as_i32(v).has_value(), c.i32) << c.v;
    }
    EXPECT_EQ(as_i64(J("-9223372036854775808")), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(as_i64(Json(std::int64_t{7})), 7);
    // This value skips parse_json and keeps the signed kind, so the conversion has to look at its
    // sign and not just at its kind.
    EXPECT_EQ(as_u64(Json(std::int64_t{7})), 7u);
    EXPECT_EQ(as_bool(J("false")), false);
    // Only a real boolean converts; truthiness plays no part here.
    EXPECT_EQ(as_bool(J("0")), std::nullopt);
    ASSERT_NE(as_string(J("\"x\"")), nullptr);
    // The Json that J returns lives until the end of the full expression, so the result is
    // dereferenced within it and not kept.
    EXPECT_EQ(*as_string(J("\"x\"")), "x");
    EXPECT_EQ(as_string(J("1")), nullptr);
    EXPECT_NE(as_array(J("[]")), nullptr);
    EXPECT_EQ(as_array(J("{}")), nullptr);
}

// Integers and floats are never equal, at the top or nested, so 1 differs from 1.0. Key order in
// objects does not count, element order in arrays does, and the two float zeros are equal despite
// their signs.
TEST(ValueEquality, StructuralTable) {
    struct Case { const char* a; const char* b; bool eq; };
    const Case cases[] = {
        {"1", "1", true}, {"1", "1.0", false}, {"1.0", "1.0", true}, {"-1", "-1", true},
        {"-1", "-1.0", false}, {"[1]", "[1.0]", false}, {"[1,2]", "[1,2]", true},
        {"[1,2]", "[2,1]", false}, {"null", "null", true}, {"null", "false", false},
        {"\"a\"", "\"a\"", true}, {"\"a\"", "\"b\"", false}, {"\"1\"", "1", false},
        {"{\"a\":1,\"b\":[true]}", "{\"b\":[true],\"a\":1}", true},
        {"{\"a\":1}", "{\"a\":1.0}", false}, {"{\"a\":1}", "{\"b\":1}", false},
        {"{}", "[]", false}, {"0.0", "-0.0", true},
    };
    for (const auto& c : cases) EXPECT_EQ(json_equal(J(c.a), J(c.b)), c.eq) << c.a << " vs " << c.b;
    // A non-negative integer is the same number whichever nlohmann kind holds it.
    EXPECT_TRUE(json_equal(Json(std::int64_t{7}), Json(std::uint64_t{7})));
    // A comparison that converted both sides to unsigned or dropped the sign could go wrong on
    // mixed kinds; a negative number must never match an unsigned one.
    EXPECT_FALSE(json_equal(Json(std::int64_t{-7}), Json(std::uint64_t{7})));
    EXPECT_TRUE(Json(1) == Json(1.0));  // why this layer exists
}

// Null, false, zero of either number kind and empty strings, arrays and objects are false.
// Contents are not looked at: "0", [0] and {"a":null} are true because they are not empty.
TEST(ValueTruthiness, Table) {
    struct Case { const char* v; bool truthy; };
    const Case cases[] = {
        {"null", false}, {"false", false}, {"true", true}, {"0", false}, {"-0", false},
        {"0.0", false}, {"-3", true}, {"0.5", true}, {"\"\"", false}, {"\"0\"", true},
        {"[]", false}, {"[0]", true}, {"{}", false}, {"{\"a\":null}", true},
    };
    for (const auto& c : cases) EXPECT_EQ(is_truthy(J(c.v)), c.truthy) << c.v;
    EXPECT_FALSE(is_truthy(Json(std::nan(""))));
}

// Keys come out sorted whatever their order in the source, a slash is not escaped, and empty
// containers stay on one line in the pretty form too.
TEST(ValueJson, CompactAndPretty) {
    Json v = J(R"({"b": 1, "a": [1, 2.0, -3, "x/y\t\u0001\"\\", null, true], "c": {}, "d": []})");
    EXPECT_EQ(to_json(v), R"({"a":[1,2.0,-3,"x/y\t\u0001\"\\",null,true],"b":1,"c":{},"d":[]})");
    EXPECT_EQ(to_json_pretty(v),
              "{\n"
              "  \"a\": [\n"
              "    1,\n"
              "    2.0,\n"
              "    -3,\n"
              "    \"x/y\\t\\u0001\\\"\\\\\",\n"
              "    null,\n"
              "    true\n"
              "  ],\n"
              "  \"b\": 1,\n"
              "  \"c\": {},\n"
              "  \"d\": []\n"
              "}");
    EXPECT_EQ(to_json(J("\"é中😀\"")), "\"é中😀\"");
    EXPECT_EQ(to_json(Json(1e16)), "1e16");
    EXPECT_EQ(to_json_pretty(J("[]")), "[]");
    EXPECT_EQ(to_json_pretty(J("3")), "3");
}

TEST(ValueJson, IllFormedUtf8IsReplacedNotThrown) {
    // The literal is split because a hex escape takes every hex digit after it, and the b would
    // become part of \xFF. The final \xC3 starts a two-byte sequence that never ends, so it is
    // replaced as well.
    Json s = std::string("a\xFF" "b\xC3");
    EXPECT_EQ(to_json(s), "\"a\xEF\xBF\xBD" "b\xEF\xBF\xBD\"");
    Json surrogate = std::string("\xED\xA0\x80");
    // An encoded surrogate is ill-formed from its second byte on, so each of its three bytes gets
    // its own U+FFFD.
    EXPECT_EQ(to_json(surrogate), "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\"");
}

TEST(ValueJson, ParseErrorsAreResults) {
    for (const char* bad : {"", "{", "[1,]", "nan", "{\"a\" 1}", "\"\xFF\""}) {
        auto r = parse_json(bad);
        EXPECT_FALSE(r) << bad;
        EXPECT_FALSE(r.error.message.empty());
    }
}

TEST(ValuePointer, Lookup) {
    // The key "01" sits beside an array on purpose: a leading zero is refused as an array index
    // but is an ordinary object key.
    Json v = J(R"({"a": {"b": [10, 20, {"c": 3}]}, "x/y": 1, "m~n": 2, "": 4, "01": 5})");
    // An empty found means that the lookup must give null, except for the empty pointer, which the
    // loop handles first. The index 18446744073709551616 is 2^64; if it wrapped to 0 it would
    // wrongly find 10.
    struct Case { const char* ptr; std::optional<const char*> found; };
    const Case cases[] = {
        {"", std::nullopt}, {"/a/b/0", "10"}, {"/a/b/2/c", "3"}, {"/a/b/3", {}},
        {"/a/b/01", {}}, {"/a/b/-", {}}, {"/a/b/+1", {}}, {"/a/b/x", {}},
        {"/x~1y", "1"}, {"/m~0n", "2"}, {"/", "4"}, {"/01", "5"}, {"a", {}},
        {"/a/b/0/z", {}}, {"/missing", {}}, {"/a/b/18446744073709551616", {}},
    };
    for (const auto& c : cases) {
        const Json* r = pointer_lookup(v, c.ptr);
        if (std::string_view(c.ptr).empty()) {
            // The empty pointer names the whole document, and the address shows that the root
            // itself is returned, not a copy.
            EXPECT_EQ(r, &v);
        } else if (c.found) {
            ASSERT_NE(r, nullptr) << c.ptr;
            EXPECT_TRUE(json_equal(*r, J(*c.found))) << c.ptr;
        } else {
            EXPECT_EQ(r, nullptr) << c.ptr;
        }
    }
}

// Null prints as nothing, so inside an array it leaves a gap between the separators: [1, , 2].
// Strings appear without quotes or escaping even when nested, and an object is reduced to a fixed
// word.
TEST(ValueOutput, Table) {
    struct Case { const char* v; const char* text; };
    const Case cases[] = {
        {"null", ""}, {"true", "true"}, {"false", "false"}, {"42", "42"}, {"-42", "-42"},
        {"18446744073709551615", "18446744073709551615"}, {"1.0", "1"}, {"1.5", "1.5"},
        {"1e21", "1000000000000000000000"}, {"\"<a>\"", "<a>"}, {"[\"a\",\"b\"]", "[a, b]"},
        {"[1,null,2]", "[1, , 2]"}, {"[[1,2],{}]", "[[1, 2], [object]]"}, {"[]", "[]"},
        {"{}", "[object]"}, {"{\"a\":1}", "[object]"},
    };
    for (const auto& c : cases) EXPECT_EQ(output_text(J(c.v)), c.text) << c.v;
}

// Unlike output text, this form names each value's kind, quotes and escapes strings, and shows
// object members in key order.
TEST(ValueDebug, Table) {
    struct Case { const char* v; const char* text; };
    const Case cases[] = {
        {"null", "Null"}, {"true", "Bool(true)"}, {"false", "Bool(false)"}, {"1", "Number(1)"},
        {"-2", "Number(-2)"}, {"1.5", "Number(1.5)"}, {"1.0", "Number(1.0)"},
        {"\"a\\\"b\\n\"", "String(\"a\\\"b\\n\")"},
        {"[]", "Array []"}, {"{}", "Object {}"},
        {"[1, \"x\", [null]]", "Array [Number(1), String(\"x\"), Array [Null]]"},
        {"{\"b\": 1, \"a\": {\"c\": true}}", "Object {\"a\": Object {\"c\": Bool(true)}, \"b\": Number(1)}"},
    };
    for (const auto& c : cases) EXPECT_EQ(debug_text(J(c.v)), c.text) << c.v;
}

TEST(ValueEscape, HtmlAndXml) {
    EXPECT_EQ(escape_html("&<>\"'/"), "&amp;&lt;&gt;&quot;&#x27;&#x2F;");
    // Existing entities are not recognised, so escaping twice changes the text twice.
    EXPECT_EQ(escape_html("&amp;"), "&amp;amp;");
    EXPECT_EQ(escape_html(""), "");
    EXPECT_EQ(escape_html("é中 plain"), "é中 plain");
    std::string out = "x";
    append_escape_html(out, "a/b");
    EXPECT_EQ(out, "xa&#x2F;b");
    // XML has its own form for the apostrophe and leaves the slash alone, so the two escapers are
    // not interchangeable.
    EXPECT_EQ(escape_xml("&<>\"'/"), "&amp;&lt;&gt;&quot;&apos;/");

    // The comparison with an escaped text that builds none.
    const struct {
        const char* text;
        const char* escaped;
        bool equal;
    } compared[] = {
        {"", "", true},           {"a/b", "a&#x2F;b", true}, {"a/b", "a/b", false},   {"&", "&amp;", true},
        {"&", "&amp", false},     {"&", "&amp;;", false},    {"<b>", "&lt;b&gt;", true}, {"<b", "&lt;b&gt;", false},
        {"ab", "a", false},       {"a", "ab", false},        {"\"'", "&quot;&#x27;", true}, {"é/", "é&#x2F;", true},
    };
    // The match must be complete on both sides: a cut-off entity, one extra character or an
    // unescaped slash makes it false.
    for (const auto& c : compared) {
        EXPECT_EQ(escapes_to_html(c.text, c.escaped), c.equal) << c.text << " " << c.escaped;
        EXPECT_EQ(needs_html_escape(c.text), escape_html(c.text) != c.text) << c.text;
    }

    // Texts are scanned in blocks: every special character at every place around the
    // block edges, alone and in pairs, and bytes above 0x7f that differ from them only
    // in the high bit.
    const std::string specials = "&<>\"'/";
    // Same order as specials, since the position found there is the index here.
    const std::string escaped[] = {"&amp;", "&lt;", "&gt;", "&quot;", "&#x27;", "&#x2F;"};
    for (size_t len : {1u, 15u, 16u, 17u, 31u, 32u, 33u, 48u}) {
        for (size_t at = 0; at < len; ++at) {
            for (size_t k = 0; k < specials.size(); ++k) {
                std::string text(len, 'a');
                text[at] = specials[k];
                // For '&', 0x26, this places 0xA6 at the mirrored position, which has to pass
                // through unchanged.
                text[len - 1 - at] = static_cast<char>(specials[k] | 0x80);
                // At the middle of an odd length, such as place 7 of 15, both positions are the
                // same and the line above has overwritten the special character, so it is put
                // back.
                if (len - 1 - at == at) text[at] = specials[k];
                std::string want;
                for (char c : text) {
                    size_t pos = specials.find(c);
                    want += pos == std::string::npos ? std::string(1, c) : escaped[pos];
                }
                EXPECT_EQ(escape_html(text), want) << len << " " << at << " " << specials[k];
            }
        }
    }
}

}  // namespace
