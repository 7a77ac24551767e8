#pragma once
// The template set: parsed templates by name with their inheritance chains, the
// registered filters, tests and functions, and the rule for automatic escaping.
//
// A set is built and filled by one owner, then published and only read: any number of
// renders may run over it at once on different threads. Changing a set needs exclusive
// use; the system builds a new set and publishes it whole.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "template-engine/src/extension/filter.hpp"
#include "template-engine/src/extension/function.hpp"
#include "template-engine/src/extension/test.hpp"
#include "template-engine/src/context.hpp"
#include "template-engine/src/errors.hpp"
#include "template-engine/src/template.hpp"

namespace temra {

// Hashing that lets the maps be searched with a string_view.
struct StringHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
template <class V>
using NameMap = std::unordered_map<std::string, V, StringHash, std::equal_to<>>;

using EscapeFn = std::string (*)(std::string_view);

// How long one render may run: loops, calls and includes check it, so a template that
// would loop for hours fails instead of holding its thread.
inline constexpr std::chrono::seconds kRenderTimeLimit{30};

class Temra {
public:
    // Empty maps, suffixes ".html", ".htm", ".xml", escaping with escape_html; no built-ins.
    Temra();
    // A new set with the built-in filters, tests and functions registered.
    static Temra default_();

    // Deep copy of the templates; the registered objects are shared, not copied.
    Temra clone() const { return *this; }

    void register_filter(std::string name, FilterPtr filter);
    void register_function(std::string name, FunctionPtr function);
    // Used by the built-in registration (tests otherwise enter a set through extend).
    void register_test(std::string name, TestPtr test);

    // Parses each (name, source) pair and stores it under its name, replacing a template of
    // that name; then rebuilds the inheritance chains and checks the macro imports.
    template <class Range>
    Result<void> add_raw_templates(const Range& templates) {
        for (const auto& [name, source] : templates) {
            if (Result<void> r = add_parsed(name, source); !r) return r;
        }
        return finish_adding();
    }
    Result<void> add_raw_template(std::string_view name, std::string_view source);

    // Recomputes `ancestors` and `block_chains` of every template.
    Result<void> build_inheritance_chains();
    // Every template imported for macros must be in the set.
    Result<void> check_macro_files() const;

    // Adds the templates, filters, tests and functions of `other` that this set lacks
    // (this set wins on names present in both), then rebuilds and re-checks.
    Result<void> extend(const Temra& other);

    // Renders the named template with the context.
    Result<std::string> render(std::string_view name, const Context& context) const;
    // Renders a source text as the template "__temra_one_off", which is removed again
    // afterwards, whatever happened.
    Result<std::string> render_str(std::string_view source, const Context& context);
    // Renders a source text with a fresh default set; escaped when `autoescape`.
    static Result<std::string> one_off(std::string_view source, const Context& context, bool autoescape);

    const Template* get_template(std::string_view name) const;
    bool contains_template(std::string_view name) const { return get_template(name) != nullptr; }
    const NameMap<Template>& templates() const { return templates_; }

    const Filter* get_filter(std::string_view name) const;
    const Test* get_test(std::string_view name) const;
    const Function* get_function(std::string_view name) const;
    const NameMap<FilterPtr>& filters() const { return filters_; }
    const NameMap<TestPtr>& testers() const { return testers_; }
    const NameMap<FunctionPtr>& functions() const { return functions_; }

    // Changes whenever a filter, test or function enters the set; a call bound at this
    // stamp may use its binding instead of a lookup by name.
    std::uint64_t registry_stamp() const { return registry_stamp_; }
    // Changes whenever templates enter or leave the set, and differs in every copy (whose
    // templates are other objects); see Template::macro_index.
    std::uint64_t templates_stamp() const { return templates_stamp_.get(); }

    const std::vector<std::string>& autoescape_suffixes() const { return autoescape_suffixes_; }
    void set_autoescape_suffixes(std::vector<std::string> suffixes) { autoescape_suffixes_ = std::move(suffixes); }
    EscapeFn escape_fn() const { return escape_fn_; }

    // Whether a template of this name (or path) renders with automatic escaping.
    bool should_escape(std::string_view name_or_path) const;

    // Every render ends with an error once it has run this long (kRenderTimeLimit); only
    // tests shorten it, to see a render reach it quickly.
    std::chrono::milliseconds time_limit() const { return time_limit_; }
    void set_time_limit_for_tests(std::chrono::milliseconds limit) { time_limit_ = limit; }

private:
    Result<void> add_parsed(std::string_view name, std::string_view source);
    Result<void> finish_adding();
    // A new registry stamp, then every template bound again.
    void registry_changed();
    // Binds the templates not bound at the current stamp.
    void bind_templates();
    // Builds every template's macro index at a new template stamp.
    void index_macros();

    NameMap<Template> templates_;
    NameMap<FilterPtr> filters_;
    NameMap<TestPtr> testers_;
    NameMap<FunctionPtr> functions_;
    std::vector<std::string> autoescape_suffixes_;
    EscapeFn escape_fn_;
    std::chrono::milliseconds time_limit_ = kRenderTimeLimit;
    // Unique among all sets' registries; copies share it until either changes.
    std::uint64_t registry_stamp_;

    // A stamp that a move keeps and a copy renews.
    class InstanceStamp {
    public:
        InstanceStamp() : value_(next()) {}
        InstanceStamp(const InstanceStamp&) : value_(next()) {}
        InstanceStamp(InstanceStamp&& other) noexcept : value_(other.value_) {}
        InstanceStamp& operator=(const InstanceStamp&) {
            value_ = next();
            return *this;
        }
        InstanceStamp& operator=(InstanceStamp&& other) noexcept {
            value_ = other.value_;
            return *this;
        }
        std::uint64_t get() const { return value_; }
        void renew() { value_ = next(); }

    private:
        static std::uint64_t next();
        std::uint64_t value_;
    };
    InstanceStamp templates_stamp_;
};

}  // namespace temra
