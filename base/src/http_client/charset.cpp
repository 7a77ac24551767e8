/*
 * Finds the declared charset of a response and converts its bytes to UTF-8. charset_param takes
 * the name from a Content-Type value, and decode_text gives that name to ICU and converts by way
 * of UTF-16. Whenever ICU cannot do the job, decode_text falls back to utf8_lossy, so the caller
 * gets text and not an error.
 */
#include "base/src/http_client/charset.hpp"

#include <unicode/ucnv.h>
#include <unicode/ustring.h>

#include <memory>
#include <vector>

#include "base/src/utf8.hpp"

namespace utils::http {

namespace {

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Lets unique_ptr close the converter on every return path of decode_text.
struct ConverterClose {
    void operator()(UConverter* c) const { ucnv_close(c); }
};

}  // namespace

bool ascii_iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

std::optional<std::string> charset_param(std::string_view content_type) {
    size_t pos = content_type.find(';');
    while (pos != std::string_view::npos) {
        std::string_view rest = content_type.substr(pos + 1);
        size_t next = rest.find(';');
        std::string_view param = trim(rest.substr(0, next));
        size_t eq = param.find('=');
        if (eq != std::string_view::npos && ascii_iequals(trim(param.substr(0, eq)), "charset")) {
            std::string_view value = trim(param.substr(eq + 1));
            // The size check keeps a lone quote from being taken as both the opening and the
            // closing one.
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
            // The first charset parameter decides: if it is empty, later ones are not tried.
            if (value.empty()) return std::nullopt;
            return std::string(value);
        }
        // next counts from pos + 1. In "a;b=1;charset=x" pos is 1 and next is 3, so the second
        // semicolon is at 5.
        pos = next == std::string_view::npos ? next : pos + 1 + next;
    }
    return std::nullopt;
}

std::string decode_text(std::string_view bytes, std::optional<std::string_view> charset) {
    if (!charset || ascii_iequals(*charset, "utf-8") || ascii_iequals(*charset, "utf8")) return utf8_lossy(bytes);
    UErrorCode status = U_ZERO_ERROR;
    // ICU needs a NUL-terminated name, which a view does not promise.
    std::string name(*charset);
    std::unique_ptr<UConverter, ConverterClose> conv(ucnv_open(name.c_str(), &status));
    if (U_FAILURE(status) || !conv) return utf8_lossy(bytes);

    // Bytes to UTF-16 (the converter substitutes U+FFFD for bad input), then to UTF-8.
    std::vector<UChar> wide(bytes.size() * 2 + 16);
    status = U_ZERO_ERROR;
    int32_t wide_len = ucnv_toUChars(conv.get(), wide.data(), int32_t(wide.size()), bytes.data(),
                                     int32_t(bytes.size()), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        // On overflow ICU returns the length it needs; one more unit leaves room for the NUL. The
        // second call converts again from the first byte.
        wide.resize(size_t(wide_len) + 1);
        status = U_ZERO_ERROR;
        wide_len = ucnv_toUChars(conv.get(), wide.data(), int32_t(wide.size()), bytes.data(),
                                 int32_t(bytes.size()), &status);
    }
    if (U_FAILURE(status)) return utf8_lossy(bytes);

    std::string out;
    int32_t out_len = 0;
    status = U_ZERO_ERROR;
    // With no buffer this call only measures. The overflow status it sets is expected and is
    // cleared before the real conversion.
    u_strToUTF8WithSub(nullptr, 0, &out_len, wide.data(), wide_len, 0xFFFD, nullptr, &status);
    out.resize(size_t(out_len));
    status = U_ZERO_ERROR;
    u_strToUTF8WithSub(out.data(), out_len, &out_len, wide.data(), wide_len, 0xFFFD, nullptr, &status);
    // out is exactly as long as the text, with no room for a NUL. ICU's warning about that still
    // means complete output.
    if (U_FAILURE(status) && status != U_STRING_NOT_TERMINATED_WARNING) return utf8_lossy(bytes);
    return out;
}

}  // namespace utils::http
