/*
 * Exercises the readers that turn a YAML node tree, or a JSON value, into plain structs. Each read
 * function lists its fields by name, destination and reader, hands the list to read_struct and
 * passes a failure on unchanged. Readers nest: a book reads its entries through read_list with
 * read_entry, and a map of cards goes through read_map with read_card. The tests fix which keys
 * may be absent, how null counts, which error wins and how it is worded.
 */
#include <gtest/gtest.h>

#include "base/src/yaml/parse.hpp"
#include "base/src/yaml/record.hpp"

namespace {

using namespace utils::yaml;

// A plain member goes with a required field, a std::optional with one that may be absent. The
// values of params stay text, whatever type YAML would give them.
struct Entry {
    std::vector<std::string> prefixes;
    std::optional<std::string> label;
    std::unordered_map<std::string, std::string> params;
};

// settings keeps its values typed as JSON, unlike the text fields, which take the scalar as it is
// written.
struct Book {
    std::string name;
    std::optional<std::string> note;
    std::optional<nlohmann::json> settings;
    std::optional<std::vector<Entry>> entries;
};

// Takes a node and returns a result, the shape read_list needs for reading its items. The fields
// write straight into e, so e must exist before the list is built; what read_struct returns only
// tells whether it worked.
utils::Result<Entry> read_entry(const Node& node) {
    Entry e;
    auto r = read_struct(node, "Entry", {
        field("prefixes", e.prefixes, read_string_list),
        optional_field("label", e.label, read_string),
        field("params", e.params, read_string_map),
    });
    if (!r) return utils::fail(r.error());
    return e;
}

// Syntax errors leave through TRY before any field is read. The tree is released on return, which
// is fine because the members of Book own their data.
utils::Result<Book> read_book(std::string_view text) {
    NodePtr root = TRY(parse_document(text));
    Book b;
    auto r = read_struct(*root, "Book", {
        field("name", b.name, read_string),
        optional_field("note", b.note, read_string),
        optional_field("settings", b.settings, read_json_object),
        optional_field("entries", b.entries, [](const Node& n) { return read_list(n, read_entry); }),
    });
    if (!r) return utils::fail(r.error());
    return b;
}

// Unknown keys are skipped at both levels, here "unknown" in the book and "extra" in the entry,
// whatever their values hold.
TEST(YamlRecord, ReadsFieldsAndSkipsUnknownKeys) {
    auto b = read_book(
        "name: 12\n"
        "unknown: [whatever, {x: 1}]\n"
        "entries:\n"
        "  - prefixes: [/, /blog/]\n"
        "    params: {page: 2, flag: true, ratio: 2.50, q: 'x'}\n"
        "    extra: ignored\n"
        "settings: {a: {b: 1}}\n");
    ASSERT_TRUE(b) << b.error().to_string();
    EXPECT_EQ(b->name, "12");  // text fields keep the scalar as written
    EXPECT_FALSE(b->note);
    // The 1 inside settings becomes a number, while "2.50" in params below keeps its final zero
    // because it is read as text.
    EXPECT_EQ(*b->settings, nlohmann::json({{"a", {{"b", 1u}}}}));
    ASSERT_EQ(b->entries->size(), 1u);
    const Entry& e = (*b->entries)[0];
    EXPECT_EQ(e.prefixes, (std::vector<std::string>{"/", "/blog/"}));
    EXPECT_FALSE(e.label);
    EXPECT_EQ(e.params, (std::unordered_map<std::string, std::string>{
                            {"page", "2"}, {"flag", "true"}, {"ratio", "2.50"}, {"q", "x"}}));
}

TEST(YamlRecord, NullValuesOfOptionalFieldsCountAsAbsent) {
    // The empty string leaves nothing after "note:", which counts as null just as the four written
    // forms do.
    for (const char* v : {"", "~", "null", "Null", "NULL"}) {
        auto b = read_book(std::string("name: n\nnote: ") + v + "\nsettings: " + v + "\n");
        ASSERT_TRUE(b) << v << ": " << b.error().to_string();
        EXPECT_FALSE(b->note) << v;
        EXPECT_FALSE(b->settings) << v;
    }
    // A required text field takes a null word as its text.
    auto b = read_book("name: ~\n");
    ASSERT_TRUE(b);
    EXPECT_EQ(b->name, "~");
}

// An input and the full text of its error; shared by the YAML and the JSON wording tests.
struct Failing {
    const char* text;
    const char* error;
};

// The position is that of the offending value, for a duplicate that of the second key, and for a
// missing field the start of the mapping that lacks it. So "settings: 5" reports column 11, past
// the key, colon and space. An empty document counts as a struct without fields and its error has
// no position.
TEST(YamlRecord, ErrorWording) {
    const Failing cases[] = {
        {"", "missing field `name`"},
        {"note: x\n", "missing field `name` at line 1 column 1"},
        {"name: a\nname: b\n", "duplicate field `name` at line 2 column 1"},
        {"name: a\nsettings: 5\n", "invalid type: integer `5`, expected a map at line 2 column 11"},
        {"name: a\nsettings: [1]\n", "invalid type: sequence, expected a map at line 2 column 11"},
        {"name: a\nsettings: text\n", "invalid type: string \"text\", expected a map at line 2 column 11"},
        {"name: [a]\n", "invalid type: sequence, expected a string at line 1 column 7"},
        {"name: {a: 1}\n", "invalid type: map, expected a string at line 1 column 7"},
        {"- a\n", "invalid type: sequence, expected struct Book at line 1 column 1"},
        {"just text\n", "invalid type: string \"just text\", expected struct Book at line 1 column 1"},
        {"1.5\n", "invalid type: floating point `1.5`, expected struct Book at line 1 column 1"},
        {"true\n", "invalid type: boolean `true`, expected struct Book at line 1 column 1"},
        {"name: a\nentries: {}\n", "invalid type: map, expected a sequence at line 2 column 10"},
        {"name: a\nentries: [5]\n", "invalid type: integer `5`, expected struct Entry at line 2 column 11"},
        {"name: a\nentries:\n  - params: {}\n", "missing field `prefixes` at line 3 column 5"},
        {"name: a\nentries:\n  - {}\n", "missing field `prefixes` at line 3 column 5"},
        {"name: a\nentries:\n  - prefixes: /\n    params: {}\n",
         "invalid type: string \"/\", expected a sequence at line 3 column 15"},
        {"name: a\nentries:\n  - prefixes: []\n    params: {a: 1, a: 2}\n",
         "duplicate entry with key \"a\" at line 4 column 20"},
        {"name: a\nsettings: {x: {y: 1, y: 2}}\n", "duplicate entry with key \"y\" at line 2 column 22"},
    };
    for (const auto& c : cases) {
        auto b = read_book(c.text);
        // Stops the test if the text was read, because error() may only be asked of a failure.
        ASSERT_FALSE(b) << c.text;
        EXPECT_EQ(b.error().to_string(), c.error) << c.text;
    }
}

TEST(YamlRecord, ErrorsComeInDocumentOrderBeforeMissingFields) {
    // The duplicate is met before the end of the mapping, where missing fields are checked.
    auto b = read_book("note: a\nnote: b\n");
    ASSERT_FALSE(b);
    EXPECT_EQ(b.error().to_string(), "duplicate field `note` at line 2 column 1");
    // The first bad value in document order is the one reported.
    b = read_book("settings: 1\nname: [x]\n");
    ASSERT_FALSE(b);
    // The field list names "name" first, so this shows that the order of the document decides, not
    // the order of the list.
    EXPECT_TRUE(b.error().to_string().starts_with("invalid type: integer `1`, expected a map"));
    // Unknown keys may repeat.
    EXPECT_TRUE(read_book("name: a\nfoo: 1\nfoo: 2\n"));
}

// The same records read from JSON values.
struct Card {
    std::string file;
    // The optional keeps apart a missing flag and one given as false.
    std::optional<bool> entry;
    std::optional<std::vector<std::string>> tags;
};

// The alias json covers only this function and stands for the JSON readers, which mirror the YAML
// ones by name but take a JSON value instead of a node.
utils::Result<Card> read_card(const nlohmann::json& value) {
    namespace json = from_json;
    Card c;
    auto r = json::read_struct(value, "Card", {
        json::field("file", c.file, json::read_string),
        json::optional_field("entry", c.entry, json::read_bool),
        json::optional_field("tags", c.tags, json::read_string_list),
    });
    if (!r) return utils::fail(r.error());
    return c;
}

// The text must be well-formed JSON: nlohmann's parse throws on a syntax error instead of giving a
// failed result. The parsed value lives until read_map has returned, and the cards hold their own
// copies.
utils::Result<std::map<std::string, Card>> read_cards(std::string_view text) {
    return from_json::read_map(nlohmann::json::parse(text), read_card);
}

TEST(JsonRecord, ReadsFieldsSkipsUnknownMembersAndTakesNullAsAbsent) {
    auto cards = read_cards(R"({"a": {"file": "a.js", "entry": true, "tags": ["x"], "other": [1]},
                                "b": {"file": "b.js", "entry": null, "tags": null}})");
    ASSERT_TRUE(cards) << cards.error().to_string();
    EXPECT_EQ(cards->at("a").file, "a.js");
    // Comparing the optional with true needs the flag to be present as well as set.
    EXPECT_EQ(cards->at("a").entry, true);
    EXPECT_EQ(cards->at("a").tags, std::vector<std::string>{"x"});
    EXPECT_FALSE(cards->at("b").entry);
    EXPECT_FALSE(cards->at("b").tags);
}

TEST(JsonRecord, ErrorWording) {
    // JSON values carry no place in the text, so these messages end without line and column. Null
    // counts as absent for an optional field only; where a whole card is expected it is a type
    // error.
    const Failing cases[] = {
        {R"([])", "invalid type: sequence, expected a map"},
        {R"({"a": null})", "invalid type: null, expected struct Card"},
        {R"({"a": {}})", "missing field `file`"},
        {R"({"a": {"file": 7}})", "invalid type: integer `7`, expected a string"},
        {R"({"a": {"file": -2.5}})", "invalid type: floating point `-2.5`, expected a string"},
        {R"({"a": {"file": "a", "entry": "yes"}})", "invalid type: string \"yes\", expected a boolean"},
        {R"({"a": {"file": "a", "tags": {}}})", "invalid type: map, expected a sequence"},
        {R"({"a": {"file": "a", "tags": [false]}})", "invalid type: boolean `false`, expected a string"},
        // A bad member is reported before a missing field.
        {R"({"a": {"entry": 1}})", "invalid type: integer `1`, expected a boolean"},
    };
    for (const auto& c : cases) {
        auto cards = read_cards(c.text);
        ASSERT_FALSE(cards) << c.text;
        EXPECT_EQ(cards.error().to_string(), c.error) << c.text;
    }
}

}  // namespace
