/*
 * Walks a parsed template and stores in its filter, function and test calls the callable that the
 * set has under that name, together with the set's registry stamp. The walk is a mutual recursion:
 * node lists lead to nodes, nodes to expressions and nested bodies, and expressions to their
 * filters, operands and arguments. The stamp and the stack limit are read once when the walker is
 * built and shared by the whole walk. The template is changed in place, while the set is only
 * read.
 */
#include "template-engine/src/bind_calls.hpp"

#include "template-engine/src/stack_room.hpp"
#include "template-engine/src/temra.hpp"

namespace temra {

namespace {

// Holds the set by reference, so it must not outlive it. A new node or expression kind that can
// contain calls needs a branch here, or those calls stay unbound.
class Binder {
public:
    explicit Binder(const Temra& set) : set_(set), stamp_(set.registry_stamp()), floor_(stack_room::floor()) {}

    void nodes(ast::NodeList& list) {
        // Deep trees on a small stack stay partly unbound; their calls are looked up by name.
        if (stack_room::below(floor_)) return;
        for (ast::Node& node : list) this->node(node);
    }

    // An argument without a default has a null pointer here and is skipped.
    void macro(ast::MacroDefinition& def) {
        for (auto& [name, default_value] : def.args)
            if (default_value) expr(*default_value);
        nodes(def.body);
    }

private:
    void filter(ast::FunctionCall& call) {
        // The pointer is stored with the stamp it was looked up at, so that a later change of the
        // registry can be told from the binding.
        call.binding = {set_.get_filter(call.name), stamp_};
        args(call.args);
    }

    // Node kinds without a branch are left as they are. Nested bodies go back through nodes(),
    // which repeats the stack check at each level.
    void node(ast::Node& node) {
        namespace n = ast::nodes;
        if (auto* v = node.get_if<n::VariableTag>()) {
            expr(v->expr);
        } else if (auto* m = node.get_if<n::MacroDefinition>()) {
            macro(m->def);
        } else if (auto* s = node.get_if<n::SetTag>()) {
            expr(s->assignment.value);
        } else if (auto* f = node.get_if<n::FilterSection>()) {
            // The section's own filter is a call like any other and is bound before the calls in
            // the body it applies to.
            filter(f->section.filter);
            nodes(f->section.body);
        } else if (auto* b = node.get_if<n::Block>()) {
            nodes(b->block.body);
        } else if (auto* l = node.get_if<n::Forloop>()) {
            expr(l->loop.container);
            nodes(l->loop.body);
            if (l->loop.else_body) nodes(*l->loop.else_body);
        } else if (auto* i = node.get_if<n::If>()) {
            for (ast::IfBranch& branch : i->cond.branches) {
                expr(branch.condition);
                nodes(branch.body);
            }
            if (i->cond.else_branch) nodes(i->cond.else_branch->body);
        }
    }

    void args(ast::ArgMap& map) {
        for (auto& [name, value] : map) expr(value);
    }

    void function(ast::FunctionCall& call) {
        call.binding = {set_.get_function(call.name), stamp_};
        args(call.args);
    }

    // Filters hang on the expression, not on its value, so both have to be visited: in `name |
    // upper`, the filter is bound here and the value is handled by value().
    void expr(ast::Expr& e) {
        if (stack_room::below(floor_)) return;
        for (ast::FunctionCall& f : e.filters) filter(f);
        value(e.val);
    }

    void value(ast::ExprVal& v) {
        using K = ast::ExprKind;
        // Both operands are full expressions that may carry filters of their own, hence expr() and
        // not value().
        auto both_sides = [&](auto& op) {
            expr(*op.lhs);
            expr(*op.rhs);
        };
        switch (v.kind()) {
            case K::Math:
                both_sides(v.get<K::Math>());
                break;
            case K::Logic:
                both_sides(v.get<K::Logic>());
                break;
            case K::In:
                both_sides(v.get<K::In>());
                break;
            case K::Test: {
                auto& t = v.get<K::Test>();
                t.binding = {set_.get_test(t.name), stamp_};
                for (ast::Expr& a : t.args) expr(a);
                break;
            }
            case K::MacroCall:
                // The macro itself gets no binding; only the calls inside its arguments are
                // visited.
                args(v.get<K::MacroCall>().args);
                break;
            case K::FunctionCall:
                function(v.get<K::FunctionCall>());
                break;
            case K::Array:
                for (ast::Expr& item : v.get<K::Array>()) expr(item);
                break;
            case K::StringConcat:
                // The parts of a concatenation are bare values without filters, so they go
                // straight to value().
                for (ast::ExprVal& part : v.get<K::StringConcat>().values) value(part);
                break;
            default:
                break;
        }
    }

    const Temra& set_;
    std::uint64_t stamp_;
    std::uintptr_t floor_;
};

}  // namespace

void bind_calls(Template& tpl, const Temra& set) {
    Binder b(set);
    b.nodes(tpl.ast);
    for (auto& [name, def] : tpl.macros) b.macro(def);
    for (auto& [name, block] : tpl.blocks) b.nodes(block.body);
    // Each chain pairs template names with blocks, and the body of each block in it is walked as
    // well, not just those in the template's own block map.
    for (auto& [name, chain] : tpl.block_chains)
        for (auto& [tpl_name, block] : chain) b.nodes(block.body);
    // Set after the walk, this records the stamp for the template as a whole, next to the one kept
    // in each binding.
    tpl.calls_bound_at = set.registry_stamp();
}

}  // namespace temra
