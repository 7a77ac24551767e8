#pragma once
// Helpers for the grammar tests: compact span trees and match lengths.
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "template-engine/src/parser/temra_parser.hpp"

namespace temra::parser::testing {

// A span as name"text" without children, name(child child ...) with children.
inline void write_span(std::string& out, const Pair& pair) {
    out += rule_name(pair.rule());
    if (!pair.has_children()) {
        out += '"';
        out += pair.text();
        out += '"';
        return;
    }
    out += '(';
    bool first = true;
    for (const Pair child : pair.children()) {
        if (!first) out += ' ';
        first = false;
        write_span(out, child);
    }
    out += ')';
}

// The top-level spans of `rule` over `text`, or nullopt when it does not match.
inline std::optional<std::string> spans(Rule rule, std::string_view text) {
    auto result = TemraParser::parse(rule, text);
    if (!result) return std::nullopt;
    std::string out;
    bool first = true;
    for (const Pair top : result->top()) {
        if (!first) out += ' ';
        first = false;
        write_span(out, top);
    }
    return out;
}

// How many bytes the rule's top-level span covers, or nullopt when it does not match.
inline std::optional<std::size_t> matched_length(Rule rule, std::string_view text) {
    auto result = TemraParser::parse(rule, text);
    if (!result) return std::nullopt;
    if (result->empty()) return 0;
    return result->first().end();
}

// One row of an acceptance table: a template text and whether it parses.
struct TemplateCase {
    std::string_view text;
    bool ok;
};
inline void PrintTo(const TemplateCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

// Whether `text` parses as a whole template.
inline bool template_ok(std::string_view text) { return TemraParser::parse(Rule::template_, text).has_value(); }

// The syntax report of `text` as a template ("" when it parses).
inline std::string report(std::string_view text) {
    auto result = TemraParser::parse(Rule::template_, text);
    return result ? std::string() : syntax_report(text, result.error());
}

}  // namespace temra::parser::testing
