#pragma once
// The syntax tree of one parsed template. Every node owns its texts, expressions and
// child lists outright: no sharing, no parent links, no source positions. Copies are
// deep (the recursive parts are held through Box), so `Node::clone` and friends are
// plain copies. After the whitespace pass nobody changes a tree; the renderer walks it
// read-only.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "template-engine/src/tree/box.hpp"
#include "template-engine/src/tree/path.hpp"

namespace temra::ast {

struct Expr;
struct ExprVal;
struct Node;

enum class MathOp { Add, Sub, Mul, Div, Modulo };
enum class LogicOp { Gt, Gte, Lt, Lte, Eq, NotEq, And, Or };

// What the template set found under a call's name when it last bound its templates: a
// Filter, Function or Test by where the call stands, nullptr when the set holds nothing
// of that name. Valid only while the set's registry stamp equals `stamp` (0: never
// bound). Not part of the tree's value: comparisons ignore it.
struct CallBinding {
    const void* target = nullptr;
    std::uint64_t stamp = 0;
    bool operator==(const CallBinding&) const { return true; }
};

// Argument maps hold one entry per name; an argument written without a name is stored
// under "__". Entries are kept sorted by name.
using ArgMap = std::map<std::string, Expr>;

// A function call or a filter.
struct FunctionCall {
    std::string name;
    ArgMap args;
    CallBinding binding{};
    bool operator==(const FunctionCall&) const;
    // Deep copy of a filter list.
    static std::vector<FunctionCall> clone(const std::vector<FunctionCall>& calls);
};

struct MathExpr {
    Box<Expr> lhs;
    Box<Expr> rhs;
    MathOp op;
    bool operator==(const MathExpr&) const;
};

// Comparisons and the connectives "and" / "or".
struct LogicExpr {
    Box<Expr> lhs;
    Box<Expr> rhs;
    LogicOp op;
    bool operator==(const LogicExpr&) const;
};

// A test applied with "is" / "is not".
struct Test {
    std::string ident;
    bool negated = false;
    std::string name;
    std::vector<Expr> args;
    CallBinding binding{};
    bool operator==(const Test&) const;
};

// namespace::name(...)
struct MacroCall {
    std::string ns;
    std::string name;
    ArgMap args;
    bool operator==(const MacroCall&) const;
};

// Values joined with "~"; each is a String, Int, Float, Ident or FunctionCall.
struct StringConcat {
    std::vector<ExprVal> values;
    bool operator==(const StringConcat&) const;
    // Source-like text for error messages: 'text', paths as written, "unknown" for the
    // rest, joined by " ~ ".
    std::string to_template_string() const;
};

// Membership: "in" / "not in".
struct In {
    Box<Expr> lhs;
    Box<Expr> rhs;
    bool negated = false;
    bool operator==(const In&) const;
};

// The kind of an expression value, in this order.
enum class ExprKind { String, Int, Float, Bool, Ident, Math, Logic, Test, MacroCall, FunctionCall, Array, StringConcat, In };

struct ExprVal {
    // Index i holds the payload of ExprKind i.
    using Storage = std::variant<std::string, int64_t, double, bool, Path, MathExpr, LogicExpr, Test,
                                 MacroCall, FunctionCall, std::vector<Expr>, StringConcat, In>;
    Storage value;

    static ExprVal string(std::string s);
    static ExprVal integer(int64_t v);
    static ExprVal floating(double v);
    static ExprVal boolean(bool v);
    static ExprVal ident(std::string path);
    static ExprVal math(MathExpr m);
    static ExprVal logic(LogicExpr l);
    static ExprVal test(Test t);
    static ExprVal macro_call(MacroCall m);
    static ExprVal function_call(FunctionCall f);
    static ExprVal array(std::vector<Expr> items);
    static ExprVal string_concat(StringConcat c);
    static ExprVal in(In i);

    ExprKind kind() const { return static_cast<ExprKind>(value.index()); }
    bool is(ExprKind k) const { return kind() == k; }

    template <ExprKind K>
    const auto& get() const { return std::get<static_cast<size_t>(K)>(value); }
    template <ExprKind K>
    auto& get() { return std::get<static_cast<size_t>(K)>(value); }
    template <ExprKind K>
    const auto* get_if() const { return std::get_if<static_cast<size_t>(K)>(&value); }

    const std::string& as_string() const { return get<ExprKind::String>(); }
    int64_t as_int() const { return get<ExprKind::Int>(); }
    double as_float() const { return get<ExprKind::Float>(); }
    bool as_bool() const { return get<ExprKind::Bool>(); }
    const std::string& as_ident() const { return get<ExprKind::Ident>().text; }
    const Path& as_path() const { return get<ExprKind::Ident>(); }
    const MathExpr& as_math() const { return get<ExprKind::Math>(); }
    const LogicExpr& as_logic() const { return get<ExprKind::Logic>(); }
    const Test& as_test() const { return get<ExprKind::Test>(); }
    const MacroCall& as_macro_call() const { return get<ExprKind::MacroCall>(); }
    const FunctionCall& as_function_call() const { return get<ExprKind::FunctionCall>(); }
    const std::vector<Expr>& as_array() const { return get<ExprKind::Array>(); }
    const StringConcat& as_string_concat() const { return get<ExprKind::StringConcat>(); }
    const In& as_in() const { return get<ExprKind::In>(); }

    bool operator==(const ExprVal&) const;
    // Deep copy; never fails.
    ExprVal clone() const;
};

// The value of a literal (text, integer, float, boolean, or an array of those alone),
// built once with the tree so that evaluations lend it out instead of building it again;
// empty for other values. Not part of the tree's value: comparisons ignore it.
struct LiteralValue {
    std::shared_ptr<const nlohmann::json> value;
    // An array holding a text, whose items an escaping evaluation escapes one by one.
    bool holds_text = false;
    static LiteralValue of(const ExprVal& v);
    bool operator==(const LiteralValue&) const { return true; }
};

struct Expr {
    ExprVal val;
    bool negated = false;
    std::vector<FunctionCall> filters;
    LiteralValue literal;

    // An expression of the value alone: not negated, no filters.
    explicit Expr(ExprVal v) : val(std::move(v)), literal(LiteralValue::of(val)) {}
    Expr(ExprVal v, bool neg, std::vector<FunctionCall> f)
        : val(std::move(v)), negated(neg), filters(std::move(f)), literal(LiteralValue::of(val)) {}

    // Whether the first filter is named exactly "default".
    bool has_default_filter() const { return !filters.empty() && filters.front().name == "default"; }

    bool operator==(const Expr&) const;
    // Deep copy; never fails.
    Expr clone() const { return *this; }
};

// Bodies that build, copy or destroy the storage need Expr complete (std::vector<Expr>
// sits in the variant), so they live below it.
inline ExprVal ExprVal::string(std::string s) { return {Storage(std::in_place_index<0>, std::move(s))}; }
inline ExprVal ExprVal::integer(int64_t v) { return {Storage(std::in_place_index<1>, v)}; }
inline ExprVal ExprVal::floating(double v) { return {Storage(std::in_place_index<2>, v)}; }
inline ExprVal ExprVal::boolean(bool v) { return {Storage(std::in_place_index<3>, v)}; }
inline ExprVal ExprVal::ident(std::string path) { return {Storage(std::in_place_index<4>, Path(std::move(path)))}; }
inline ExprVal ExprVal::math(MathExpr m) { return {Storage(std::in_place_index<5>, std::move(m))}; }
inline ExprVal ExprVal::logic(LogicExpr l) { return {Storage(std::in_place_index<6>, std::move(l))}; }
inline ExprVal ExprVal::test(Test t) { return {Storage(std::in_place_index<7>, std::move(t))}; }
inline ExprVal ExprVal::macro_call(MacroCall m) { return {Storage(std::in_place_index<8>, std::move(m))}; }
inline ExprVal ExprVal::function_call(FunctionCall f) { return {Storage(std::in_place_index<9>, std::move(f))}; }
inline ExprVal ExprVal::string_concat(StringConcat c) { return {Storage(std::in_place_index<11>, std::move(c))}; }
inline ExprVal ExprVal::in(In i) { return {Storage(std::in_place_index<12>, std::move(i))}; }
inline ExprVal ExprVal::array(std::vector<Expr> items) { return {Storage(std::in_place_index<10>, std::move(items))}; }
inline ExprVal ExprVal::clone() const { return *this; }
inline std::vector<FunctionCall> FunctionCall::clone(const std::vector<FunctionCall>& calls) { return calls; }

// One-line structural debug texts (e.g. Expr { val: Int(1), negated: false, filters: [] }).
std::string debug_text(const Expr& e);
std::string debug_text(const ExprVal& v);
std::string debug_text(const FunctionCall& f);
std::string debug_text(const MathExpr& m);
std::string debug_text(const LogicExpr& l);
std::string debug_text(const Test& t);
std::string debug_text(const MacroCall& m);
std::string debug_text(const StringConcat& s);
std::string debug_text(const In& i);
std::string debug_text(MathOp op);
std::string debug_text(LogicOp op);

// ---------------------------------------------------------------------------------------
// Nodes

// The whitespace-control marks of one tag.
struct WS {
    bool trim_before = false;  // opening delimiter ends in "-": trim whitespace before the tag
    bool trim_after = false;   // closing delimiter begins with "-": trim whitespace after the tag
    bool operator==(const WS&) const = default;
};

using NodeList = std::vector<Node>;

struct Block {
    std::string name;
    NodeList body;
    bool operator==(const Block&) const;
};

struct MacroDefinition {
    std::string name;
    // Argument name to its optional default, always a literal (string, int, float, bool).
    std::map<std::string, std::optional<Expr>> args;
    NodeList body;
    bool operator==(const MacroDefinition&) const;
};

struct FilterSection {
    FunctionCall filter;
    NodeList body;
    bool operator==(const FilterSection&) const;
};

struct Forloop {
    std::optional<std::string> key;  // the first of two loop names
    std::string value;               // the only or the second loop name
    Expr container;
    NodeList body;
    std::optional<NodeList> else_body;  // present only with an {% else %} part
    bool operator==(const Forloop&) const;
};

struct IfBranch {
    WS ws;  // of the if or elif tag
    Expr condition;
    NodeList body;
    bool operator==(const IfBranch&) const;
};

struct ElseBranch {
    WS ws;  // of the else tag
    NodeList body;
    bool operator==(const ElseBranch&) const;
};

struct If {
    std::vector<IfBranch> branches;  // at least one, in source order
    std::optional<ElseBranch> else_branch;
    bool operator==(const If&) const;
};

struct Assignment {
    std::string key;
    Expr value;
    bool global = false;  // set_global
    bool operator==(const Assignment&) const;
};

// The node kinds, in this order.
enum class NodeKind {
    SuperTag,
    Text,
    VariableTag,
    MacroDefinition,
    ExtendsTag,
    IncludeTag,
    ImportMacroTag,
    SetTag,
    Raw,
    FilterSection,
    Block,
    Forloop,
    If,
    BreakTag,
    ContinueTag,
    CommentTag,
};

// The payload of each node kind.
namespace nodes {
struct SuperTag {
    bool operator==(const SuperTag&) const = default;
};
struct Text {
    std::string text;
    bool operator==(const Text&) const = default;
};
struct VariableTag {
    WS ws;
    Expr expr;
    bool operator==(const VariableTag&) const;
};
struct MacroDefinition {
    WS start_ws;
    ast::MacroDefinition def;
    WS end_ws;
    bool operator==(const MacroDefinition&) const;
};
struct ExtendsTag {
    WS ws;
    std::string name;
    bool operator==(const ExtendsTag&) const = default;
};
struct IncludeTag {
    WS ws;
    std::vector<std::string> names;
    bool optional = false;
    bool operator==(const IncludeTag&) const = default;
};
struct ImportMacroTag {
    WS ws;
    std::string file;
    std::string ns;
    bool operator==(const ImportMacroTag&) const = default;
};
struct SetTag {
    WS ws;
    Assignment assignment;
    bool operator==(const SetTag&) const;
};
struct Raw {
    WS start_ws;
    std::string text;
    WS end_ws;
    bool operator==(const Raw&) const = default;
};
struct FilterSection {
    WS start_ws;
    ast::FilterSection section;
    WS end_ws;
    bool operator==(const FilterSection&) const;
};
struct Block {
    WS start_ws;
    ast::Block block;
    WS end_ws;
    bool operator==(const Block&) const;
};
struct Forloop {
    WS start_ws;
    ast::Forloop loop;
    WS end_ws;
    bool operator==(const Forloop&) const;
};
struct If {
    ast::If cond;
    WS end_ws;  // of the endif tag
    bool operator==(const If&) const;
};
struct BreakTag {
    WS ws;
    bool operator==(const BreakTag&) const = default;
};
struct ContinueTag {
    WS ws;
    bool operator==(const ContinueTag&) const = default;
};
struct CommentTag {
    WS ws;
    std::string text;
    bool operator==(const CommentTag&) const = default;
};
}  // namespace nodes

struct Node {
    // Index i holds the payload of NodeKind i.
    using Storage = std::variant<nodes::SuperTag, nodes::Text, nodes::VariableTag, nodes::MacroDefinition,
                                 nodes::ExtendsTag, nodes::IncludeTag, nodes::ImportMacroTag, nodes::SetTag,
                                 nodes::Raw, nodes::FilterSection, nodes::Block, nodes::Forloop, nodes::If,
                                 nodes::BreakTag, nodes::ContinueTag, nodes::CommentTag>;
    Storage value;

    template <class T>
        requires std::is_constructible_v<Storage, T&&>
    Node(T&& payload) : value(std::forward<T>(payload)) {}

    NodeKind kind() const { return static_cast<NodeKind>(value.index()); }
    template <class T>
    bool is() const { return std::holds_alternative<T>(value); }
    template <class T>
    const T& as() const { return std::get<T>(value); }
    template <class T>
    T& as() { return std::get<T>(value); }
    template <class T>
    const T* get_if() const { return std::get_if<T>(&value); }
    template <class T>
    T* get_if() { return std::get_if<T>(&value); }

    bool operator==(const Node&) const;

    // Deep copy of a node list.
    static NodeList clone(const NodeList& nodes) { return nodes; }
};

// Deep copy of a list of (template name, block) pairs.
inline std::vector<std::pair<std::string, Block>> clone(const std::vector<std::pair<std::string, Block>>& blocks) {
    return blocks;
}

}  // namespace temra::ast
