/*
 * Checks the digest of a small temporary file against the well-known SHA-256 of "abc", then the
 * error for the same path after removal.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/src/sha256.hpp"
#include "tavlon-utils/src/sha256_file.hpp"

namespace {

TEST(TavlonSha256File, LowercaseDigestOfContents) {
    auto path = std::filesystem::temp_directory_path() / ("tavlon_sha_" + std::to_string(::getpid()));
    // The unnamed stream closes at the end of this statement, so the bytes are on file before
    // hashing.
    std::ofstream(path, std::ios::binary) << "abc";
    auto r = tavlon_utils::sha256_file(path);
    std::filesystem::remove(path);
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");

    auto missing = tavlon_utils::sha256_file(path);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().to_string(), std::error_code(ENOENT, std::generic_category()).message());
}

}  // namespace
