// The parse entry: runs the grammar over a whole template, builds the extends and import
// tags of its top level, hands every content item to the content builder, and turns a
// grammar failure into the syntax report.
#include "template-engine/src/tree/builder.hpp"

#include <fmt/format.h>

#include "template-engine/src/tree/builder_internal.hpp"
#include "template-engine/src/tree/climber.hpp"
#include "template-engine/src/try.hpp"

namespace temra::parser {

using namespace temra::ast;

// Offers two ways into the builder: parse for a whole template and parse_expression for a single
// expression. parse walks the top-level pairs in source order, building extends and import tags
// itself and splicing in the nodes that parse_content returns, so the list keeps the template's
// order. Grammar failures become a syntax report, and the first builder error ends the parse
// without a partial list.
Result<NodeList> parse(std::string_view source) {
    auto tree = TemraParser::parse(Rule::template_, source);
    if (!tree) return std::unexpected(Error::msg(syntax_report(source, tree.error())));
    if (tree->empty()) unreachable("no template span");

    NodeList nodes;
    for (Pair p : tree->first().children()) {
        switch (p.rule()) {
            case Rule::EOI:
            case Rule::comment_tag:  // comments that open the template make no node
                break;
            case Rule::content: {
                auto content = TEMRA_TRY(parse_content(p));
                // One content pair can yield several nodes, so they are moved one by one into the
                // flat list.
                for (Node& n : content) nodes.push_back(std::move(n));
                break;
            }
            case Rule::extends_tag: {
                // The local variable `nodes` does not hide the namespace here, because name lookup
                // before `::` skips variables.
                nodes::ExtendsTag tag;
                bool has_name = false;
                for (Pair t : p.children()) {
                    // Delimiters are taken first, since they only set the trim flags; what remains
                    // must be the name.
                    if (read_delimiter(t, tag.ws)) continue;
                    if (t.rule() != Rule::string) unreachable();
                    tag.name = replace_string_markers(t.text());
                    has_name = true;
                }
                if (!has_name) unreachable();
                nodes.push_back(std::move(tag));
                break;
            }
            case Rule::import_macro_tag: {
                nodes::ImportMacroTag tag;
                bool has_file = false, has_ns = false;
                for (Pair t : p.children()) {
                    if (read_delimiter(t, tag.ws)) continue;
                    if (t.rule() == Rule::string) {
                        tag.file = replace_string_markers(t.text());
                        has_file = true;
                    } else if (t.rule() == Rule::ident) {
                        tag.ns = std::string(t.text());
                        has_ns = true;
                    } else {
                        unreachable();
                    }
                }
                if (!has_file || !has_ns) unreachable();
                nodes.push_back(std::move(tag));
                break;
            }
            default: unreachable(fmt::format("unknown tpl rule: {}", rule_name(p.rule())));
        }
    }
    return nodes;
}

namespace {

bool only_whitespace(std::string_view rest) {
    return rest.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

}  // namespace

Result<Expr> parse_expression(std::string_view source) {
    // An output tag holds a logic expression or, failing that, an array with filters.
    std::optional<Failure> first_failure;
    for (Rule rule : {Rule::logic_expr, Rule::array_filter}) {
        auto tree = TemraParser::parse(rule, source);
        if (!tree) {
            // Only the failure of the logic_expr attempt is kept, so the report does not depend on
            // how the array attempt failed.
            if (!first_failure) first_failure = tree.error();
            continue;
        }
        if (tree->empty()) continue;
        Pair top = tree->first();
        // The rule may match just a prefix of the source. If it ends at byte 1 of `a b`, the rest
        // holds `b` and the error names byte 1; trailing spaces and newlines pass.
        if (!only_whitespace(source.substr(top.end()))) {
            return std::unexpected(Error::msg(fmt::format("unexpected text after the expression at byte {}", top.end())));
        }
        // Must run before parse_value_pair, which recurses along the nesting measured here.
        if (auto r = check_operator_depth(top); !r) return std::unexpected(std::move(r.error()));
        auto value = parse_value_pair(top);
        if (!value) unreachable();
        // Hands on the inner Result, be it a value or a builder error.
        return std::move(*value);
    }
    return std::unexpected(Error::msg(syntax_report(source, *first_failure)));
}

}  // namespace temra::parser
