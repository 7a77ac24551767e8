/*
 * Handles square brackets in variable paths as plain text: one function lists the index names that
 * need values first, the other rewrites a finished key so that it can be split at dots.
 */
#include "template-engine/src/renderer/square_brackets.hpp"

#include <charconv>
#include <cstdint>

namespace temra {

namespace {

// A digit run too large for 64 bits, such as 18446744073709551616, fails here and so counts as a
// variable name.
bool is_u64(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    std::uint64_t v = 0;
    auto res = std::from_chars(s.data(), s.data() + s.size(), v);
    return res.ec == std::errc() && res.ptr == s.data() + s.size();
}

void replace_all(std::string& s, std::string_view from, std::string_view to) {
    size_t pos = 0;
    while ((pos = s.find(from, pos)) != std::string::npos) {
        s.replace(pos, from.size(), to);
        pos += to.size();
    }
}

}  // namespace

std::vector<std::string> pull_out_square_bracket(std::string_view path) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < path.size()) {
        if (path[i] != '[') {
            ++i;
            continue;
        }
        ++i;
        if (i >= path.size()) break;
        if (path[i] == '"' || path[i] == '\'') {
            ++i;
            continue;
        }
        std::string text(1, path[i]);
        // Nested brackets stay in one text: a[b[c]] yields the single entry b[c], because only the
        // "]" that brings the depth back to 0 ends it.
        int depth = 1;
        ++i;
        bool complete = false;
        while (i < path.size()) {
            char c = path[i++];
            if (c == '[') ++depth;
            if (c == ']') --depth;
            if (depth == 0) {
                complete = true;
                break;
            }
            text += c;
        }
        if (!complete) break;
        if (!is_u64(text)) out.push_back(std::move(text));
    }
    return out;
}

std::string brackets_to_dots(std::string_view key) {
    std::string s(key);
    replace_all(s, "/", "~1");
    // Quoted openings go before the plain "[", which would otherwise take their bracket: a['b'][0]
    // passes through a."b'][0] and a."b'].0] to a."b".0.
    replace_all(s, "['", ".\"");
    replace_all(s, "[\"", ".\"");
    replace_all(s, "[", ".");
    replace_all(s, "']", "\"");
    replace_all(s, "\"]", "\"");
    replace_all(s, "]", "");
    return s;
}

}  // namespace temra
