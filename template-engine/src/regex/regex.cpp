// PCRE2 wrapper: dialect adjustments, one-time compilation, bounded matching.
#define PCRE2_CODE_UNIT_WIDTH 8
#include "template-engine/src/regex/regex.hpp"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include <pcre2.h>

namespace temra::regex {
namespace {

// Bounds on backtracking. A match that exceeds one ends with a negative code, which match_at
// returns as an Error, so a runaway pattern is not mistaken for "no match". The depth limit
// applies to the interpreter; JIT code is held by its stack size instead.
constexpr uint32_t kMatchLimit = 5'000'000;
constexpr uint32_t kDepthLimit = 250'000;
constexpr size_t kSharedPairs = 64;  // groups that fit the per-thread match data
// The JIT stack starts small and grows when a match runs out of it: a repeated group
// takes about 40 bytes per subject character, so 8 MB covers about 200 000 characters.
constexpr size_t kJitStackStart = 32 * 1024;
constexpr size_t kJitStackFirstMax = 1024 * 1024;
constexpr size_t kJitStackMax = 8 * 1024 * 1024;

// Kept without brackets so that it can be placed inside a class the pattern has already opened:
// `[\w.]` needs the bare items, while `\w` on its own gets brackets from word_class.
constexpr std::string_view kWordItems = "\\p{Alphabetic}\\p{M}\\p{Nd}\\p{Pc}\\p{Join_Control}";

std::string word_class(bool negated) {
    return std::string(negated ? "[^" : "[") + std::string(kWordItems) + "]";
}

// Builds the boundary from lookarounds over the same word set as `\w`, so the two agree. At either
// end of the subject the negative lookaround holds, which makes offset 0 of "ab" a boundary and
// offset 1 none. The outer group is non-capturing, so the pattern's own group numbers do not
// shift.
std::string boundary(bool at_boundary) {
    std::string w = word_class(false);
    if (at_boundary) return "(?:(?<=" + w + ")(?!" + w + ")|(?<!" + w + ")(?=" + w + "))";
    return "(?:(?<=" + w + ")(?=" + w + ")|(?<!" + w + ")(?!" + w + "))";
}

// Serves both compile and match codes; the number is the fallback when the library has no text for
// a code.
std::string error_text(int code) {
    PCRE2_UCHAR buf[256];
    if (pcre2_get_error_message(code, buf, sizeof buf) < 0) return "regular expression error " + std::to_string(code);
    return reinterpret_cast<const char*>(buf);
}

// Rewrites the dialect differences listed in the header. `origin` receives, for every
// output byte, the index of the pattern byte it came from (for error offsets).
void translate(std::string_view p, std::string& out, std::vector<size_t>& origin) {
    // Each byte of `s` gets the same source index. `\s` at index 3 grows to 15 bytes, all mapped
    // to 3, so an error anywhere in the expansion points at the escape.
    auto emit = [&](std::string_view s, size_t from) {
        out += s;
        origin.insert(origin.end(), s.size(), from);
    };
    bool in_class = false, class_first = false;
    size_t i = 0;
    while (i < p.size()) {
        char c = p[i];
        // Escapes come first and take both bytes, in or out of a class, so `\[` opens no class and
        // `\]` closes none. A lone backslash at the end falls through and is copied.
        if (c == '\\' && i + 1 < p.size()) {
            char d = p[i + 1];
            std::string rep;
            if (d == 's') rep = "\\p{White_Space}";
            else if (d == 'S') rep = "\\P{White_Space}";
            else if (d == 'w') rep = in_class ? std::string(kWordItems) : word_class(false);
            else if (d == 'W' && !in_class) rep = word_class(true);
            else if (d == 'b' && !in_class) rep = boundary(true);
            else if (d == 'B' && !in_class) rep = boundary(false);
            else rep = std::string(p.substr(i, 2));
            emit(rep, i);
            i += 2;
            class_first = false;
            continue;
        }
        if (in_class) {
            // A POSIX item such as `[:alpha:]` is copied whole. Otherwise its `]` would end the
            // class too early, and a `\w` later in the same class would be given brackets of its
            // own.
            if (c == '[' && i + 1 < p.size() && p[i + 1] == ':') {
                size_t close = p.find(":]", i + 2);
                if (close != std::string_view::npos) {
                    emit(p.substr(i, close + 2 - i), i);
                    i = close + 2;
                    class_first = false;
                    continue;
                }
            }
            // A `]` in first place is a literal, as in `[]a]` and `[^]a]`.
            if (c == ']' && !class_first) in_class = false;
            emit(p.substr(i, 1), i);
            class_first = false;
            ++i;
            continue;
        }
        if (c == '[') {
            in_class = class_first = true;
            // The `^` is taken along with the bracket, so class_first still holds for the
            // character after it.
            size_t len = (i + 1 < p.size() && p[i + 1] == '^') ? 2 : 1;
            emit(p.substr(i, len), i);
            i += len;
            continue;
        }
        if (c == '(' && i + 1 < p.size() && p[i + 1] == '?') {
            size_t j = i + 2;
            while (j < p.size() && (std::isalpha(static_cast<unsigned char>(p[j])) || p[j] == '-')) ++j;
            // Accepts only a run of letters and hyphens closed by `)` or `:`. Named groups,
            // lookarounds and plain `(?:` do not fit and are copied unchanged.
            if (j > i + 2 && j < p.size() && (p[j] == ')' || p[j] == ':')) {
                std::string flags;
                // Unicode mode is set for every pattern in compile, so `u` is dropped: `(?iu)`
                // becomes `(?i)` and `(?u:x)` becomes `(?:x)`.
                for (size_t k = i + 2; k < j; ++k)
                    if (p[k] != 'u') flags += p[k];
                bool empty = flags.empty() || flags == "-";
                if (p[j] == ')' && empty) {
                    // "(?u)" alone: nothing left to say.
                } else {
                    emit("(?" + (empty ? std::string() : flags) + p[j], i);
                }
                i = j + 1;
                continue;
            }
        }
        emit(p.substr(i, 1), i);
        ++i;
    }
}

// Needs pos < s.size(). Returns at least 1, so a caller stepping by it makes progress even on
// malformed UTF-8: for the bytes E2 82 41 the lead byte asks for 3, but 41 is no continuation byte
// and the result is 2.
size_t char_len_at(std::string_view s, size_t pos) {
    auto c = static_cast<unsigned char>(s[pos]);
    size_t n = c < 0xC0 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    size_t k = 1;
    while (k < n && pos + k < s.size() && (static_cast<unsigned char>(s[pos + k]) & 0xC0) == 0x80) ++k;
    return k;
}

// Per-thread match context (limits, JIT stack) and match data for common patterns.
struct ThreadState {
    pcre2_match_context* mctx = nullptr;
    pcre2_jit_stack* jit = nullptr;
    size_t jit_max = 0;
    pcre2_match_data* md = nullptr;
    ThreadState() {
        mctx = pcre2_match_context_create(nullptr);
        pcre2_set_match_limit(mctx, kMatchLimit);
        pcre2_set_depth_limit(mctx, kDepthLimit);
        use_jit_stack(kJitStackFirstMax);
        md = pcre2_match_data_create(kSharedPairs, nullptr);
    }
    // Replaces the thread's JIT stack by a larger one; false when it is at its maximum.
    bool grow_jit_stack() {
        // The ceiling goes from 1 MB to 4 MB and then to 8 MB, where the cap cuts off the fourfold
        // step; the next call returns false and ends the retry loop in match_at.
        if (jit_max >= kJitStackMax) return false;
        return use_jit_stack(std::min(jit_max * 4, kJitStackMax));
    }
    bool use_jit_stack(size_t max) {
        pcre2_jit_stack* bigger = pcre2_jit_stack_create(kJitStackStart, max, nullptr);
        if (!bigger) return false;
        // The new stack is assigned before the old one is freed, so the context does not point at
        // freed memory. If creation fails, the old stack stays in use.
        pcre2_jit_stack_assign(mctx, nullptr, bigger);
        pcre2_jit_stack_free(jit);
        jit = bigger;
        jit_max = max;
        return true;
    }
    ~ThreadState() {
        pcre2_match_data_free(md);
        pcre2_jit_stack_free(jit);
        pcre2_match_context_free(mctx);
    }
};

// Built on a thread's first match and destroyed when the thread ends. Matching needs no lock, but
// the reference must stay on its own thread.
ThreadState& thread_state() {
    thread_local ThreadState state;
    return state;
}

}  // namespace

// Owns the compiled code and frees it, so it must not be copied: two copies would free the same
// code. `pattern` holds the text as the caller wrote it, not the translation, and `groups`
// includes group 0.
struct CompiledPattern {
    std::string pattern;
    pcre2_code* code = nullptr;
    size_t groups = 1;
    ~CompiledPattern() { pcre2_code_free(code); }
};

namespace {
std::optional<size_t> group_by_name(const CompiledPattern& p, std::string_view name) {
    // The library wants a NUL-terminated name, which a view does not promise.
    std::string n(name);
    int idx = pcre2_substring_number_from_name(p.code, reinterpret_cast<PCRE2_SPTR>(n.c_str()));
    if (idx < 0) return std::nullopt;
    return static_cast<size_t>(idx);
}
}  // namespace

std::expected<Regex, Error> Regex::compile(std::string_view pattern) {
    std::string translated;
    std::vector<size_t> origin;
    translate(pattern, translated, origin);

    pcre2_compile_context* cctx = pcre2_compile_context_create(nullptr);
    pcre2_set_newline(cctx, PCRE2_NEWLINE_LF);
    int err = 0;
    PCRE2_SIZE off = 0;
    // `$` matches only at the very end, not before a final newline. Invalid UTF-8 in a subject
    // does not fail the call, and `\C`, which could split a character, is rejected.
    const uint32_t options = PCRE2_UTF | PCRE2_UCP | PCRE2_DOLLAR_ENDONLY | PCRE2_MATCH_INVALID_UTF | PCRE2_NEVER_BACKSLASH_C;
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(translated.data()), translated.size(), options, &err, &off, cctx);
    pcre2_compile_context_free(cctx);
    if (!code) {
        // An error at the end of the translation has no entry in `origin`. For `\s(` the library
        // reports offset 16, one past the last byte, and the message says 3, the pattern's own
        // length.
        size_t at = off < origin.size() ? origin[off] : pattern.size();
        return std::unexpected(Error{error_text(err) + " at offset " + std::to_string(at)});
    }
    pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);  // optional speed-up; the interpreter is the fallback
    uint32_t captures = 0;
    pcre2_pattern_info(code, PCRE2_INFO_CAPTURECOUNT, &captures);
    auto impl = std::make_shared<Impl>();
    impl->pattern = std::string(pattern);
    impl->code = code;
    impl->groups = captures + 1;
    return Regex(std::move(impl));
}

// For patterns fixed in the code: a bad one ends the process, so text from outside belongs in
// compile.
Regex Regex::must(std::string_view pattern) {
    auto re = compile(pattern);
    if (!re) {
        std::fprintf(stderr, "fatal: constant regular expression %.*s: %s\n", static_cast<int>(pattern.size()), pattern.data(),
                     re.error().message.c_str());
        std::abort();
    }
    return std::move(*re);
}

size_t Regex::group_count() const { return impl_->groups; }

const std::string& Regex::pattern() const { return impl_->pattern; }

std::optional<size_t> Regex::group_index(std::string_view name) const { return group_by_name(*impl_, name); }

// Gives an error, false or true, and writes `out` only on true. `start` must not exceed the
// subject's size.
std::expected<bool, Error> Regex::match_at(std::string_view subject, size_t start, Captures& out) const {
    ThreadState& ts = thread_state();
    pcre2_match_data* md = ts.md;
    std::unique_ptr<pcre2_match_data, void (*)(pcre2_match_data*)> own(nullptr, pcre2_match_data_free);
    // Group 0 counts, so up to 63 capturing groups fit the shared match data.
    if (impl_->groups > kSharedPairs || !md) {
        own.reset(pcre2_match_data_create_from_pattern(impl_->code, nullptr));
        md = own.get();
    }
    auto data = reinterpret_cast<PCRE2_SPTR>(subject.data() ? subject.data() : "");
    // The whole subject is passed with an offset rather than a substring, so lookbehinds and `^`
    // see the text before `start`.
    int rc = pcre2_match(impl_->code, data, subject.size(), start, 0, md, ts.mctx);
    while (rc == PCRE2_ERROR_JIT_STACKLIMIT && ts.grow_jit_stack())
        rc = pcre2_match(impl_->code, data, subject.size(), start, 0, md, ts.mctx);
    if (rc == PCRE2_ERROR_NOMATCH) return false;
    if (rc < 0) return std::unexpected(Error{error_text(rc)});
    const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md);
    out.subject_ = subject;
    out.pattern_ = impl_;
    out.spans_.assign(impl_->groups, {std::string_view::npos, std::string_view::npos});
    // `rc` is one more than the highest group that took part. `(a)|(b)` on "a" gives 2, so group 2
    // keeps npos; on "b" it gives 3, and group 1 is skipped as unset. The offsets are copied out
    // because the thread's next match overwrites them.
    for (size_t g = 0; g < impl_->groups && g < static_cast<size_t>(rc); ++g)
        if (ov[2 * g] != PCRE2_UNSET) out.spans_[g] = {ov[2 * g], ov[2 * g + 1]};
    return true;
}

// Calls `f` for each match from left to right and returns the first error, if any; matches found
// before it have already been passed on. For `a*` on "baab" the spans are 0-0, 1-3 and 4-4: the
// empty match at 3 touches the end of "aa" and is passed over.
template <typename F>
std::optional<Error> Regex::each_match(std::string_view subject, F&& f) const {
    size_t pos = 0;
    // Empty until a match is reported, so that an empty match at offset 0 counts.
    std::optional<size_t> last_end;
    while (pos <= subject.size()) {
        Captures caps;
        auto found = match_at(subject, pos, caps);
        if (!found) return found.error();
        if (!*found) break;
        if (caps.start() == caps.end() && last_end && caps.start() == *last_end) {
            // An empty match right where the previous one ended is not reported.
            if (caps.start() >= subject.size()) break;
            pos = caps.start() + char_len_at(subject, caps.start());
            continue;
        }
        last_end = caps.end();
        pos = caps.end();
        f(std::move(caps));
    }
    return std::nullopt;
}

std::expected<bool, Error> Regex::is_match(std::string_view subject) const {
    Captures caps;
    return match_at(subject, 0, caps);
}

// A start past the end is "no match", not an error; a start exactly at the end is still tried,
// since an empty match can be there.
std::expected<std::optional<Captures>, Error> Regex::captures(std::string_view subject, size_t start) const {
    if (start > subject.size()) return std::optional<Captures>();
    Captures caps;
    auto found = match_at(subject, start, caps);
    if (!found) return std::unexpected(found.error());
    if (!*found) return std::optional<Captures>();
    return std::optional<Captures>(std::move(caps));
}

std::expected<std::vector<Captures>, Error> Regex::captures_all(std::string_view subject) const {
    std::vector<Captures> all;
    if (auto err = each_match(subject, [&](Captures&& c) { all.push_back(std::move(c)); })) return std::unexpected(*err);
    return all;
}

// Copies the text between matches and lets `f` append each replacement. With `a*` and "-", "baab"
// becomes "-b-b-". On an error the partial output is dropped.
std::expected<std::string, Error> Regex::replace_all(std::string_view subject, const Replacer& f) const {
    std::string out;
    out.reserve(subject.size());
    size_t copied = 0;
    auto err = each_match(subject, [&](Captures&& c) {
        out.append(subject.substr(copied, c.start() - copied));
        f(c, out);
        copied = c.end();
    });
    if (err) return std::unexpected(*err);
    out.append(subject.substr(copied));
    return out;
}

// The replacement is inserted literally; `$1` in it is not expanded.
std::expected<std::string, Error> Regex::replace_all(std::string_view subject, std::string_view replacement) const {
    return replace_all(subject, [&](const Captures&, std::string& out) { out.append(replacement); });
}

// A group that took no part, or a number out of range, gives nullopt; one that matched empty text
// gives an empty view.
std::optional<std::string_view> Captures::get(size_t group) const {
    if (group >= spans_.size() || spans_[group].first == std::string_view::npos) return std::nullopt;
    return subject_.substr(spans_[group].first, spans_[group].second - spans_[group].first);
}

std::optional<std::string_view> Captures::name(std::string_view group_name) const {
    // No pattern is set until a match fills the object.
    if (!pattern_) return std::nullopt;
    auto idx = group_by_name(*pattern_, group_name);
    if (!idx) return std::nullopt;
    return get(*idx);
}

}  // namespace temra::regex
