// Generates template-engine/src/slug/ascii_table_data.inc, the table of ASCII
// approximations used for slugs and anchors. Run once after changing the rules below
// (or the ICU version) and commit the output:
//
//   gen_slug_table > template-engine/src/slug/ascii_table_data.inc
//
// Per code point (U+0080..U+FFFF and U+1F000..U+1F9E6; everything else has none):
//  - explicit overrides (below) win; regional indicators give their letter, skin-tone
//    modifiers "";
//  - combining diacritical marks (U+0300..U+036F) and format characters (Cf) give "";
//  - unassigned, private-use and surrogate code points have none;
//  - CJK ideographs give their syllable capitalised and followed by a blank ("Zhong ");
//  - otherwise ICU "Any-Latin; Latin-ASCII" (also tried on the NFKC form), with modifier
//    letters it leaves (ʿ, ʾ) read as "'" and marks dropped; an all-ASCII result is the
//    approximation;
//  - pictographs ICU leaves alone give their Unicode name in lower case followed by a
//    blank, with a trailing word "face" dropped ("grinning face" -> "grinning ");
//  - other marks (M) give "" (they belong to the letter before them);
//  - anything else has none.
#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>
#include <unicode/utrans.h>

#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

const std::map<char32_t, std::string> kOverrides = {
    {U'€', "EUR"}, {U'£', "GBP"}, {U'¥', "JPY"}, {U'₩', "KRW"}, {U'₹', "INR"}, {U'₽', "RUB"},
    {U'₺', "TRY"}, {U'₫', "VND"}, {U'₪', "ILS"}, {U'¢', "c"}, {U'°', " deg"},
    {U'©', "(c)"}, {U'®', "(r)"}, {U'…', " .."}, {U'™', "TM"}, {0xFEFF, ""},
};

// Regional indicators spell their letter (a flag becomes its country code); skin-tone
// modifiers only tint the emoji before them.
std::optional<std::string> emoji_component(char32_t cp) {
    if (cp >= 0x1F1E6 && cp <= 0x1F1FF) return std::string(1, static_cast<char>('A' + (cp - 0x1F1E6)));
    if (cp >= 0x1F3FB && cp <= 0x1F3FF) return std::string();
    return std::nullopt;
}

bool is_cjk_ideograph(char32_t cp) {
    return (cp >= 0x4E00 && cp <= 0x9FFF) || (cp >= 0x3400 && cp <= 0x4DBF) || (cp >= 0xF900 && cp <= 0xFAFF);
}

std::string to_utf8(const UChar* s, int32_t len) {
    std::string out(static_cast<size_t>(len) * 3 + 4, '\0');
    int32_t n = 0;
    UErrorCode err = U_ZERO_ERROR;
    u_strToUTF8(out.data(), static_cast<int32_t>(out.size()), &n, s, len, &err);
    out.resize(U_SUCCESS(err) ? static_cast<size_t>(n) : 0);
    return out;
}

bool all_ascii(const std::string& s) {
    for (unsigned char c : s)
        if (c >= 0x80) return false;
    return true;
}

UTransliterator* transliterator() {
    static UTransliterator* t = [] {
        UErrorCode err = U_ZERO_ERROR;
        const std::u16string id = u"Any-Latin; Latin-ASCII";
        UTransliterator* tr = utrans_openU(id.data(), static_cast<int32_t>(id.size()), UTRANS_FORWARD, nullptr, 0, nullptr, &err);
        if (U_FAILURE(err)) {
            std::fprintf(stderr, "cannot open transliterator: %s\n", u_errorName(err));
            std::exit(1);
        }
        return tr;
    }();
    return t;
}

std::optional<std::string> transliterate(const std::u16string& text) {
    UChar buf[256];
    int32_t len = static_cast<int32_t>(text.size());
    for (int32_t i = 0; i < len; ++i) buf[i] = text[static_cast<size_t>(i)];
    int32_t limit = len;
    UErrorCode err = U_ZERO_ERROR;
    utrans_transUChars(transliterator(), buf, &len, 256, 0, &limit, &err);
    if (U_FAILURE(err)) return std::nullopt;
    // Modifier letters left by romanisation (ʿ, ʾ, ʻ) read as an apostrophe; stray marks go.
    std::u16string kept;
    for (int32_t i = 0; i < len;) {
        UChar32 c;
        U16_NEXT(buf, i, len, c);
        int8_t t = u_charType(c);
        if (t == U_MODIFIER_LETTER && c >= 0x80) {
            kept += u'\'';
        } else if (t == U_NON_SPACING_MARK || t == U_COMBINING_SPACING_MARK || t == U_ENCLOSING_MARK) {
            if (c < 0x80) kept += static_cast<char16_t>(c);
        } else {
            UChar tmp[2];
            int32_t n = 0;
            UBool bad = false;
            U16_APPEND(tmp, n, 2, c, bad);
            kept.append(tmp, tmp + n);
        }
    }
    std::string out = to_utf8(kept.data(), static_cast<int32_t>(kept.size()));
    if (!all_ascii(out)) return std::nullopt;
    return out;
}

std::u16string utf16(char32_t cp) {
    UChar buf[2];
    int32_t n = 0;
    UBool bad = false;
    U16_APPEND(buf, n, 2, static_cast<UChar32>(cp), bad);
    return std::u16string(buf, buf + n);
}

std::optional<std::string> emoji_name(char32_t cp) {
    char name[256];
    UErrorCode err = U_ZERO_ERROR;
    int32_t n = u_charName(static_cast<UChar32>(cp), U_UNICODE_CHAR_NAME, name, sizeof name, &err);
    if (U_FAILURE(err) || n <= 0) return std::nullopt;
    std::string s(name, static_cast<size_t>(n));
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::string face = " face";
    if (s.size() > face.size() && s.compare(s.size() - face.size(), face.size(), face) == 0) s.resize(s.size() - face.size());
    return s + " ";
}

std::optional<std::string> approximation(char32_t cp) {
    if (auto it = kOverrides.find(cp); it != kOverrides.end()) return it->second;
    if (auto c = emoji_component(cp)) return c;
    int8_t type = u_charType(static_cast<UChar32>(cp));
    if (type == U_UNASSIGNED || type == U_PRIVATE_USE_CHAR || type == U_SURROGATE) return std::nullopt;
    if ((cp >= 0x300 && cp <= 0x36F) || type == U_FORMAT_CHAR) return std::string();
    if (is_cjk_ideograph(cp)) {
        auto syl = transliterate(utf16(cp));
        if (!syl || syl->empty()) return std::nullopt;
        (*syl)[0] = static_cast<char>(std::toupper(static_cast<unsigned char>((*syl)[0])));
        return *syl + " ";
    }
    if (auto t = transliterate(utf16(cp))) return t;
    {
        UErrorCode err = U_ZERO_ERROR;
        const UNormalizer2* nfkc = unorm2_getNFKCInstance(&err);
        UChar buf[64];
        std::u16string src = utf16(cp);
        int32_t n = unorm2_normalize(nfkc, src.data(), static_cast<int32_t>(src.size()), buf, 64, &err);
        if (U_SUCCESS(err) && std::u16string(buf, buf + n) != src)
            if (auto t = transliterate(std::u16string(buf, buf + n))) return t;
    }
    if (u_hasBinaryProperty(static_cast<UChar32>(cp), UCHAR_EXTENDED_PICTOGRAPHIC) || cp >= 0x1F000) return emoji_name(cp);
    // A mark that cannot be spelled on its own belongs to the letter before it.
    if (type == U_NON_SPACING_MARK || type == U_COMBINING_SPACING_MARK || type == U_ENCLOSING_MARK) return std::string();
    return std::nullopt;
}

// Octal escapes keep the literal unambiguous whatever character follows.
std::string c_literal(const std::string& s) {
    std::string out;
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7F || c == '?') {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\%03o", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

}  // namespace

int main() {
    constexpr uint32_t kNone = 0xFFFFFFFF;
    struct Run {
        char32_t start;
        uint32_t offset;  // into the string pool, kNone for "no approximation"
        uint32_t len;
    };
    std::vector<Run> runs;
    std::string pool;
    std::map<std::string, uint32_t> pooled;
    auto add = [&](char32_t cp, std::optional<std::string> approx) {
        uint32_t off = kNone, len = 0;
        if (approx) {
            auto [it, fresh] = pooled.emplace(*approx, static_cast<uint32_t>(pool.size()));
            if (fresh) pool += *approx;
            off = it->second;
            len = static_cast<uint32_t>(approx->size());
        }
        if (!runs.empty() && runs.back().offset == off && runs.back().len == len) return;
        runs.push_back({cp, off, len});
    };
    add(0, std::nullopt);  // ASCII is fed as it is and never looked up
    for (char32_t cp = 0x80; cp <= 0xFFFF; ++cp) add(cp, approximation(cp));
    add(0x10000, std::nullopt);
    for (char32_t cp = 0x1F000; cp <= 0x1F9E6; ++cp) add(cp, approximation(cp));
    add(0x1F9E7, std::nullopt);

    std::printf("// Generated by template-engine/tools/gen_slug_table.cpp with ICU %s; do not edit.\n", U_ICU_VERSION);
    std::printf("// Runs of code points sharing one ASCII approximation; see ascii_table.cpp.\n");
    std::printf("static constexpr char kPool[] =\n");
    for (size_t i = 0; i < pool.size(); i += 100) std::printf("    \"%s\"\n", c_literal(pool.substr(i, 100)).c_str());
    std::printf("    ;\n");
    std::printf("static constexpr Run kRuns[] = {\n");
    for (size_t i = 0; i < runs.size(); ++i) {
        const Run& r = runs[i];
        if (r.offset == kNone)
            std::printf("{0x%X,N,0},", static_cast<unsigned>(r.start));
        else
            std::printf("{0x%X,%u,%u},", static_cast<unsigned>(r.start), r.offset, r.len);
        if (i % 8 == 7) std::printf("\n");
    }
    std::printf("\n};\n");
    std::fprintf(stderr, "%zu runs, %zu pool bytes\n", runs.size(), pool.size());
    return 0;
}
