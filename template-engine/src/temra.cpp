/*
 * Keeps templates and callables by name and prepares what a render needs before it runs. Adding a
 * template parses and stores it, then finish_adding binds calls, builds block chains, indexes
 * macros and checks imports; registering a callable only rebinds calls. Two stamps from one
 * counter tell whether prepared data still fits: the registry stamp covers call bindings, the
 * template stamp covers macro indexes. Code that changes one of the maps must therefore renew the
 * matching stamp.
 */
#include "template-engine/src/temra.hpp"

#include <atomic>

#include <fmt/format.h>

#include "template-engine/src/bind_calls.hpp"
#include "template-engine/src/builtins/register_builtins.hpp"
#include "template-engine/src/renderer/macros.hpp"
#include "template-engine/src/renderer/renderer.hpp"
#include "template-engine/src/utils.hpp"

namespace temra {

namespace {
constexpr std::string_view kOneOffName = "__temra_one_off";

// One counter for both kinds of stamp: a value is never reused.
std::uint64_t next_stamp() {
    // The first value handed out is 1, which leaves 0 free to mean never bound. Relaxed order is
    // enough because only the uniqueness of the number matters, not the visibility of other
    // writes.
    static std::atomic<std::uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}
}  // namespace

std::uint64_t Temra::InstanceStamp::next() { return next_stamp(); }

Temra::Temra()
    : autoescape_suffixes_{".html", ".htm", ".xml"}, escape_fn_(&escape_html), registry_stamp_(next_stamp()) {}

Temra Temra::default_() {
    Temra t;
    builtins::register_builtin_filters(t);
    builtins::register_builtin_testers(t);
    builtins::register_builtin_functions(t);
    return t;
}

void Temra::register_filter(std::string name, FilterPtr filter) {
    filters_.insert_or_assign(std::move(name), std::move(filter));
    registry_changed();
}
void Temra::register_function(std::string name, FunctionPtr function) {
    functions_.insert_or_assign(std::move(name), std::move(function));
    registry_changed();
}
void Temra::register_test(std::string name, TestPtr test) {
    testers_.insert_or_assign(std::move(name), std::move(test));
    registry_changed();
}

void Temra::registry_changed() {
    registry_stamp_ = next_stamp();
    bind_templates();
}

void Temra::bind_templates() {
    for (auto& [name, tpl] : templates_)
        if (tpl.calls_bound_at != registry_stamp_) bind_calls(tpl, *this);
}

Result<void> Temra::add_parsed(std::string_view name, std::string_view source) {
    Result<Template> tpl = Template::new_(name, std::nullopt, source);
    if (!tpl) return std::unexpected(Error::chain(fmt::format("Failed to parse '{}'", name), std::move(tpl.error())));
    // Reached only after a successful parse, so a syntax error leaves the set as it was. Renewing
    // the stamp makes existing macro indexes count as stale, since they may borrow from the
    // template replaced here.
    templates_.insert_or_assign(std::string(name), std::move(*tpl));
    templates_stamp_.renew();
    return {};
}

Result<void> Temra::finish_adding() {
    // Bound first: the chains copy the blocks of their ancestors with their bindings.
    bind_templates();
    if (Result<void> r = build_inheritance_chains(); !r) return r;
    index_macros();
    return check_macro_files();
}

void Temra::index_macros() {
    templates_stamp_.renew();
    for (auto& [name, tpl] : templates_) {
        auto index = std::make_shared<MacroCollection>();
        // A failure is kept with the template instead of being returned, so one template's macros
        // can't stop the others from being indexed.
        tpl.macro_index_status = index->add_macros_from_template(*this, tpl);
        tpl.macro_index = std::move(index);
        tpl.macro_index_stamp = templates_stamp_.get();
    }
}

Result<void> Temra::add_raw_template(std::string_view name, std::string_view source) {
    if (Result<void> r = add_parsed(name, source); !r) return r;
    return finish_adding();
}

Result<void> Temra::build_inheritance_chains() {
    using Chain = std::vector<std::pair<std::string, ast::Block>>;
    struct Derived {
        std::vector<std::string> ancestors;
        std::unordered_map<std::string, Chain> block_chains;
    };
    // Results are gathered apart and moved in only after every template has passed, so a missing
    // parent or a cycle leaves the earlier chains untouched.
    std::unordered_map<std::string, Derived> derived;

    for (const auto& [name, tpl] : templates_) {
        if (!tpl.parent && tpl.blocks.empty()) continue;
        Derived d;
        const Template* current = &tpl;
        while (current->parent) {
            const std::string& parent = *current->parent;
            auto it = templates_.find(parent);
            if (it == templates_.end()) return std::unexpected(Error::missing_parent(current->name, parent));
            const Template& found = it->second;
            // Checking the collected ancestors as well as the start catches cycles the start isn't
            // part of. With c extending a, a extending b and b extending a, the walk from c
            // collects a, b, a and fails there instead of looping forever.
            bool repeated = &found == &tpl;
            for (const std::string& seen : d.ancestors) repeated = repeated || seen == found.name;
            d.ancestors.push_back(found.name);
            if (repeated) return std::unexpected(Error::circular_extend(tpl.name, std::move(d.ancestors)));
            current = &found;
        }
        // The template's own version comes first, then those of its ancestors, nearest first,
        // skipping ancestors without the block. If page extends base and both define title, page
        // gets the chain page, base. A block defined only in an ancestor gets no chain here.
        for (const auto& [block_name, block] : tpl.blocks) {
            Chain chain{{tpl.name, block}};
            for (const std::string& ancestor : d.ancestors) {
                const Template& a = templates_.find(ancestor)->second;
                if (auto b = a.blocks.find(block_name); b != a.blocks.end()) chain.emplace_back(a.name, b->second);
            }
            d.block_chains.emplace(block_name, std::move(chain));
        }
        derived.emplace(name, std::move(d));
    }

    for (auto& [name, tpl] : templates_) {
        if (!tpl.parent && tpl.blocks.empty()) continue;
        auto it = derived.find(name);
        if (it == derived.end()) {
            tpl.ancestors.clear();
            tpl.block_chains.clear();
        } else {
            tpl.ancestors = std::move(it->second.ancestors);
            tpl.block_chains = std::move(it->second.block_chains);
        }
    }
    return {};
}

Result<void> Temra::check_macro_files() const {
    for (const auto& [name, tpl] : templates_) {
        for (const auto& [file, ns] : tpl.macro_imports) {
            if (!templates_.contains(file)) {
                return std::unexpected(Error::msg(
                    fmt::format("Template `{}` loads macros from `{}` which isn't present in Temra", name, file)));
            }
        }
    }
    return {};
}

Result<void> Temra::extend(const Temra& other) {
    for (const auto& [name, tpl] : other.templates_)
        if (!templates_.contains(name)) templates_.emplace(name, tpl);
    templates_stamp_.renew();
    for (const auto& [name, f] : other.filters_)
        if (!filters_.contains(name)) filters_.emplace(name, f);
    for (const auto& [name, t] : other.testers_)
        if (!testers_.contains(name)) testers_.emplace(name, t);
    for (const auto& [name, f] : other.functions_)
        if (!functions_.contains(name)) functions_.emplace(name, f);
    // The new stamp makes finish_adding rebind every template: those already here may now find
    // names that were absent, and the copied ones were bound against the other set.
    registry_stamp_ = next_stamp();
    return finish_adding();
}

bool Temra::should_escape(std::string_view name_or_path) const {
    for (const std::string& suffix : autoescape_suffixes_)
        if (name_or_path.ends_with(suffix)) return true;
    return false;
}

Result<std::string> Temra::render(std::string_view name, const Context& context) const {
    const Template* tpl = get_template(name);
    if (!tpl) return std::unexpected(Error::template_not_found(name));
    bool escape = should_escape(tpl->path ? std::string_view(*tpl->path) : std::string_view(tpl->name));
    return Renderer(*tpl, *this, context, escape).render();
}

Result<std::string> Temra::render_str(std::string_view source, const Context& context) {
    // The lambda gives success and failure one exit, so both reach the removal below. Failure
    // needs it too, since the template is already stored when a chain or import check fails.
    Result<std::string> out = [&]() -> Result<std::string> {
        if (Result<void> r = add_raw_template(kOneOffName, source); !r) return std::unexpected(std::move(r.error()));
        return render(kOneOffName, context);
    }();
    if (auto it = templates_.find(kOneOffName); it != templates_.end()) {
        templates_.erase(it);
        templates_stamp_.renew();
    }
    return out;
}

Result<std::string> Temra::one_off(std::string_view source, const Context& context, bool autoescape) {
    Temra t = default_();
    // The template has no path, so should_escape tests its name, and a name ends with itself: this
    // single suffix matches.
    if (autoescape) t.autoescape_suffixes_ = {std::string(kOneOffName)};
    return t.render_str(source, context);
}

// Returns null for an unknown name. The pointer survives the adding of other templates, because
// the map doesn't move its elements, but not the removal of this one.
const Template* Temra::get_template(std::string_view name) const {
    auto it = templates_.find(name);
    return it == templates_.end() ? nullptr : &it->second;
}
const Filter* Temra::get_filter(std::string_view name) const {
    auto it = filters_.find(name);
    return it == filters_.end() ? nullptr : it->second.get();
}
const Test* Temra::get_test(std::string_view name) const {
    auto it = testers_.find(name);
    return it == testers_.end() ? nullptr : it->second.get();
}
const Function* Temra::get_function(std::string_view name) const {
    auto it = functions_.find(name);
    return it == functions_.end() ? nullptr : it->second.get();
}

}  // namespace temra
