/*
 * Checks how whole YAML documents are read, both as JSON values through parse and as a node tree
 * through parse_document. The tests cover what is accepted, the wording and position of errors,
 * and the limits on alias expansion and nesting depth. Larger inputs come from fixture files and
 * the rest are written in place. Most failure cases go through error_of, which turns a refused
 * document into its error text.
 */
#include <gtest/gtest.h>

#include <pthread.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "base/src/yaml/json.hpp"
#include "base/src/yaml/parse.hpp"

namespace {

using nlohmann::json;

// Binary mode keeps the bytes as stored, which matters for a byte order mark. A file that cannot
// be opened fails the test but still yields a string, an empty one.
std::string fixture(const std::string& name) {
    std::ifstream in(std::string(SORVIK_TEST_DATA) + "/fixtures/yaml/" + name, std::ios::binary);
    EXPECT_TRUE(in) << name;
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// If the text parses after all, the failure is recorded and an empty string returned, so error()
// is not called on a success. Checks that the result differs from "" then fail too.
std::string error_of(std::string_view text) {
    auto doc = utils::yaml::parse(text);
    EXPECT_FALSE(doc) << text;
    return doc ? std::string() : doc.error().to_string();
}

TEST(YamlDocument, ReadsCollectionsAnchorsAndBlockScalars) {
    auto doc = utils::yaml::parse(fixture("nested.yaml"));
    ASSERT_TRUE(doc) << doc.error().to_string();
    // nlohmann turns a braced list into an object when each item is a pair that starts with a
    // string, and into an array otherwise. The mapping under page.base repeats the one under
    // defaults in full, as JSON has no references.
    json expected = {
        {"title", "Sorvik"},
        {"defaults", {{"size", 10u}, {"tags", {"a", "b"}}}},
        {"page", {{"base", {{"size", 10u}, {"tags", {"a", "b"}}}}, {"notes", "line one\nline two\n"}}},
        {"list", json::array({1u, "two", {{"k", nullptr}, {"quoted", "x"}}})},
        {"null", "word key"},
        {"~", "tilde key"},
        {"empty", nullptr},
    };
    EXPECT_EQ(*doc, expected);
}

TEST(YamlDocument, EmptyTextAndCommentsAreNull) {
    for (const char* text : {"", "# only a comment\n", "\n\n", "---\n", "--- ~\n"}) {
        auto doc = utils::yaml::parse(text);
        ASSERT_TRUE(doc) << text;
        EXPECT_TRUE(doc->is_null()) << text;
    }
}

TEST(YamlDocument, EmptyValueBeforeANullWordKey) {
    // The empty value of "a" and the key "null" start at the same place in the text.
    auto doc = utils::yaml::parse("a:\nnull: 1\nb:\n~: 2\n");
    ASSERT_TRUE(doc) << doc.error().to_string();
    EXPECT_EQ(*doc, json({{"a", nullptr}, {"null", 1u}, {"b", nullptr}, {"~", 2u}}));
    // JSON shows null for an empty value and for the word null alike. The tree keeps the scalar's
    // text, so only there can the two be told apart: "" for a and "null" for c.
    auto root = utils::yaml::parse_document("a:\nnull: 1\nc: null\n");
    ASSERT_TRUE(root);
    ASSERT_EQ((*root)->entries.size(), 3u);
    EXPECT_EQ((*root)->entries[0].second->text, "");
    EXPECT_EQ((*root)->entries[1].first->text, "null");
    EXPECT_EQ((*root)->entries[2].second->text, "null");
}

TEST(YamlDocument, ByteOrderMarkIsSkipped) {
    auto doc = utils::yaml::parse(fixture("bom.yaml"));
    ASSERT_TRUE(doc) << doc.error().to_string();
    EXPECT_EQ(*doc, json({{"key", nullptr}, {"next", 1u}}));
    // The tree shows that the null in the JSON above came from the written word and not from an
    // empty value.
    auto root = utils::yaml::parse_document(fixture("bom.yaml"));
    EXPECT_EQ((*root)->entries[0].second->text, "null");
}

// The position is that of the repeated key, not of the first one: in {a: 1, a: 2} the second a is
// the eighth character.
TEST(YamlDocument, DuplicateKeysAreRejectedAtAnyDepth) {
    EXPECT_EQ(error_of(fixture("duplicate_nested.yaml")), "duplicate entry with key \"inner\" at line 4 column 3");
    EXPECT_EQ(error_of("{a: 1, a: 2}"), "duplicate entry with key \"a\" at line 1 column 8");
    // Keys are compared by their text, so 1 and "1" are the same key.
    EXPECT_EQ(error_of("1: x\n'1': y\n"), "duplicate entry with key \"1\" at line 2 column 1");
}

TEST(YamlDocument, SecondDocumentIsRejected) {
    EXPECT_EQ(error_of(fixture("two_documents.yaml")), utils::yaml::MORE_THAN_ONE_DOCUMENT);
    // The second "---" opens another document even though nothing follows it.
    EXPECT_EQ(error_of("a: 1\n---\n"), utils::yaml::MORE_THAN_ONE_DOCUMENT);
    // The checks above compare with the constant itself, so its wording is pinned here.
    EXPECT_EQ(utils::yaml::MORE_THAN_ONE_DOCUMENT,
              "deserializing from YAML containing more than one document is not supported");
    // A document end marker alone starts no second document.
    EXPECT_TRUE(utils::yaml::parse("a: 1\n...\n"));
}

TEST(YamlDocument, SyntaxErrorsCarryTheirPosition) {
    std::string err = error_of(fixture("bad_syntax.yaml"));
    EXPECT_NE(err.find(" at line "), std::string::npos) << err;
    EXPECT_NE(err.find("column"), std::string::npos) << err;
    EXPECT_NE(error_of("a: *missing"), "");
    EXPECT_NE(error_of("a: [1, 2"), "");
}

// The position is that of the first byte of the bad sequence. In the second case C3 announces a
// two-byte character but a quote follows, so column 6, where C3 stands, is reported. ED A0 80
// would encode a surrogate, which UTF-8 forbids; comments are checked like other text.
TEST(YamlDocument, BytesThatAreNotUtf8AreRejectedWithTheirPosition) {
    struct Case {
        std::string text;
        std::string error;
    } cases[] = {
        {"a: \xFF\n", "invalid UTF-8 at line 1 column 4"},
        {"a: 1\nb: \"x\xC3\"\n", "invalid UTF-8 at line 2 column 6"},
        {"\xFF: 1\n", "invalid UTF-8 at line 1 column 1"},
        {"a: ok\n# \xED\xA0\x80 surrogate in a comment\n", "invalid UTF-8 at line 2 column 3"},
    };
    for (const auto& c : cases) EXPECT_EQ(error_of(c.text), c.error) << c.text;
    // Escapes spell code points, so they stay valid.
    auto doc = utils::yaml::parse("a: \"\\xFF\"\n");
    ASSERT_TRUE(doc);
    // The escape names the code point U+00FF, whose UTF-8 form is the two bytes C3 BF.
    EXPECT_EQ((*doc)["a"], "\xC3\xBF");
}

TEST(YamlDocument, NonScalarKeysAreRejected) {
    EXPECT_EQ(error_of("? [1]\n: x\n"), "invalid type: sequence, expected a string at line 1 column 3");
}

// Two separate rules are at work: a limit on the total expansion, reported without a position, and
// a ban on an alias to a node that is still open, reported where the alias stands.
TEST(YamlDocument, AliasExpansionIsBounded) {
    // Ten million strings from a few hundred bytes: refused rather than expanded.
    EXPECT_EQ(error_of(fixture("laughs.yaml")), "repetition limit exceeded");
    // An alias inside the node it names would make a cycle.
    EXPECT_EQ(error_of("&a [1, *a]"), "alias refers to a node that contains it at line 1 column 8");
    // Ordinary reuse is fine.
    auto doc = utils::yaml::parse("a: &x {k: 1}\nb: [*x, *x, *x]\n");
    ASSERT_TRUE(doc);
    EXPECT_EQ((*doc)["b"][2]["k"], 1u);
}

TEST(YamlDocument, NestingDepthIsBounded) {
    std::string deep(5000, '[');
    EXPECT_NE(error_of(deep), "");

    // nested(3) gives [[[]]], so the bracket that opens level n stands at column n.
    auto nested = [](size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    // mappings(2) gives k, an indented k and a v indented further. Level n starts on line n at
    // column 2(n-1)+1, so level 257 is at column 513.
    auto mappings = [](size_t depth) {
        std::string text;
        for (size_t i = 0; i < depth; ++i) text += std::string(i * 2, ' ') + "k:\n";
        return text + std::string(depth * 2, ' ') + "v\n";
    };
    // In the alias case the mapping of b is one level, the 56 brackets bring it to 57, and the 200
    // levels of the aliased node make 257. The alias stands after "b: " and the brackets, at
    // column 3 + 56 + 1 = 60.
    struct Case {
        std::string text;
        std::string error;
    } refused[] = {
        {nested(257), "nested deeper than 256 levels at line 1 column 257"},
        {"[" + nested(1000) + "]", "nested deeper than 256 levels at line 1 column 257"},
        {mappings(257), "nested deeper than 256 levels at line 257 column 513"},
        // Aliases nest their whole node where they stand (here under the mapping of b).
        {"a: &a " + nested(200) + "\nb: " + std::string(56, '[') + "*a" + std::string(56, ']'),
         "nested deeper than 256 levels at line 2 column 60"},
    };
    for (const auto& c : refused) EXPECT_EQ(error_of(c.text), c.error) << c.text.substr(0, 40);
    // Unclosed flows: each level may also open an implicit mapping, so the position varies.
    for (const std::string& text :
         {std::string(100'000, '['), "[" + std::string(100'000, '{'), "a\n---\n" + std::string(100'000, '[')})
        EXPECT_TRUE(error_of(text).starts_with("nested deeper than 256 levels at line ")) << text.substr(0, 40);

    // Documents at the bound are read, and their trees and JSON walked, on a 1 MB stack.
    std::function<void()> at_bound = [&] {
        // Each text is exactly 256 levels deep; the alias case has one bracket less than the
        // refused one: 1 + 55 + 200.
        for (const auto& text : {nested(256), mappings(256),
                                 "a: &a " + nested(200) + "\nb: " + std::string(55, '[') + "*a" + std::string(55, ']')}) {
            auto doc = utils::yaml::parse(text);
            EXPECT_TRUE(doc) << doc.error().to_string();
        }
    };
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    // The stack size is set explicitly because recursion per level uses stack, and a default stack
    // could be large enough to hide growth in the cost of a level.
    ASSERT_EQ(pthread_attr_setstacksize(&attr, 1 << 20), 0);
    pthread_t thread;
    // pthread_create takes a plain function pointer and one void*. A lambda without captures
    // converts to that, and the std::function carries the captures through the pointer.
    auto run = [](void* body) -> void* {
        (*static_cast<std::function<void()>*>(body))();
        return nullptr;
    };
    // ASSERT leaves the test if no thread was created, so the join below does not use an unset
    // handle. The join also keeps at_bound alive for as long as the thread uses it.
    ASSERT_EQ(pthread_create(&thread, &attr, run, &at_bound), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
}

}  // namespace
