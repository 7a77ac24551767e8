// Developer tool: runs the template grammar from the shell.
//
//   temra_parse spans <rule> <file|->   the span tree of <rule> over the text, one span a
//                                       line, indented by depth: rule name and quoted text
//   temra_parse report <file|->         the syntax-error report of the text as a template
//                                       ("ok" when it parses)
//
// Exit code 0 when the text matched, 1 on a syntax error, 2 on a usage error.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "template-engine/src/parser/temra_parser.hpp"

namespace {

using temra::parser::Pair;
using temra::parser::Rule;

int usage() {
    std::cerr << "usage: temra_parse spans <rule> <file|->\n"
                 "       temra_parse report <file|->\n";
    return 2;
}

std::optional<std::string> read_input(const std::string& path) {
    if (path == "-") return std::string(std::istreambuf_iterator<char>(std::cin), {});
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::optional<Rule> rule_by_name(std::string_view name) {
    for (std::size_t id = 0; id < temra::parser::RULE_COUNT; ++id)
        if (temra::parser::rule_name(static_cast<Rule>(id)) == name) return static_cast<Rule>(id);
    return std::nullopt;
}

std::string quoted(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default: out += c;
        }
    }
    return out + "\"";
}

void print_span(const Pair& pair, int depth) {
    std::cout << std::string(static_cast<std::size_t>(depth) * 2, ' ') << temra::parser::rule_name(pair.rule()) << ' '
              << quoted(pair.text()) << '\n';
    for (const Pair child : pair.children()) print_span(child, depth + 1);
}

int run(Rule rule, const std::string& text, bool print_spans) {
    auto result = temra::parser::TemraParser::parse(rule, text);
    if (!result) {
        std::cout << temra::parser::syntax_report(text, result.error()) << '\n';
        return 1;
    }
    if (print_spans)
        for (const Pair top : result->top()) print_span(top, 0);
    else
        std::cout << "ok\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    const std::string command = argv[1];
    if (command == "spans" && argc == 4) {
        const auto rule = rule_by_name(argv[2]);
        if (!rule) {
            std::cerr << "unknown rule: " << argv[2] << '\n';
            return 2;
        }
        const auto text = read_input(argv[3]);
        if (!text) {
            std::cerr << "cannot read " << argv[3] << '\n';
            return 2;
        }
        return run(*rule, *text, true);
    }
    if (command == "report" && argc == 3) {
        const auto text = read_input(argv[2]);
        if (!text) {
            std::cerr << "cannot read " << argv[2] << '\n';
            return 2;
        }
        return run(Rule::template_, *text, false);
    }
    return usage();
}
