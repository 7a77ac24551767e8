#pragma once
// The macro namespaces visible in one render, per template: "self", one per import
// tag, and those inherited from imported files and ancestors. Everything is borrowed
// from the template set.
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "template-engine/src/errors.hpp"
#include "template-engine/src/template.hpp"

namespace temra {

class Temra;

using MacroTable = std::unordered_map<std::string, ast::MacroDefinition>;

struct MacroNamespace {
    std::string_view ns;
    std::string_view tpl_name;  // the template that defines the macros
    const MacroTable* macros;
    const Template* tpl;  // the same template
};
using NamespaceMap = std::vector<MacroNamespace>;

struct FoundMacro {
    std::string_view tpl_name;
    const ast::MacroDefinition* def;
    const Template* tpl;
};

class MacroCollection {
public:
    static MacroCollection from_original_template(const Template& tpl, const Temra& temra);
    Result<void> add_macros_from_template(const Temra& temra, const Template& tpl);
    Result<FoundMacro> lookup_macro(std::string_view tpl_name, std::string_view ns, std::string_view name) const;
    // Whether the namespaces of this template are in the collection.
    bool contains(std::string_view tpl_name) const { return maps_.contains(tpl_name); }

private:
    std::unordered_map<std::string_view, NamespaceMap> maps_;
    // Templates whose registration is under way; an import cycle meets one and stops.
    std::vector<std::string_view> in_progress_;
};

}  // namespace temra
