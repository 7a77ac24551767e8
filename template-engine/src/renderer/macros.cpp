/*
 * Builds, for each template name, the list of macro namespaces a render can see, and resolves a
 * namespace and macro name against that list. Registration recurses through imports first and
 * ancestors second, and copies into the caller's list what those templates have already registered
 * under their own names. A lookup reads just the list of the template it is given, so registration
 * has to come first. Entries hold views and pointers into the templates, which must outlive the
 * collection.
 */
#include "template-engine/src/renderer/macros.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <fmt/format.h>

#include "template-engine/src/defect.hpp"
#include "template-engine/src/temra.hpp"

namespace temra {

namespace {

MacroNamespace* find_ns(NamespaceMap& m, std::string_view ns) {
    for (MacroNamespace& e : m)
        if (e.ns == ns) return &e;
    return nullptr;
}

// Replaces an entry of the same namespace in place, so two imports under one name leave the later
// one and namespaces stay unique within a list.
void set_ns(NamespaceMap& m, MacroNamespace entry) {
    if (MacroNamespace* e = find_ns(m, entry.ns)) {
        *e = entry;
    } else {
        m.push_back(entry);
    }
}

}  // namespace

MacroCollection MacroCollection::from_original_template(const Template& tpl, const Temra& temra) {
    MacroCollection c;
    if (!c.add_macros_from_template(temra, tpl)) {
        defect("Couldn't load macros from base template");
    }
    return c;
}

Result<void> MacroCollection::add_macros_from_template(const Temra& temra, const Template& tpl) {
    std::string_view name = tpl.name;
    if (maps_.contains(name)) return {};
    // A cycle counts as success: when a imports b and b imports a, the inner visit to a ends here
    // and b goes on without what a has yet to collect.
    if (std::find(in_progress_.begin(), in_progress_.end(), name) != in_progress_.end()) return {};
    in_progress_.push_back(name);
    // Pops the name on every return, errors included. Nested calls have popped theirs by then, so
    // the last element is this call's own.
    struct Done {
        std::vector<std::string_view>& v;
        ~Done() { v.pop_back(); }
    } done{in_progress_};

    NamespaceMap m;
    if (!tpl.macros.empty()) m.push_back({"self", name, &tpl.macros, &tpl});
    for (const auto& [file, ns] : tpl.macro_imports) {
        const Template* imported = temra.get_template(file);
        if (!imported) return std::unexpected(Error::template_not_found(file));
        // Entered before the recursion, so the imported file's own macros are reachable even when
        // a cycle cuts that recursion short.
        set_ns(m, {ns, imported->name, &imported->macros, imported});
        if (Result<void> r = add_macros_from_template(temra, *imported); !r) return r;
        if (auto it = maps_.find(imported->name); it != maps_.end()) {
            // Namespaces of the imported file only fill gaps; a name this template already uses
            // keeps its meaning.
            for (const MacroNamespace& e : it->second)
                if (!find_ns(m, e.ns)) m.push_back(e);
        }
    }
    // Stored before the ancestors are walked, because that loop finds this list again by name
    // after each recursive call.
    maps_.insert_or_assign(name, std::move(m));

    for (const std::string& ancestor_name : tpl.ancestors) {
        const Template* ancestor = temra.get_template(ancestor_name);
        if (!ancestor) return std::unexpected(Error::template_not_found(ancestor_name));
        if (Result<void> r = add_macros_from_template(temra, *ancestor); !r) return r;
        auto it = maps_.find(ancestor->name);
        if (it == maps_.end()) continue;
        NamespaceMap inherited = it->second;  // copy: inserting below may rehash
        NamespaceMap& own = maps_.find(name)->second;
        for (const MacroNamespace& e : inherited)
            if (!find_ns(own, e.ns)) own.push_back(e);
    }
    return {};
}

Result<FoundMacro> MacroCollection::lookup_macro(std::string_view tpl_name, std::string_view ns,
                                                 std::string_view name) const {
    const MacroNamespace* entry = nullptr;
    if (auto it = maps_.find(tpl_name); it != maps_.end()) {
        for (const MacroNamespace& e : it->second)
            if (e.ns == ns) entry = &e;
    }
    if (!entry) {
        return std::unexpected(Error::msg(fmt::format(
            "Macro namespace `{}` was not found in template `{}`. Have you maybe forgotten to import it, or misspelled it?",
            ns, tpl_name)));
    }
    // The two failures stay distinct: an unknown namespace fails above, a known one without this
    // macro fails here.
    auto def = entry->macros->find(std::string(name));
    if (def == entry->macros->end()) {
        return std::unexpected(Error::msg(fmt::format("Macro `{}::{}` not found in template `{}`", ns, name, tpl_name)));
    }
    return FoundMacro{entry->tpl_name, &def->second, entry->tpl};
}

}  // namespace temra
