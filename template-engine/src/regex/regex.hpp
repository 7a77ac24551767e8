#pragma once
// Regular expressions on PCRE2 for the engine and the program: UTF-8 and Unicode
// properties on, compiled once into a shareable object, errors as results.
//
// Pattern syntax is PCRE2's, with these adjustments so that patterns written in the
// common Rust/RE2-like dialect mean the same thing:
//  - a "u" in an inline flag group is dropped: "(?u)" vanishes, "(?msu)" is "(?ms)";
//  - \w is a word character (Alphabetic, M, Nd, Pc, Join_Control), \W its complement
//    (inside a bracket class \W keeps PCRE2's own Unicode meaning);
//  - \s / \S are White_Space and its complement;
//  - \b / \B are the boundaries between a word character and anything else (or the
//    ends of the text);
//  - "." excludes only a line feed, "$" without (?m) matches only at the very end,
//    and "^"/"$" with (?m) match around line feeds.
// Search is leftmost-first, laziness as written. Iteration over all matches follows
// the usual non-overlapping rule: after a match ending at e the next search starts at
// e, and an empty match at e is skipped.
//
// Thread safety: a compiled `Regex` is immutable and may be used from any number of
// threads at once; match state is per call. Each match is bounded by a match limit
// and a depth limit; hitting one is an error result, never a crash.
#include <cstddef>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace temra::regex {

struct Error {
    std::string message;  // e.g. "missing closing parenthesis at offset 1", "match limit exceeded"
};

class Regex;
struct CompiledPattern;  // the PCRE2 code, shared by a Regex, its copies and its Captures

// The groups of one match. Group 0 is the whole match; an unset group is nullopt.
class Captures {
public:
    std::optional<std::string_view> get(size_t group) const;
    std::optional<std::string_view> name(std::string_view group_name) const;
    std::string_view whole() const { return *get(0); }
    size_t start() const { return spans_[0].first; }
    size_t end() const { return spans_[0].second; }
    size_t size() const { return spans_.size(); }

private:
    friend class Regex;
    std::string_view subject_;
    std::vector<std::pair<size_t, size_t>> spans_;  // npos for unset groups
    std::shared_ptr<const CompiledPattern> pattern_;
};

class Regex {
public:
    // Compiles a pattern (adjusted as described above).
    static std::expected<Regex, Error> compile(std::string_view pattern);
    // For constant patterns of the program: a failure is a defect and aborts.
    static Regex must(std::string_view pattern);

    // Whether the pattern matches anywhere in the subject.
    std::expected<bool, Error> is_match(std::string_view subject) const;
    // The first match starting at or after byte `start`.
    std::expected<std::optional<Captures>, Error> captures(std::string_view subject, size_t start = 0) const;
    // Every non-overlapping match, left to right.
    std::expected<std::vector<Captures>, Error> captures_all(std::string_view subject) const;
    // Replaces every match by `replacement`, inserted verbatim.
    std::expected<std::string, Error> replace_all(std::string_view subject, std::string_view replacement) const;
    // Replaces every match by what `f` appends to the output.
    using Replacer = std::function<void(const Captures&, std::string& out)>;
    std::expected<std::string, Error> replace_all(std::string_view subject, const Replacer& f) const;

    // Index of a named group, or nullopt.
    std::optional<size_t> group_index(std::string_view name) const;
    // Number of groups including group 0.
    size_t group_count() const;
    const std::string& pattern() const;

private:
    using Impl = CompiledPattern;
    explicit Regex(std::shared_ptr<const Impl> impl) : impl_(std::move(impl)) {}
    std::expected<bool, Error> match_at(std::string_view subject, size_t start, Captures& out) const;
    template <typename F>
    std::optional<Error> each_match(std::string_view subject, F&& f) const;
    std::shared_ptr<const Impl> impl_;
};

}  // namespace temra::regex
