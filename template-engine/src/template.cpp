/*
 * Turns a parsed node list into a Template: it trims whitespace, then collects blocks recursively
 * and takes macros, imports and the parent from the top level. Trimming comes first because the
 * collected blocks and macros are copies and would otherwise keep the untrimmed text.
 */
#include "template-engine/src/template.hpp"

#include <fmt/format.h>

#include "template-engine/src/tree/whitespace.hpp"

namespace temra {

Result<void> find_blocks(const ast::NodeList& nodes, std::unordered_map<std::string, ast::Block>& blocks) {
    for (const ast::Node& node : nodes) {
        const auto* b = node.get_if<ast::nodes::Block>();
        if (!b) continue;
        const ast::Block& block = b->block;
        if (blocks.contains(block.name)) {
            return std::unexpected(Error::msg(fmt::format("Block `{}` is duplicated", block.name)));
        }
        // Stored before the descent, so a block `a` nested inside a block `a` fails as a duplicate
        // too.
        blocks.emplace(block.name, block);
        if (auto r = find_blocks(block.body, blocks); !r) return r;
    }
    return {};
}

Result<Template> Template::from_nodes(std::string_view name, std::optional<std::string> path, ast::NodeList nodes) {
    Template tpl;
    tpl.name = std::string(name);
    tpl.path = std::move(path);
    tpl.ast = whitespace::remove_whitespace(std::move(nodes), std::nullopt);

    if (auto r = find_blocks(tpl.ast, tpl.blocks); !r) return std::unexpected(std::move(r.error()));

    // An extends or import tag inside a block or loop body isn't seen here. With several extends
    // tags at the top level, the last one sets the parent.
    for (const ast::Node& node : tpl.ast) {
        if (const auto* m = node.get_if<ast::nodes::MacroDefinition>()) {
            if (tpl.macros.contains(m->def.name)) {
                return std::unexpected(Error::msg(fmt::format("Macro `{}` is duplicated", m->def.name)));
            }
            tpl.macros.emplace(m->def.name, m->def);
        } else if (const auto* e = node.get_if<ast::nodes::ExtendsTag>()) {
            tpl.parent = e->name;
        } else if (const auto* i = node.get_if<ast::nodes::ImportMacroTag>()) {
            tpl.macro_imports.emplace_back(i->file, i->ns);
        }
    }
    return tpl;
}

}  // namespace temra
