/*
 * Reduces a JSON value to 64 bits by feeding a hash state a byte stream chosen by the value's
 * type. Containers are hashed from the inside out: an element or member is first reduced to its
 * own hash, and that number goes into the parent's stream as decimal text. Call arguments are
 * sorted and pass through the same member writer as objects, which is what makes the two public
 * functions agree.
 */
#include "tpls/src/data_source/json_hash.hpp"

#include <algorithm>
#include <bit>
#include <vector>
#include <charconv>
#include <string_view>

#include "base/src/siphash/siphash.hpp"

namespace tpls {

namespace {

// The shifts fix the byte order, so the key does not depend on the machine's own. 258 is written
// as 02 01 and six zero bytes.
void write_u64_le(utils::siphash::SipHasher13& h, std::uint64_t v) {
    char bytes[8];
    for (int i = 0; i < 8; ++i) bytes[i] = char((v >> (8 * i)) & 0xFF);
    h.write(std::string_view(bytes, 8));
}

void write_decimal(utils::siphash::SipHasher13& h, std::uint64_t v) {
    char digits[24];
    // The largest 64-bit value has 20 digits, so the buffer of 24 cannot run out and the
    // conversion's error code needs no check.
    auto end = std::to_chars(digits, digits + sizeof digits, v).ptr;
    h.write(std::string_view(digits, size_t(end - digits)));
}

// Declared ahead because json_hash and write_member call each other.
void write_member(utils::siphash::SipHasher13& h, std::string_view key, const nlohmann::json& member);

}  // namespace

std::uint64_t json_hash(const nlohmann::json& value) {
    utils::siphash::SipHasher13 h;
    switch (value.type()) {
        case nlohmann::json::value_t::null:
            h.write("`NULL`");
            h.write_u8(0xFF);
            break;
        case nlohmann::json::value_t::boolean: h.write_u8(value.get<bool>() ? 1 : 0); break;
        case nlohmann::json::value_t::number_integer:
            // The cast keeps the bit pattern, so a non-negative integer hashes alike whether it is
            // stored as signed or unsigned.
            write_u64_le(h, std::uint64_t(value.get<std::int64_t>()));
            break;
        case nlohmann::json::value_t::number_unsigned: write_u64_le(h, value.get<std::uint64_t>()); break;
        case nlohmann::json::value_t::number_float: {
            const double d = value.get<double>();
            write_u64_le(h, d == 0.0 ? 0 : std::bit_cast<std::uint64_t>(d));  // +0.0 and -0.0 alike
            break;
        }
        case nlohmann::json::value_t::string:
            h.write(value.get_ref<const std::string&>());
            // The byte 0xFF does not occur in UTF-8 text, so it can mark the end of the string.
            h.write_u8(0xFF);
            break;
        case nlohmann::json::value_t::array:
            for (const auto& element : value) {
                write_decimal(h, json_hash(element));
                // Without this mark the digits of neighbouring element hashes would run together.
                h.write_u8(0xFF);
            }
            break;
        case nlohmann::json::value_t::object:
            // The object's members are kept in ascending byte order of their keys.
            for (const auto& [key, member] : value.items()) write_member(h, key, member);
            break;
        default: break;
    }
    return h.finish();
}

std::uint64_t args_hash(const temra::Args& args) {
    std::vector<const temra::Args::Entry*> sorted;
    sorted.reserve(args.size());
    for (const auto& entry : args) sorted.push_back(&entry);
    // Sorting pointers copies no values and leaves the call's own order alone. It must match the
    // ascending key order of a JSON object, or the result would differ from json_hash.
    std::sort(sorted.begin(), sorted.end(), [](const auto* a, const auto* b) { return a->name() < b->name(); });
    utils::siphash::SipHasher13 h;
    for (const auto* entry : sorted) write_member(h, entry->name(), entry->value());
    return h.finish();
}

namespace {

// The member "a": true becomes the bytes of a, a colon, the decimal hash of true and 0xFF.
void write_member(utils::siphash::SipHasher13& h, std::string_view key, const nlohmann::json& member) {
    h.write(key);
    h.write_u8(':');
    write_decimal(h, json_hash(member));
    h.write_u8(0xFF);
}

}  // namespace

}  // namespace tpls
