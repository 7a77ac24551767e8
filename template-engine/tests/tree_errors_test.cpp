// Engine errors: display texts of every kind, builders, causes and debug texts.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "template-engine/src/errors.hpp"

namespace {

using temra::Error;

TEST(EngineErrors, DisplayTexts) {
    struct Case {
        Error error;
        const char* text;
    };
    // Names appear raw between single quotes, but the inheritance chain is printed as a list of
    // debug strings, so the name q"t shows a backslash before its quote only there. For failed
    // calls the display names just the callee; the "inner" error is not part of it and has to be
    // reached through source().
    Case cases[] = {
        {Error::msg("plain"), "plain"},
        {Error::circular_extend("a", {"a", "b"}),
         "Circular extend detected for template 'a'. Inheritance chain: `[\"a\", \"b\"]`"},
        {Error::circular_extend("q\"t", {"q\"t"}),
         "Circular extend detected for template 'q\"t'. Inheritance chain: `[\"q\\\"t\"]`"},
        {Error::missing_parent("child.html", "base.html"),
         "Template 'child.html' is inheriting from 'base.html', which doesn't exist or isn't loaded."},
        {Error::template_not_found("x.html"), "Template 'x.html' not found"},
        {Error(temra::error_kind::FilterNotFound{"f"}), "Filter 'f' not found"},
        {Error(temra::error_kind::TestNotFound{"t"}), "Test 't' not found"},
        {Error::invalid_macro_def("m"), "Invalid macro definition: `m`"},
        {Error(temra::error_kind::FunctionNotFound{"g"}), "Function 'g' not found"},
        {Error::call_function("g", Error::msg("inner")), "Function call 'g' failed"},
        {Error::call_filter("f", Error::msg("inner")), "Filter call 'f' failed"},
        {Error::call_test("t", Error::msg("inner")), "Test call 't' failed"},
        {Error(temra::error_kind::Utf8Conversion{"x"}), "UTF-8 conversion error occured while rendering template: x"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.error.display(), c.text);
    auto io = Error::io_error(std::make_error_code(std::errc::broken_pipe));
    // Only the prefix is compared, since the rest comes from the system error code, whose wording
    // differs between platforms.
    EXPECT_TRUE(io.display().starts_with("Io error while writing rendered value to output: "));
}

TEST(EngineErrors, ChainingAndMsg) {
    Error chained = Error::chain("outer", Error::msg("inner"));
    EXPECT_EQ(chained.display(), "outer");
    ASSERT_TRUE(chained.source());
    EXPECT_EQ(chained.source()->display(), "inner");
    EXPECT_FALSE(chained.source()->source());

    // Building a message from an existing error keeps its display text and drops its cause. Code
    // that needs the whole chain has to use Error::chain instead, as above.
    Error flattened = Error::msg(chained);
    EXPECT_EQ(flattened.display(), "outer");
    EXPECT_FALSE(flattened.source());
}

TEST(EngineErrors, JsonAndIo) {
    try {
        // An unclosed brace makes the parser throw, and the checks live in the handler. FAIL
        // catches the case where nothing is thrown, which would otherwise let the test pass
        // without checking anything.
        auto parsed = nlohmann::json::parse("{");
        (void)parsed;
        FAIL();
    } catch (const nlohmann::json::exception& e) {
        Error j = Error::json(e);
        EXPECT_TRUE(j.is<temra::error_kind::Json>());
        EXPECT_EQ(j.display(), e.what());
        EXPECT_FALSE(j.source());
        // A JSON exception converts to an Error implicitly and gives the same kind as Error::json.
        // The line after next relies on that too, passing the exception straight to chain as the
        // cause.
        Error conv = e;
        EXPECT_EQ(conv.kind(), j.kind());
        Error chained = Error::chain("bad data", e);
        EXPECT_EQ(chained.source()->display(), e.what());
    }
    auto code = std::make_error_code(std::errc::no_space_on_device);
    // I/O errors differ from JSON errors here: they expose the system message as a separate cause,
    // whereas a JSON error puts the library's text in its own display and has no source.
    Error io = Error::io_error(code);
    EXPECT_TRUE(io.is<temra::error_kind::Io>());
    ASSERT_TRUE(io.source());
    EXPECT_EQ(io.source()->display(), code.message());
}

// Debug text nests the whole cause inside Some(...), unlike display, which shows the outer error
// alone. Quotes in the message are escaped.
TEST(EngineErrors, DebugText) {
    EXPECT_EQ(Error::msg("a\"b").debug(), R"(Error { kind: Msg("a\"b"), source: None })");
    EXPECT_EQ(Error::chain("outer", Error::template_not_found("t")).debug(),
              R"(Error { kind: Msg("outer"), source: Some(Error { kind: TemplateNotFound("t"), source: None }) })");
    EXPECT_EQ(Error::circular_extend("a", {"a", "b"}).debug(),
              R"(Error { kind: CircularExtend { tpl: "a", inheritance_chain: ["a", "b"] }, source: None })");
}

TEST(EngineErrors, TextConversions) {
    // Both conversions are implicit, so code that returns an Error can return a literal or a
    // string directly and get the Msg kind.
    Error from_literal = "lit";
    Error from_string = std::string("owned");
    EXPECT_TRUE(from_literal.is<temra::error_kind::Msg>());
    EXPECT_EQ(from_string.display(), "owned");
}

}  // namespace
