/*
 * Exercises the small helpers for digests, save paths, URL encoding and UTF-8. Tests that touch
 * files run in a fixture that makes a fresh temporary directory and switches into it, so their
 * relative names stay apart from other tests. The text helpers are checked with tables of inputs
 * and expected outputs, including broken escapes and cut or invalid byte sequences.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "base/src/file_path.hpp"
#include "base/src/sha256.hpp"
#include "base/src/urlencode.hpp"
#include "base/src/utf8.hpp"

namespace fs = std::filesystem;

namespace {

constexpr const char* kEmptyDigest = "E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855";
constexpr const char* kAbcDigest = "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD";

std::string lower(std::string s) {
    // tolower is undefined for negative values other than EOF, which a plain char may hold, hence
    // the cast.
    for (auto& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Changes the working directory of the whole process, so tests built on it cannot run side by side
// in threads.
class TempDir : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the trailing X characters in place, so this must be a writable array
        // and not a pointer to a literal.
        char tmpl[] = "/tmp/base_test_XXXXXX";
        dir_ = mkdtemp(tmpl);
        old_ = fs::current_path();
        fs::current_path(dir_);
    }
    void TearDown() override {
        // Goes back first, so the process is not left standing in a directory that has been
        // deleted.
        fs::current_path(old_);
        fs::remove_all(dir_);
    }
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before a test reads it.
    void write(const fs::path& p, std::string_view data) { std::ofstream(p, std::ios::binary) << data; }
    fs::path dir_, old_;
};

TEST(Sha256, BytesAreUppercase) {
    EXPECT_EQ(utils::sha256(""), kEmptyDigest);
    EXPECT_EQ(utils::sha256("abc"), kAbcDigest);
}

using Sha256File = TempDir;

TEST_F(Sha256File, MatchesByteDigestInLowercase) {
    write("empty", "");
    write("abc", "abc");
    EXPECT_EQ(*utils::sha256_file("empty"), lower(kEmptyDigest));
    EXPECT_EQ(*utils::sha256_file("abc"), lower(utils::sha256("abc")));
    // Larger than the read buffer, so several pieces feed one digest.
    std::string big(5000, 'x');
    write("big", big);
    EXPECT_EQ(*utils::sha256_file("big"), lower(utils::sha256(big)));
}

TEST_F(Sha256File, ErrorsAreTheOsErrorUnchanged) {
    auto missing = utils::sha256_file("missing");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().to_string(), std::error_code(ENOENT, std::generic_category()).message());
    fs::create_directory("d");
    auto dir = utils::sha256_file("d");
    ASSERT_FALSE(dir);
    // A chain of one entry means that no context was put around the system's error.
    EXPECT_EQ(dir.error().chain().size(), 1u);
}

using EnsureFilePath = TempDir;

TEST_F(EnsureFilePath, CreatesParentsOnceAndAcceptsBareNames) {
    ASSERT_TRUE(utils::ensure_file_path_ready("a/b/c.html"));
    EXPECT_TRUE(fs::is_directory("a/b"));
    // The function prepares the parent directories and leaves creating the file itself to the
    // caller.
    EXPECT_FALSE(fs::exists("a/b/c.html"));
    EXPECT_TRUE(utils::ensure_file_path_ready("a/b/c.html"));

    ASSERT_TRUE(utils::ensure_file_path_ready("index.html"));
    EXPECT_TRUE(fs::is_empty(dir_ / "a" / "b"));
}

TEST_F(EnsureFilePath, PathsWithoutParentFail) {
    // Neither the empty path nor the root has a parent directory to create.
    for (const char* p : {"", "/"}) {
        auto r = utils::ensure_file_path_ready(p);
        ASSERT_FALSE(r) << p;
        EXPECT_EQ(r.error().to_string(), "invalid saved dir");
    }
}

TEST_F(EnsureFilePath, FileInTheWayIsReported) {
    write("f", "x");
    // Something stands at the parent: success, the later write reports the problem.
    EXPECT_TRUE(utils::ensure_file_path_ready("f/page.html"));
    // Here "f" is a regular file, so the directory "f/sub" cannot be made; the chain holds the
    // context and the underlying cause.
    auto r = utils::ensure_file_path_ready("f/sub/page.html");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(), "create save dir failed");
    EXPECT_EQ(r.error().chain().size(), 2u);
}

TEST(UrlEncodeStrict, OnlyLettersAndDigitsSurvive) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"", ""},
        {"abcXYZ019", "abcXYZ019"},
        {" /-._~", "%20%2F%2D%2E%5F%7E"},
        {"\xC3\xA9", "%C3%A9"},
        {"a b+c", "a%20b%2Bc"},
    };
    for (const auto& c : cases) EXPECT_EQ(urlencode::urlencode_strict(c.in), c.out) << c.in;
}

TEST(UrlDecode, DecodesHexAndKeepsTheRest) {
    struct Case {
        std::string in;
        std::string out;
    } cases[] = {
        {"a%20b", "a b"},
        {"%2f%2F", "//"},
        {"100%", "100%"},
        {"%zz%", "%zz%"},
        {"%2", "%2"},
        {"a+b", "a+b"},
        {"%C3%A9", "\xC3\xA9"},
        {"%FF", "\xEF\xBF\xBD"},
        {"x%E4%BDy", "x\xEF\xBF\xBDy"},  // truncated sequence: one replacement
    };
    // Decoded bytes are repaired as UTF-8 afterwards: "%FF" gives one invalid byte and so U+FFFD,
    // while a malformed escape such as "%zz" stays as written.
    for (const auto& c : cases) EXPECT_EQ(urlencode::urldecode(c.in), c.out) << c.in;
}

TEST(Utf8, LossyReplacesMaximalInvalidSubparts) {
    EXPECT_TRUE(utils::is_valid_utf8("\xE4\xB8\xAD"));
    EXPECT_FALSE(utils::is_valid_utf8("\xC0\xAF"));
    EXPECT_FALSE(utils::is_valid_utf8("\xED\xA0\x80"));  // surrogate
    // The byte C0 cannot start a valid sequence, so it and AF are replaced one by one. The literal
    // is split because "b" would otherwise be read as another hex digit.
    EXPECT_EQ(utils::utf8_lossy("a\xC0\xAF" "b"), "a\xEF\xBF\xBD\xEF\xBF\xBD" "b");
    // Three bytes of a four-byte character form one valid beginning, hence a single replacement.
    EXPECT_EQ(utils::utf8_lossy("\xF0\x9F\x98"), "\xEF\xBF\xBD");
}

// Long ASCII runs are skipped in words: a bad byte or a character at any offset of a
// word, and at the tail after the last whole word, is still found.
TEST(Utf8, FindsEveryOffsetInsideLongAsciiText) {
    // With words of eight bytes, 21 bytes make two whole words and a tail of five, so the loop
    // reaches each offset of both.
    for (size_t at = 0; at < 21; ++at) {
        std::string bad(21, 'a');
        bad[at] = '\xFF';
        EXPECT_EQ(utils::first_invalid_utf8(bad), at) << at;
        EXPECT_EQ(utils::utf8_lossy(bad), bad.substr(0, at) + "\xEF\xBF\xBD" + bad.substr(at + 1)) << at;

        std::string good = std::string(at, 'a') + "\xE4\xB8\xAD" + std::string(20 - at, 'b');
        EXPECT_TRUE(utils::is_valid_utf8(good)) << at;
        EXPECT_EQ(utils::utf8_lossy(good), good) << at;
        // Keeps two of the character's three bytes; the reported offset is where the character
        // begins, not where the text ends.
        std::string cut = good.substr(0, at + 2);  // a character cut short at the end
        EXPECT_EQ(utils::first_invalid_utf8(cut), at) << at;
    }
}

}  // namespace
