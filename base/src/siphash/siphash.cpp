/*
 * Packs input into little-endian 64-bit words mixed into four state words, carrying up to seven
 * leftover bytes between writes, so how the input is split does not change the hash.
 */
#include "base/src/siphash/siphash.hpp"

#include <bit>

namespace utils::siphash {

namespace {

inline void round(std::uint64_t& v0, std::uint64_t& v1, std::uint64_t& v2, std::uint64_t& v3) {
    v0 += v1; v1 = std::rotl(v1, 13); v1 ^= v0; v0 = std::rotl(v0, 32);
    v2 += v3; v3 = std::rotl(v3, 16); v3 ^= v2;
    v0 += v3; v3 = std::rotl(v3, 21); v3 ^= v0;
    v2 += v1; v1 = std::rotl(v1, 17); v1 ^= v2; v2 = std::rotl(v2, 32);
}

}  // namespace

SipHasher13::SipHasher13(std::uint64_t k0, std::uint64_t k1)
    : v0_(k0 ^ 0x736f6d6570736575ULL),
      v1_(k1 ^ 0x646f72616e646f6dULL),
      v2_(k0 ^ 0x6c7967656e657261ULL),
      v3_(k1 ^ 0x7465646279746573ULL) {}

void SipHasher13::compress(std::uint64_t m) {
    v3_ ^= m;
    round(v0_, v1_, v2_, v3_);
    v0_ ^= m;
}

void SipHasher13::write_u8(std::uint8_t byte) {
    tail_ |= std::uint64_t(byte) << (8 * ntail_);
    ++length_;
    if (++ntail_ == 8) {
        compress(tail_);
        tail_ = 0;
        ntail_ = 0;
    }
}

void SipHasher13::write(std::string_view bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t n = bytes.size();
    // Completes a pending word first, because the word loop below bypasses the tail and would
    // otherwise hash bytes out of order.
    while (n && ntail_) {
        write_u8(*p++);
        --n;
    }
    // Counts whole words only, as write_u8 counts its own bytes: n = 19 adds 16 here, then three
    // ones.
    length_ += n - n % 8;
    for (; n >= 8; n -= 8, p += 8) {
        std::uint64_t m = 0;
        for (int i = 7; i >= 0; --i) m = (m << 8) | p[i];
        compress(m);
    }
    while (n--) write_u8(*p++);
}

std::uint64_t SipHasher13::finish() const {
    std::uint64_t v0 = v0_, v1 = v1_, v2 = v2_, v3 = v3_;
    // The tail fills at most seven low bytes, leaving the top one for the length modulo 256: 258
    // bytes give 2.
    const std::uint64_t b = (length_ << 56) | tail_;
    v3 ^= b;
    round(v0, v1, v2, v3);
    v0 ^= b;
    v2 ^= 0xff;
    round(v0, v1, v2, v3);
    round(v0, v1, v2, v3);
    round(v0, v1, v2, v3);
    return v0 ^ v1 ^ v2 ^ v3;
}

std::uint64_t siphash13(std::string_view bytes, std::uint64_t k0, std::uint64_t k1) {
    SipHasher13 h(k0, k1);
    h.write(bytes);
    return h.finish();
}

}  // namespace utils::siphash
