#pragma once
// SipHash-1-3 (one compression round, three finalisation rounds), 64-bit output.
// Streaming: writing "ab" then "c" gives the same hash as writing "abc".
#include <cstdint>
#include <string_view>

namespace utils::siphash {

class SipHasher13 {
public:
    explicit SipHasher13(std::uint64_t k0 = 0, std::uint64_t k1 = 0);

    void write(std::string_view bytes);
    void write_u8(std::uint8_t byte);
    // The hash of everything written so far; the hasher stays usable.
    std::uint64_t finish() const;

private:
    void compress(std::uint64_t m);

    std::uint64_t v0_, v1_, v2_, v3_;
    std::uint64_t tail_ = 0;  // pending bytes, little-endian
    unsigned ntail_ = 0;      // how many bytes of `tail_` are pending (0..7)
    std::uint64_t length_ = 0;
};

// One-shot SipHash-1-3 of `bytes` under the keys.
std::uint64_t siphash13(std::string_view bytes, std::uint64_t k0 = 0, std::uint64_t k1 = 0);

}  // namespace utils::siphash
