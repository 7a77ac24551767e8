// Render context, dotted paths as JSON Pointers, output buffers and the escaping
// routine.
#include "template-engine/src/context.hpp"
#include "template-engine/src/utils.hpp"
#include "template-engine/tests/render_test_support.hpp"

namespace temra::render_test {
namespace {

// A later value for a key replaces the earlier one, both for insert and for extend, where the
// incoming context wins: y goes from 2 to "second" to 3 and still appears once among the keys.
TEST(RenderContext, InsertExtendAndConversions) {
    Context a;
    a.insert("x", 1);
    a.insert("y", 2);
    a.insert("y", "second");
    EXPECT_EQ(*a.get("y"), Json("second"));
    Context b;
    b.insert("y", 3);
    b.insert("z", std::vector<int>{4});
    a.extend(std::move(b));
    std::string order;
    for (const auto& [k, v] : a.data()) order += k;
    EXPECT_EQ(order, "xyz");
    EXPECT_EQ(a.debug(), R"(Context { data: {"x": Number(1), "y": Number(3), "z": Array [Number(4)]} })");
    // nlohmann's own conversion of the int 1 gives a signed number, so this holds only because
    // insert normalises it.
    EXPECT_TRUE(a.get("x")->is_number_unsigned());  // inserted integers are canonical
    // into_json is called on an rvalue and may empty the context, so this has to be the last use
    // of a.
    EXPECT_EQ(value::to_json(std::move(a).into_json()), R"({"x":1,"y":3,"z":[4]})");
    EXPECT_EQ(value::to_json(Context().into_json()), "{}");

    for (const char* bad : {"[1]", "\"s\"", "null"}) {
        auto r = Context::from_value(parse(bad));
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().display(), "Creating a Context from a Value/Serialize requires it being a JSON object");
    }
    auto empty = Context::from_value(Json::object());
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->data().empty());
}

// A value whose conversion runs out of memory: the failure reaches the caller (a page
// render short of memory fails alone), where a value that cannot convert ends the process.
struct ShortOfMemory {};
// nlohmann finds this overload by argument-dependent lookup, so it must stay in the same namespace
// as ShortOfMemory.
void to_json(Json&, const ShortOfMemory&) { throw std::bad_alloc(); }

TEST(RenderContext, InsertPassesRunningOutOfMemoryOn) {
    Context c;
    c.insert("kept", 1);
    EXPECT_THROW(c.insert("k", ShortOfMemory{}), std::bad_alloc);
    // The throw must come before anything is stored: the key is absent, not present with a null,
    // and the earlier entry is untouched.
    EXPECT_EQ(c.get("k"), nullptr);
    EXPECT_EQ(*c.get("kept"), Json(1));
}

// Dots split a path and quotes protect them, so a."b.c".d gives /a/b.c/d. Empty segments survive
// in a path without quotes (a..b gives /a//b) but vanish once a quote appears (a.."b" gives /a/b).
// An unclosed quote is dropped, and "~" and "/" are copied as they stand.
TEST(RenderContext, JsonPointers) {
    struct P {
        const char* path;
        const char* pointer;
    };
    for (const P& p : std::vector<P>{
             {"a.b.c", "/a/b/c"},
             {"a", "/a"},
             {"", "/"},
             {"a..b", "/a//b"},
             {".a.", "//a/"},
             {"a.\"b.c\".d", "/a/b.c/d"},
             {"a.\"b", "/a/b"},
             {"a..\"b\"", "/a/b"},
             {"a~b/c", "/a~b/c"},
             {"\"x\"\"y\"", "/x/y"},
         }) {
        EXPECT_EQ(get_json_pointer(p.path), p.pointer) << p.path;
    }
}

TEST(RenderUtils, BuffersAndEscaping) {
    EXPECT_EQ(escape_html("a&<>\"'/é"), "a&amp;&lt;&gt;&quot;&#x27;&#x2F;é");
    // Existing entities are not recognised, so escaping a text twice changes it twice.
    EXPECT_EQ(escape_html("&amp;"), "&amp;amp;");
    EXPECT_EQ(escape_html(""), "");
    // Counts how often the error context is built: not at all for a good buffer, once for the one
    // with invalid UTF-8.
    int produced = 0;
    auto producer = [&] {
        ++produced;
        return std::string("joining array");
    };
    auto ok = render_to_string(producer, [](std::string& b) -> Result<void> {
        b += "fine é";
        return {};
    });
    ASSERT_TRUE(ok);
    EXPECT_EQ(*ok, "fine é");
    EXPECT_EQ(produced, 0);
    auto bad = render_to_string(producer, [](std::string& b) -> Result<void> {
        b += "ok\xC3";
        return {};
    });
    ASSERT_FALSE(bad);
    EXPECT_TRUE(bad.error().is<error_kind::Utf8Conversion>());
    EXPECT_EQ(chain_text(bad.error()),
              "UTF-8 conversion error occured while rendering template: joining array | invalid utf-8 sequence from index 2");
    EXPECT_EQ(produced, 1);
    // An error from the writing step comes back as it is, without the producer's text in front.
    auto failed = render_to_string(producer, [](std::string&) -> Result<void> { return std::unexpected(Error::msg("step")); });
    EXPECT_EQ(failed.error().display(), "step");
    // In order: an encoded surrogate, an overlong slash, a code point above U+10FFFF, and a stray
    // continuation byte right after eight ASCII bytes.
    for (const char* invalid : {"\xED\xA0\x80", "\xC0\xAF", "\xF4\x90\x80\x80", "abcdefgh\x80"}) {
        EXPECT_NE(find_invalid_utf8(invalid), std::string_view::npos) << invalid;
    }
    EXPECT_EQ(find_invalid_utf8("plain ascii text, longer than eight bytes \xF0\x9F\x87\xAB"), std::string_view::npos);
    // ASCII is skipped in blocks: a bad byte or a good character at every offset of the
    // first blocks, and a character cut off by the end of the text, are all seen.
    for (size_t at = 0; at < 40; ++at) {
        std::string text(40, 'a');
        text[at] = '\x80';
        EXPECT_EQ(find_invalid_utf8(text), at) << at;
        std::string good = std::string(at, 'a') + "\xE4\xB8\xAD" + std::string(40 - at, 'a');
        EXPECT_EQ(find_invalid_utf8(good), std::string_view::npos) << at;
        // For a character cut off by the end, the reported offset is that of its first byte, not
        // the end of the text.
        EXPECT_EQ(find_invalid_utf8(std::string(at, 'a') + "\xE4\xB8"), at) << at;
    }
}

// Null prints as nothing, also inside an array, where its separators stay: [1, , s, ...]. Objects
// print as [object] even when empty, while an empty array prints as []. A whole float loses its
// fraction, so -1.0 gives -1.
TEST(RenderOutput, ValuesPrintAsTemplateOutput) {
    run_cases(
        {
            {"[{{ n }}]{{ b }}{{ f }}|{{ big }}|{{ a }}|{{ o }}|{{ e }}|{{ em }}", 
             R"({"n": null, "b": false, "f": 1.5, "big": 1e21, "a": [1, null, "s", [2], {}], "o": {"k": 1}, "e": {}, "em": []})",
             "[]false1.5|1000000000000000000000|[1, , s, [2], [object]]|[object]|[object]|[]"},
            {"{{ 0.1 + 0.2 }}|{{ -1.0 }}|{{ x }}", R"({"x": -0.5})", "0.30000000000000004|-1|-0.5"},
        },
        "t.txt");
}

}  // namespace
}  // namespace temra::render_test
