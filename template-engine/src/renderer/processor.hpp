#pragma once
// The state of one render of one template and the walk over its nodes: variable
// lookup, expression evaluation with the escaping decision, conditions and arithmetic,
// macro calls, loops, includes, blocks and super().
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "template-engine/src/extension/args.hpp"
#include "template-engine/src/extension/filter.hpp"
#include "template-engine/src/extension/function.hpp"
#include "template-engine/src/extension/test.hpp"
#include "template-engine/src/renderer/args_pool.hpp"
#include "template-engine/src/context.hpp"
#include "template-engine/src/errors.hpp"
#include "template-engine/src/renderer/call_stack.hpp"
#include "template-engine/src/extension/val.hpp"
#include "template-engine/src/renderer/macro_site_cache.hpp"
#include "template-engine/src/renderer/macros.hpp"
#include "template-engine/src/renderer/number.hpp"
#include "template-engine/src/stack_room.hpp"
#include "template-engine/src/template.hpp"

namespace temra {

class Temra;
namespace builtins {
class TextFilter;
}

// Macro and include frames nested deeper than this fail the render.
inline constexpr size_t kMaxCallDepth = 128;
// Node lists (tag bodies, included templates, macro and block bodies) rendered inside one
// another deeper than this fail the render: every level costs native stack, and deeply
// nested tags repeated by includes or macro calls would otherwise overflow it.
inline constexpr size_t kMaxBodyDepth = 2048;

struct BlockEntry {
    std::string_view block;
    std::string_view tpl;
    size_t level;
    size_t call_depth;  // the include / macro frame the block renders in
};

class Processor {
public:
    Processor(const Template& tpl, const Temra& temra, const Context& context, bool should_escape);

    // Renders the root template's nodes; a failure comes back wrapped in the location.
    Result<void> render(std::string& out);
    std::string get_error_location() const;

    Result<void> render_body(const ast::NodeList& nodes, std::string& out);
    Result<void> render_node(const ast::Node& node, std::string& out);
    Result<void> render_for_loop(const ast::Forloop& loop, std::string& out);

    // ---- lookup
    Result<Val> lookup_ident(std::string_view path);
    Result<Val> process_path(std::string_view path);
    // The value of a plain path (no brackets, not __publish_context) without building
    // the not-found error; nullopt sends the caller to lookup_ident for the error.
    bool quick_lookup(std::string_view path, Val& out) const;
    // The same for a path of the tree: plain paths by their parts.
    bool quick_lookup(const ast::Path& path, Val& out) const {
        return path.plain() ? call_stack_.lookup(path, out) : quick_lookup(path.text, out);
    }
    Result<Val> lookup_ident(const ast::Path& path);
    // An output tag: plain variables go straight from the lookup to the output.
    Result<void> write_expression(const ast::Expr& expr, std::string& out);

    // ---- evaluation
    Result<Val> eval_expression(const ast::Expr& expr);
    Result<Val> get_default_value(const ast::Expr& expr);
    Result<Json> eval_filter(const Json& value, const ast::FunctionCall& call, bool& escape_mark);
    Result<Json> eval_temra_fn_call(const ast::FunctionCall& call, bool& escape_mark);
    // The call's value: borrowed from the function when it shares its results, else owned.
    Result<Val> eval_fn_call_val(const ast::FunctionCall& call, bool& escape_mark);

    // ---- conditions and arithmetic
    Result<bool> eval_as_bool(const ast::Expr& expr);
    Result<bool> eval_in_condition(const ast::In& in);
    Result<bool> eval_test(const ast::Test& test);
    Result<std::optional<Num>> eval_expr_as_number(const ast::Expr& expr);
    Result<std::optional<Num>> eval_as_number(const ast::ExprVal& val);

    // ---- macros
    Result<void> eval_macro_call(const ast::MacroCall& call, std::string& out);

private:
    // Steps 1 to 3 of evaluation; `escape` tells whether step 4 would escape the result.
    // Only the first `filters` filters are applied.
    Result<Val> eval_unescaped(const ast::Expr& expr, bool& escape, bool apply_negation = true,
                               size_t filters = SIZE_MAX);
    // Step 1, the value before filters; `mark` tells whether it may be escaped, `done` that
    // it is final (a missing variable negated).
    Result<Val> eval_value(const ast::Expr& expr, bool& mark, bool& done);
    // An output tag whose last filter is a text filter, which appends its text to `out`.
    Result<void> write_through(const ast::Expr& expr, const builtins::TextFilter& text, std::string& out);
    // An output tag of a macro call alone, which renders into `out`.
    Result<void> write_macro_call(const ast::MacroCall& call, std::string& out);
    Result<Val> eval_no_escape(const ast::Expr& expr);
    Result<Val> eval_ident(const ast::Expr& expr, bool& mark, bool& done);
    Result<Val> eval_string_concat(const ast::StringConcat& concat, bool& mark);
    Result<void> build_args(const ast::ArgMap& call_args, Args& args);
    // The callable of a call: its binding where it is bound to this set as it is now,
    // else the lookup by name; nullptr when the set has none of that name.
    const Filter* find_filter(const ast::FunctionCall& call) const;
    const Function* find_function(const ast::FunctionCall& call) const;
    const Test* find_test(const ast::Test& test) const;
    Result<bool> eval_logic(const ast::LogicExpr& logic);
    // An operand of == or != as eval_expression gives it, except that with escape_html a
    // text to be escaped stays as it is and `escaped` is set: the comparison then escapes
    // in its head, without building the escaped text.
    Result<Val> eval_operand(const ast::Expr& expr, bool& escaped);
    // Literal numbers and arithmetic without filters or negation, which evaluate to a
    // number or NaN (nullopt).
    static bool is_number_operand(const ast::Expr& expr);
    Result<std::optional<Num>> eval_number_operand(const ast::Expr& expr);
    void write_escaped(std::string& out, const Json& value, bool escape) const;
    void append_escaped(std::string& out, const std::string& s) const;
    // The site of a call from its first resolution in this render, else resolved now (into
    // `uncached` once the render holds kMaxMacroSites).
    Result<const MacroSite*> resolve_macro_site(const ast::MacroCall& call, std::string_view lookup_name,
                                                MacroSite& uncached);

    Result<void> render_block(const ast::Block& block, std::string& out);
    Result<void> render_super(std::string& out);
    Result<void> render_include(const ast::nodes::IncludeTag& include, std::string& out);
    Result<void> render_filter_section(const ast::FilterSection& section, std::string& out);
    // The template at a level of base's chain; nullptr when it is not loaded.
    const Template* level_template(const Template& base, size_t level) const;

    const Template& template_;
    const Template* root_;
    const Temra& temra_;
    CallStack call_stack_;
    // The macro namespaces lookups read: the template's index where the set built it, else
    // (and once an include needs more) this render's own collection.
    const MacroCollection* macros_ = nullptr;
    std::optional<MacroCollection> own_macros_;
    Result<void> macros_status_;
    std::vector<BlockEntry> block_stack_;
    const Context& context_;
    bool should_escape_;
    size_t body_depth_ = 0;
    // Set once a nesting limit or the time limit has failed; that failure is never
    // swallowed by a condition.
    bool depth_exceeded_ = false;
    // The render fails once the clock passes this; read every kDeadlineStride checks.
    std::chrono::steady_clock::time_point deadline_;
    unsigned deadline_ticks_ = 0;
    static constexpr unsigned kDeadlineStride = 16;
    // Fails the render once its time limit has passed (at loop iterations, calls, includes).
    Result<void> check_deadline();
    // Nested bodies and expressions stop below this address (see stack_room.hpp).
    std::uintptr_t stack_floor_;
    // Fails the render (as a nesting limit) when the thread's stack is nearly used up.
    Result<void> check_stack_room() {
        if (!stack_room::below(stack_floor_)) return {};
        return stack_used_up();
    }
    Result<void> stack_used_up();
    // The context entries whose names begin with "__", handed to every filter and
    // function call by reference: one argument list, shared by the calls.
    Args page_args_;
    // Shared function results this render borrows from; kept alive until it ends.
    std::vector<SharedJson> held_;
    ArgsPool args_pool_;
    // The text of an escaped output tag's last filter, before it is escaped into the page.
    std::string text_buffer_;
    // The text a concatenation builds before it becomes a value, kept from one to the next
    // (a concatenation inside another's function call builds its own).
    std::string concat_buffer_;
    bool concat_busy_ = false;
    static constexpr size_t kConcatRoomKept = 4096;
    // Resolved macro call sites: those of this thread's renders of the set as it is now,
    // while the macros come from the set's own index; else this render's own (a deque,
    // since a call's arguments may resolve others while it holds its own).
    std::optional<MacroSiteCache::Lease> thread_sites_;
    std::deque<MacroSite> macro_sites_;
    static constexpr size_t kMaxMacroSites = 64;
};

}  // namespace temra
