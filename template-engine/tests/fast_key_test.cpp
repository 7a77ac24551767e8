// Member-name comparison of the lookups: the same order and equality as std::string for
// names of every length around the word sizes, differing at every byte, high bytes too.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "template-engine/src/renderer/fast_key.hpp"

namespace temra {
namespace {

int sign(int v) { return (v > 0) - (v < 0); }

TEST(FastKey, OrdersAndMatchesLikeStrings) {
    std::vector<std::string> names;
    for (size_t len = 0; len <= 20; ++len) {
        std::string base(len, 'm');
        for (size_t i = 0; i < len; ++i) base[i] = static_cast<char>('a' + i % 26);
        names.push_back(base);
        for (size_t at = 0; at < len; ++at) {
            for (char c : {'A', 'z', '\x80', '\xff', '\x01'}) {
                std::string changed = base;
                changed[at] = c;
                names.push_back(changed);
            }
        }
    }
    for (const std::string& a : names) {
        for (const std::string& b : names) {
            ASSERT_EQ(sign(fast_compare(a, b)), sign(std::string_view(a).compare(b))) << a << " / " << b;
            ASSERT_EQ(fast_equal(a, b), a == b) << a << " / " << b;
            ASSERT_EQ(a < FastKey{b}, a < b) << a << " / " << b;
        }
    }
}

}  // namespace
}  // namespace temra
