// Non-throwing RFC 6901 JSON Pointer lookup.
#include "template-engine/src/value/value.hpp"

#include <charconv>

namespace temra::value {
namespace {

// "~1" becomes "/" first, then "~0" becomes "~"; other "~" sequences stay as written.
std::string_view unescape(std::string_view token, std::string& scratch) {
    // Without a tilde the token is returned as it is and `scratch` is not touched.
    if (token.find('~') == std::string_view::npos) return token;
    scratch.clear();
    for (size_t i = 0; i < token.size(); ++i) {
        if (token[i] == '~' && i + 1 < token.size() && token[i + 1] == '1') {
            scratch += '/';
            ++i;
        } else {
            scratch += token[i];
        }
    }
    // The second pass must read the result of the first. "~01" passes the first unchanged and
    // becomes "~1" here; in the opposite order it would wrongly end as "/".
    std::string second;
    for (size_t i = 0; i < scratch.size(); ++i) {
        if (scratch[i] == '~' && i + 1 < scratch.size() && scratch[i + 1] == '0') {
            second += '~';
            ++i;
        } else {
            second += scratch[i];
        }
    }
    scratch = std::move(second);
    // The returned view points into `scratch`, so it lasts only until the next call that uses the
    // same buffer.
    return scratch;
}

std::optional<size_t> array_index(std::string_view token) {
    // "0" is accepted but "01" is not.
    if (token.empty() || token[0] == '+' || (token[0] == '0' && token.size() != 1)) return std::nullopt;
    size_t idx = 0;
    auto res = std::from_chars(token.data(), token.data() + token.size(), idx);
    // Comparing the end pointer refuses trailing characters as in "1a"; the error code covers a
    // minus sign and numbers too large for size_t.
    if (res.ec != std::errc() || res.ptr != token.data() + token.size()) return std::nullopt;
    return idx;
}

}  // namespace

const Json* pointer_lookup(const Json& root, std::string_view pointer) {
    if (pointer.empty()) return &root;
    if (pointer[0] != '/') return nullptr;
    const Json* cur = &root;
    std::string scratch;
    size_t pos = 1;
    while (true) {
        size_t end = pointer.find('/', pos);
        // A pointer ending in "/" leaves an empty last token, which can name a member with an
        // empty key but is refused as an array index.
        std::string_view raw = pointer.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
        std::string_view token = unescape(raw, scratch);
        if (cur->is_object()) {
            const auto& obj = *cur->get_ptr<const Json::object_t*>();
            auto it = obj.find(token);
            if (it == obj.end()) return nullptr;
            cur = &it->second;
        } else if (cur->is_array()) {
            const auto& arr = *cur->get_ptr<const Json::array_t*>();
            auto idx = array_index(token);
            if (!idx || *idx >= arr.size()) return nullptr;
            cur = &arr[*idx];
        } else {
            // A scalar has no children, so a token left over at this point cannot resolve.
            return nullptr;
        }
        if (end == std::string_view::npos) return cur;
        pos = end + 1;
    }
}

}  // namespace temra::value
