// Developer tool: prints the syntax tree of a template, one node per line, or the debug
// text of one expression.
//
//   temra_tree FILE            tree of the template in FILE ("-" reads standard input)
//   temra_tree --trim FILE     the same after the whitespace pass
//   temra_tree -e EXPR         debug text of the expression EXPR
//
// A syntax or build error is printed on standard error, exit code 1.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>

#include "template-engine/src/tree/builder.hpp"
#include "template-engine/src/tree/tree_text.hpp"
#include "template-engine/src/tree/whitespace.hpp"

namespace {

int usage() {
    std::cerr << "usage: temra_tree [--trim] FILE|-\n       temra_tree -e EXPRESSION\n";
    return 2;
}

bool read_source(const std::string& path, std::string& out) {
    if (path == "-") {
        out.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
        return true;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "-e") {
        if (argc != 3) return usage();
        auto expr = temra::parser::parse_expression(argv[2]);
        if (!expr) {
            std::cerr << expr.error().display() << "\n";
            return 1;
        }
        std::cout << temra::ast::debug_text(*expr) << "\n";
        return 0;
    }
    bool trim = mode == "--trim";
    if (argc != (trim ? 3 : 2)) return usage();
    std::string path = argv[argc - 1];
    std::string source;
    if (!read_source(path, source)) {
        std::cerr << "cannot read " << path << "\n";
        return 1;
    }
    auto nodes = temra::parser::parse(source);
    if (!nodes) {
        std::cerr << nodes.error().display() << "\n";
        return 1;
    }
    if (trim) *nodes = temra::whitespace::remove_whitespace(std::move(*nodes), std::nullopt);
    std::cout << temra::ast::tree_text(*nodes);
    return 0;
}
