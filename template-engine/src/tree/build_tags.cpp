// Content items and the tags with a body: one content pair becomes its node; set tags,
// blocks, macro definitions, loops and ifs have builders of their own.
#include <fmt/format.h>

#include "template-engine/src/tree/builder.hpp"
#include "template-engine/src/tree/builder_internal.hpp"
#include "template-engine/src/tree/climber.hpp"
#include "template-engine/src/try.hpp"

namespace temra::parser {

using namespace temra::ast;

namespace {

// The grammar has a separate content rule for different enclosing constructs, but their children
// are built in the same way. The body builders below accept any of these, so a new content rule
// has to be added here or they will treat it as unexpected.
bool is_content_rule(Rule r) {
    switch (r) {
        case Rule::content:
        case Rule::block_content:
        case Rule::macro_content:
        case Rule::for_content:
        case Rule::filter_section_content: return true;
        default: return false;
    }
}

// Declared ahead because the two functions call each other: append_content asks for the node of
// each item, and an item with a body, such as a block or a loop, calls append_content again.
Result<Node> content_item(Pair p);

// Appends the nodes of one content pair to a body: what parse_content does, without a
// list of its own in the frame that nested bodies recurse through.
Result<void> append_content(Pair p, NodeList& body) {
    // Nodes are added in template order behind what the body already holds. On an error the nodes
    // added so far stay in `body`; the callers return the error at once and drop that body.
    for (Pair item : p.children()) {
        auto node = TEMRA_TRY(content_item(item));
        body.push_back(std::move(node));
    }
    return {};
}

// The marks of a tag that holds only its delimiters (and perhaps a name we ignore).
WS delimiters_ws(Pair tag) {
    WS ws;
    // The result of read_delimiter is ignored on purpose, so a child that is not a delimiter is
    // simply passed over.
    for (Pair p : tag.children()) read_delimiter(p, ws);
    return ws;
}

// A single string and an array of strings both end up in `names`, in written order, so a lone name
// is just a list of one. Inlining is forbidden here and in the other item builders because their
// local nodes would otherwise take up room in the frame of content_item, which is repeated for
// each level of nesting.
[[gnu::noinline]] Result<Node> parse_include_tag(Pair pair) {
    nodes::IncludeTag tag;
    for (Pair p : pair.children()) {
        // read_delimiter does two things: it stores the mark when the pair is a delimiter, and its
        // true result says that the pair is dealt with. The other builders open their loops in the
        // same way.
        if (read_delimiter(p, tag.ws)) continue;
        switch (p.rule()) {
            case Rule::string: tag.names.push_back(replace_string_markers(p.text())); break;
            case Rule::string_array:
                for (Pair s : p.children()) {
                    if (s.rule() != Rule::string) unreachable(fmt::format("Got {} in parse_string_array", rule_name(s.rule())));
                    tag.names.push_back(replace_string_markers(s.text()));
                }
                break;
            case Rule::ignore_missing: tag.optional = true; break;
            default: unreachable(fmt::format("unexpected {} rule in parse_include_tag", rule_name(p.rule())));
        }
    }
    return tag;
}

[[gnu::noinline]] Result<Node> parse_variable_tag(Pair pair) {
    // Runs on the whole tag before any expression is built, so a tag that is refused here does not
    // reach the recursive expression parsers.
    if (auto r = check_operator_depth(pair); !r) return std::unexpected(std::move(r.error()));
    WS ws;
    std::optional<Expr> expr;
    for (Pair p : pair.children()) {
        if (read_delimiter(p, ws)) continue;
        // An empty optional is a rule that cannot stand in an output tag; an error inside it is a
        // faulty expression and is passed on.
        auto value = parse_value_pair(p);
        if (!value) unreachable(fmt::format("unexpected {} rule in parse_variable_tag", rule_name(p.rule())));
        if (!*value) return std::unexpected(std::move(value->error()));
        expr = std::move(**value);
    }
    if (!expr) unreachable("an output tag without its expression");
    return nodes::VariableTag{ws, std::move(*expr)};
}

// A comment without a text child is accepted and leaves `text` at its default, unlike a raw block,
// which must have its text pair.
[[gnu::noinline]] Result<Node> parse_comment_tag(Pair pair) {
    nodes::CommentTag tag;
    for (Pair p : pair.children()) {
        if (read_delimiter(p, tag.ws)) continue;
        if (p.rule() != Rule::comment_text) unreachable(fmt::format("unexpected {} rule in parse_comment_tag", rule_name(p.rule())));
        tag.text = std::string(p.text());
    }
    return tag;
}

[[gnu::noinline]] Result<Node> parse_raw(Pair pair) {
    nodes::Raw raw;
    // A separate flag is needed because the text of a raw block may be empty: an empty `text`
    // alone would not tell an empty block from a tree that lacks the pair.
    bool has_text = false;
    for (Pair p : pair.children()) {
        switch (p.rule()) {
            case Rule::raw_tag: raw.start_ws = delimiters_ws(p); break;
            case Rule::raw_text:
                raw.text = std::string(p.text());
                has_text = true;
                break;
            case Rule::endraw_tag: raw.end_ws = delimiters_ws(p); break;
            default: unreachable(fmt::format("unexpected {} rule in parse_raw_tag", rule_name(p.rule())));
        }
    }
    if (!has_text) unreachable("a raw block without its text");
    return raw;
}

[[gnu::noinline]] Result<Node> parse_filter_section(Pair pair) {
    nodes::FilterSection node;
    bool has_filter = false;
    for (Pair p : pair.children()) {
        if (p.rule() == Rule::filter_tag) {
            // Only the opening tag is checked here, not the whole section. The tags inside the
            // body that carry expressions make this check themselves when they are built.
            if (auto r = check_operator_depth(p); !r) return std::unexpected(std::move(r.error()));
            for (Pair t : p.children()) {
                if (read_delimiter(t, node.start_ws)) continue;
                if (t.rule() == Rule::fn_call) {
                    auto f = TEMRA_TRY(parse_fn_call(t));
                    node.section.filter = std::move(f);
                } else if (t.rule() == Rule::ident) {
                    // A bare name is stored as a call without arguments, so both spellings of a
                    // filter give the same type: `upper` becomes FunctionCall{"upper", {}}.
                    node.section.filter = FunctionCall{std::string(t.text()), {}};
                } else {
                    unreachable(fmt::format("Got {} while parsing filter_tag", rule_name(t.rule())));
                }
                has_filter = true;
            }
        } else if (is_content_rule(p.rule())) {
            // Appending, rather than assigning, lets several content pairs add up to one body.
            if (auto r = append_content(p, node.section.body); !r) return std::unexpected(std::move(r.error()));
        } else if (p.rule() == Rule::endfilter_tag) {
            node.end_ws = delimiters_ws(p);
        } else {
            unreachable(fmt::format("unexpected {} rule in parse_filter_section", rule_name(p.rule())));
        }
    }
    if (!has_filter) unreachable("a filter section without its filter");
    return node;
}

// One argument of a macro head: its name and optional literal default.
[[gnu::noinline]] Result<std::pair<std::string, std::optional<Expr>>> parse_macro_arg(Pair pair) {
    std::optional<std::string> name;
    // Stays empty when the argument has no default: `a` gives the name "a" with nullopt, and `b=2`
    // gives "b" with the integer 2.
    std::optional<Expr> value;
    for (Pair p : pair.children()) {
        switch (p.rule()) {
            case Rule::ident: name = std::string(p.text()); break;
            // The braces give `v` a scope of its own; without them the later case labels would
            // jump past its initialisation, which C++ does not allow.
            case Rule::int_: {
                auto v = TEMRA_TRY(parse_int_literal(p.text()));
                value = Expr(ExprVal::integer(v));
                break;
            }
            case Rule::float_: {
                auto v = TEMRA_TRY(parse_float_literal(p.text()));
                value = Expr(ExprVal::floating(v));
                break;
            }
            case Rule::string: value = Expr(ExprVal::string(replace_string_markers(p.text()))); break;
            case Rule::boolean: value = Expr(ExprVal::boolean(parse_bool_literal(p.text()))); break;
            default: unreachable(fmt::format("Got {} in parse_macro_arg: {}", rule_name(p.rule()), p.text()));
        }
    }
    if (!name) unreachable("a macro argument without its name");
    return std::pair{std::move(*name), std::move(value)};
}

// Text, super() and the break and continue tags.
[[gnu::noinline]] Result<Node> small_item(Pair p) {
    switch (p.rule()) {
        case Rule::text: return Node(nodes::Text{std::string(p.text())});
        case Rule::super_tag: return Node(nodes::SuperTag{});  // its marks are ignored
        case Rule::break_tag: return Node(nodes::BreakTag{delimiters_ws(p)});
        case Rule::continue_tag: return Node(nodes::ContinueTag{delimiters_ws(p)});
        default: unreachable(fmt::format("unreachable content rule: {}", rule_name(p.rule())));
    }
}

// The node of one content item. Every arm returns its builder's result directly, so this
// frame holds no node of its own: bodies nest through here once per level, and the
// grammar admits about a thousand levels.
Result<Node> content_item(Pair p) {
    // Nested bodies pass through here at each level, which makes this the place to notice a stack
    // that is running out. The error travels back up through the open builders like any other.
    if (stack_nearly_full()) return std::unexpected(stack_full_error());
    switch (p.rule()) {
        case Rule::include_tag: return parse_include_tag(p);
        case Rule::variable_tag: return parse_variable_tag(p);
        case Rule::comment_tag: return parse_comment_tag(p);
        // Both kinds of set tag share a builder; the flag is all that tells them apart in the
        // resulting node.
        case Rule::set_tag: return parse_set_tag(p, false);
        case Rule::set_global_tag: return parse_set_tag(p, true);
        case Rule::macro_definition: return parse_macro_definition(p);
        case Rule::block: return parse_block(p);
        // The if rules differ by the body they stand in, yet parse_if can serve them all because
        // it recognises bodies through is_content_rule.
        case Rule::content_if:
        case Rule::block_if:
        case Rule::macro_if:
        case Rule::for_if:
        case Rule::filter_section_if: return parse_if(p);
        case Rule::forloop: return parse_forloop(p);
        case Rule::filter_section: return parse_filter_section(p);
        case Rule::raw: return parse_raw(p);
        case Rule::text:
        case Rule::super_tag:
        case Rule::break_tag:
        case Rule::continue_tag: return small_item(p);
        default: unreachable(fmt::format("unreachable content rule: {}", rule_name(p.rule())));
    }
}

}  // namespace

// The form for callers that want a list of their own. If an item fails, the error is returned and
// the nodes gathered before it are discarded.
Result<NodeList> parse_content(Pair pair) {
    NodeList out;
    if (auto r = append_content(pair, out); !r) return std::unexpected(std::move(r.error()));
    return out;
}

Result<Node> parse_set_tag(Pair pair, bool global) {
    if (auto r = check_operator_depth(pair); !r) return std::unexpected(std::move(r.error()));
    WS ws;
    std::optional<std::string> key;
    std::optional<Expr> value;
    for (Pair p : pair.children()) {
        if (read_delimiter(p, ws)) continue;
        // An identifier directly under the tag is the name being assigned. Identifiers used in the
        // value lie deeper, inside the `logic_expr` or `array_filter` pair, and are not seen by
        // this loop.
        if (p.rule() == Rule::ident) {
            key = std::string(p.text());
            continue;
        }
        auto v = parse_value_pair(p);
        if (!v) unreachable(fmt::format("unexpected {} rule in parse_set_tag", rule_name(p.rule())));
        if (!*v) return std::unexpected(std::move(v->error()));
        value = std::move(**v);
    }
    if (!key || !value) unreachable("a set tag without its name or value");
    // `global` goes into the assignment unchanged, so it is up to whoever evaluates the node to
    // act on it.
    return nodes::SetTag{ws, Assignment{std::move(*key), std::move(*value), global}};
}

// The opening tag gives the name and the start marks, content pairs extend the body, and the
// closing tag gives the end marks. The body is filled in place inside the node, so no second list
// is held while nested content is built.
Result<Node> parse_block(Pair pair) {
    nodes::Block node;
    bool has_name = false;
    for (Pair p : pair.children()) {
        switch (p.rule()) {
            case Rule::block_tag:
                for (Pair t : p.children()) {
                    if (read_delimiter(t, node.start_ws)) continue;
                    if (t.rule() != Rule::ident) unreachable(fmt::format("unexpected {} rule in parse_block", rule_name(t.rule())));
                    node.block.name = std::string(t.text());
                    has_name = true;
                }
                break;
            case Rule::endblock_tag:
                // A name written after "endblock" is neither kept nor compared.
                for (Pair t : p.children()) {
                    if (read_delimiter(t, node.end_ws)) continue;
                    if (t.rule() != Rule::ident) unreachable(fmt::format("unexpected {} rule in parse_block", rule_name(t.rule())));
                }
                break;
            default:
                // Anything that is neither of the two tags must be a content pair; this is tested
                // before append_content, which would take the children of whatever pair it is
                // given.
                if (!is_content_rule(p.rule())) unreachable(fmt::format("unexpected {} rule in parse_block", rule_name(p.rule())));
                if (auto r = append_content(p, node.block.body); !r) return std::unexpected(std::move(r.error()));
        }
    }
    if (!has_name) unreachable("a block without its name");
    return node;
}

// The head is nested one level deeper than that of a block: the macro tag holds a
// `macro_fn_wrapper`, and this holds the name and the arguments.
Result<Node> parse_macro_definition(Pair pair) {
    nodes::MacroDefinition node;
    bool has_name = false;
    for (Pair p : pair.children()) {
        switch (p.rule()) {
            case Rule::macro_tag:
                for (Pair t : p.children()) {
                    if (read_delimiter(t, node.start_ws)) continue;
                    if (t.rule() != Rule::macro_fn_wrapper) unreachable();
                    for (Pair w : t.children()) {
                        if (w.rule() == Rule::ident) {
                            node.def.name = std::string(w.text());
                            has_name = true;
                        } else if (w.rule() == Rule::macro_def_arg) {
                            auto arg = parse_macro_arg(w);
                            if (!arg) return std::unexpected(std::move(arg.error()));
                            // A repeated argument name does not fail: the later one replaces the
                            // default of the earlier. `m(a=1, a=2)` leaves one argument `a` with
                            // the default 2.
                            node.def.args.insert_or_assign(std::move(arg->first), std::move(arg->second));
                        } else {
                            unreachable();
                        }
                    }
                }
                break;
            case Rule::endmacro_tag:
                for (Pair t : p.children()) {
                    if (read_delimiter(t, node.end_ws)) continue;
                    // A name after "endmacro" is let through without being compared with the
                    // macro's name.
                    if (t.rule() != Rule::ident) unreachable();
                }
                break;
            default:
                if (!is_content_rule(p.rule()))
                    unreachable(fmt::format("unexpected {} rule in parse_macro_definition", rule_name(p.rule())));
                if (auto r = append_content(p, node.def.body); !r) return std::unexpected(std::move(r.error()));
        }
    }
    if (!has_name) unreachable("a macro definition without its name");
    return node;
}

namespace {

// The for tag of a loop: its marks, loop names and container. Kept out of parse_forloop
// so that the frame nested loops recurse through stays small.
[[gnu::noinline]] Result<void> read_for_tag(Pair tag, nodes::Forloop& node, std::vector<std::string>& names,
                                            bool& has_container) {
    // The error can be returned as it is because this function has the same result type as the
    // check; builders that return a Node have to rewrap it.
    if (auto r = check_operator_depth(tag); !r) return r;
    for (Pair t : tag.children()) {
        if (read_delimiter(t, node.start_ws)) continue;
        // A placeholder that is replaced by the container cases. The `ident` case continues with
        // the next child, so the placeholder does not reach the node.
        Result<Expr> container = Expr(ExprVal::boolean(false));
        switch (t.rule()) {
            // The names are only collected in order here. Whether the first is a key or the value
            // depends on how many there are, which parse_forloop settles once the tag has been
            // read.
            case Rule::ident: names.emplace_back(t.text()); continue;
            case Rule::basic_expr_filter: container = parse_basic_expr_with_filters(t); break;
            case Rule::array_filter: container = parse_array_with_filters(t); break;
            default: unreachable();
        }
        if (!container) return std::unexpected(std::move(container.error()));
        node.loop.container = std::move(*container);
        // The node already holds a dummy container, so this flag is the only sign that a real one
        // was read.
        has_container = true;
    }
    return {};
}

// An if or elif tag: its marks and condition (the same, for parse_if).
[[gnu::noinline]] Result<void> read_condition_tag(Pair tag, WS& ws, std::optional<Expr>& condition) {
    // Checked for each condition tag on its own, before its expression is parsed.
    if (auto r = check_operator_depth(tag); !r) return r;
    for (Pair t : tag.children()) {
        if (read_delimiter(t, ws)) continue;
        if (t.rule() != Rule::logic_expr) unreachable();
        auto c = TEMRA_TRY(parse_logic_expr(t));
        condition = std::move(c);
    }
    return {};
}

}  // namespace

Result<Node> parse_forloop(Pair pair) {
    // The loop cannot be built without a container expression, so a false literal fills the place
    // until read_for_tag replaces it. The key and the else body start as nullopt, meaning that
    // there is none.
    nodes::Forloop node{{}, Forloop{std::nullopt, {}, Expr(ExprVal::boolean(false)), {}, std::nullopt}, {}};
    std::vector<std::string> names;
    bool has_container = false;
    for (Pair p : pair.children()) {
        switch (p.rule()) {
            case Rule::for_tag:
                if (auto r = read_for_tag(p, node, names, has_container); !r) return std::unexpected(std::move(r.error()));
                break;
            case Rule::else_tag:
                // A later else part replaces what an earlier one gathered; the else tag's
                // marks have no place in the node.
                node.loop.else_body = NodeList{};
                break;
            case Rule::endfor_tag: node.end_ws = delimiters_ws(p); break;
            default: {
                if (!is_content_rule(p.rule())) unreachable(fmt::format("unexpected {} rule in parse_forloop", rule_name(p.rule())));
                // Whether `else_body` is set doubles as the parser's state: content goes to the
                // loop body until the else tag creates that list, and to the list from then on. An
                // else part with nothing in it therefore remains an empty list, distinct from
                // nullopt.
                NodeList& body = node.loop.else_body ? *node.loop.else_body : node.loop.body;
                if (auto r = append_content(p, body); !r) return std::unexpected(std::move(r.error()));
            }
        }
    }
    if (names.empty() || names.size() > 2 || !has_container) unreachable("a for loop without its names or container");
    // With `k, v` the first name is the key and the second the value. With a single name it is the
    // value, and the key stays nullopt.
    if (names.size() == 2) {
        node.loop.key = std::move(names[0]);
        node.loop.value = std::move(names[1]);
    } else {
        node.loop.value = std::move(names[0]);
    }
    return node;
}

// A branch is gathered in `current_ws`, `condition` and `body`, and is stored only when the tag
// after it shows that it has ended. For if a, 1, elif b, 2, else, 3, endif: the elif stores (a,
// [1]), the else stores (b, [2]), and the endif stores [3] as the else branch.
Result<Node> parse_if(Pair pair) {
    nodes::If node;
    WS current_ws;
    std::optional<Expr> condition;
    NodeList body;
    bool in_else = false;
    auto close_branch = [&] {
        if (!condition) unreachable("an if branch without its condition");
        node.cond.branches.push_back(IfBranch{current_ws, std::move(*condition), std::move(body)});
        // The marks start afresh so that those of the previous tag cannot carry over into the next
        // branch.
        current_ws = WS{};
        // Moving the expression out does not empty the optional. Without the reset, `condition`
        // would still look set, and both the test in the else case and the check above would be
        // misled.
        condition.reset();
        body = NodeList{};
    };
    for (Pair p : pair.children()) {
        switch (p.rule()) {
            case Rule::if_tag:
            case Rule::elif_tag:
                // The previous branch has to be stored first, because reading the elif tag
                // overwrites the condition and the marks it still needs.
                if (p.rule() == Rule::elif_tag) close_branch();
                if (auto r = read_condition_tag(p, current_ws, condition); !r) return std::unexpected(std::move(r.error()));
                break;
            case Rule::else_tag:
                // Closes the last conditional branch, so the body that follows starts empty. From
                // here on `condition` is unset, and content collects for the else branch.
                if (condition) close_branch();
                current_ws = delimiters_ws(p);
                in_else = true;
                break;
            case Rule::endif_tag:
                // The flag decides, not the body: an else with nothing after it still gives an
                // else branch with an empty body. Without an else, the last if or elif branch is
                // still open and is stored now.
                if (in_else) {
                    node.cond.else_branch = ElseBranch{current_ws, std::move(body)};
                } else {
                    close_branch();
                }
                node.end_ws = delimiters_ws(p);
                // The closing tag ends the work, so the end of the loop is reached only by a tree
                // that has no `endif_tag`.
                return node;
            default:
                if (!is_content_rule(p.rule())) unreachable(fmt::format("unreachable rule in parse_if: {}", rule_name(p.rule())));
                if (auto r = append_content(p, body); !r) return std::unexpected(std::move(r.error()));
        }
    }
    unreachable("an if without its endif tag");
}

}  // namespace temra::parser
