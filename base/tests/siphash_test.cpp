#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "base/src/siphash/siphash.hpp"

using utils::siphash::SipHasher13;
using utils::siphash::siphash13;

namespace {

struct Vector {
    std::string bytes;
    std::uint64_t hash;  // SipHash-1-3, both keys zero
};

// Reference values from an independent SipHash-1-3 implementation; the lengths cover
// an empty tail, a partial tail and whole 8-byte blocks with and without a tail.
const Vector kVectors[] = {
    {"\xff", 3476900567878811119ULL},
    {"a", 4644417185603328019ULL},
    {"a\xff", 8186225505942432243ULL},
    {"abcdefgh", 4574395652268504554ULL},
    {"abcdefgh\xff", 6689927370435554326ULL},
    {"hello world, sip", 9205561944928621252ULL},
    {"hello world, sip\xff", 6980858299207526112ULL},
};

TEST(SipHash13, MatchesReferenceValues) {
    for (const auto& v : kVectors) EXPECT_EQ(siphash13(v.bytes), v.hash) << v.bytes;
}

TEST(SipHash13, StreamingEqualsOneShotAtEverySplit) {
    const std::string text = "The quick brown fox jumps over the lazy dog, twice over.";
    const auto whole = siphash13(text);
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
        SipHasher13 h;
        h.write(std::string_view(text).substr(0, cut));
        h.write(std::string_view(text).substr(cut));
        EXPECT_EQ(h.finish(), whole) << cut;
    }
    SipHasher13 bytewise;
    for (char c : text) bytewise.write_u8(static_cast<std::uint8_t>(c));
    EXPECT_EQ(bytewise.finish(), whole);
}

TEST(SipHash13, KeysChangeTheHash) {
    EXPECT_NE(siphash13("abc", 1, 0), siphash13("abc"));
    EXPECT_NE(siphash13("abc", 0, 1), siphash13("abc"));
}

}  // namespace
