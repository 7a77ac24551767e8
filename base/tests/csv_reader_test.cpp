/*
 * Feeds short CSV texts to the reader and compares the parsed header, records or error with tables
 * of expected values. Successful and failing inputs have separate tables, and the case name is
 * streamed into each check so that a failing row can be told apart. Two further tests cover the
 * helpers for choosing a delimiter and trimming white space.
 */
#include <gtest/gtest.h>

#include "base/src/csv/reader.hpp"
#include "base/src/utf8.hpp"

using utils::csv::read;

namespace {

using Rows = std::vector<std::vector<std::string>>;

}  // namespace

TEST(CsvReader, ReadsHeaderAndRecords) {
    struct Case {
        const char* name;
        std::string text;
        char delimiter;
        std::vector<std::string> header;
        // Holds data rows without the header, so a text with just a header row expects an empty
        // list here.
        Rows records;
    };
    const std::vector<Case> cases = {
        {"blanks after commas are trimmed", "name,age\nAnn, 30\n", ',', {"name", "age"}, {{"Ann", "30"}}},
        {"quoted fields are trimmed after unquoting", "a,b\n\" x \",\" y\"\n", ',', {"a", "b"}, {{"x", "y"}}},
        {"doubled quotes, delimiter and line break inside quotes", "a,b\n\"say \"\"hi\"\"\",\"1,\n2\"\n", ',',
         {"a", "b"}, {{"say \"hi\"", "1,\n2"}}},
        {"Unicode white space is trimmed", "\xe3\x80\x80k\xc2\xa0\n\xe2\x80\x83v\t\n", ',', {"k"}, {{"v"}}},
        {"CRLF and CR endings, blank lines skipped", "a;b\r\n1;2\r\n\r\n3;4\r5;6", ';', {"a", "b"},
         {{"1", "2"}, {"3", "4"}, {"5", "6"}}},
        {"empty fields", "a,b,c\n,,\n", ',', {"a", "b", "c"}, {{"", "", ""}}},
        {"only a header row", "a,b\n", ',', {"a", "b"}, {}},
        {"nothing at all", "", ',', {}, {}},
        {"tab delimiter", "a\tb\n1\t2", '\t', {"a", "b"}, {{"1", "2"}}},
    };
    for (const auto& c : cases) {
        // A failed read carries no table, so the assertion must come before the header and records
        // are reached through the pointer.
        auto table = read(c.text, {.delimiter = c.delimiter});
        ASSERT_TRUE(table) << c.name << ": " << table.error().message;
        EXPECT_EQ(table->header, c.header) << c.name;
        EXPECT_EQ(table->records, c.records) << c.name;
    }
}

TEST(CsvReader, FailuresNameTheRecordAndWhetherItWasTheHeader) {
    struct Case {
        const char* name;
        std::string text;
        bool in_header;
        // Counted from 1 with the header row as record 1: in "a,b\n1,2\n1,2,3\n" the bad row is
        // the third.
        size_t record;
    };
    const std::vector<Case> cases = {
        {"one field more", "a,b\n1,2\n1,2,3\n", false, 3},
        {"one field fewer", "a,b\n1\n", false, 2},
        {"quote inside an unquoted field", "a,b\n1,x\"y\n", false, 2},
        {"unterminated quote at the end", "a,b\n1,\"open\n", false, 2},
        {"text after a closing quote", "a,b\n\"x\"y,1\n", false, 2},
        {"broken header row", "\"a\"b,c\n1,2\n", true, 1},
    };
    for (const auto& c : cases) {
        auto table = read(c.text);
        ASSERT_FALSE(table) << c.name;
        EXPECT_EQ(table.error().in_header, c.in_header) << c.name;
        EXPECT_EQ(table.error().record, c.record) << c.name << ": " << table.error().message;
        EXPECT_FALSE(table.error().message.empty());
    }
    // The one message pinned word for word; the table above just requires a text that is not
    // empty.
    EXPECT_EQ(read("a,b\n1\n").error().message, "record 2 has 1 fields, but the header row has 2");
}

TEST(CsvReader, DelimiterIsTheFirstByteOfItsText) {
    EXPECT_EQ(utils::csv::delimiter_of(""), ',');
    EXPECT_EQ(utils::csv::delimiter_of("::"), ':');
    // These two bytes are one UTF-8 character, and the first byte alone becomes the delimiter.
    EXPECT_EQ(utils::csv::delimiter_of("\xc3\xa9"), '\xc3');
}

TEST(TrimWhiteSpace, TrimsUnicodeWhiteSpaceOnly) {
    EXPECT_EQ(utils::trim_white_space(" \t\n\u00a0\u2028a b\u3000\r"), "a b");
    EXPECT_EQ(utils::trim_white_space("\u200bx\u200b"), "\u200bx\u200b");  // zero width space is no White_Space
    EXPECT_EQ(utils::trim_white_space("   "), "");
    // A byte that is not valid UTF-8 is no white space, so it stops the trimming and the blanks
    // inside it stay.
    EXPECT_EQ(utils::trim_white_space("\xff x \xff"), "\xff x \xff");
}
