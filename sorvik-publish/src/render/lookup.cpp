/*
 * Finds templates in a loaded set and renders them. Each operation has one form that takes a set
 * the caller already loaded and one that loads the current set and passes it on. When the set
 * could not be loaded, its own error is handed back unchanged. A lookup without a match succeeds
 * with nullopt, whereas render_page turns it into a page-not-found failure.
 */
#include "sorvik-publish/src/render/lookup.hpp"

#include "sorvik-publish/src/render/page_path.hpp"
#include "sorvik-publish/src/render/tpls_slot.hpp"
#include "tpls/src/engine_error.hpp"

namespace render {

utils::Slot<tpls::SharedTemra> TPLS;

ViewResult<std::optional<std::string>> lookup_tpl_name2(const ViewResult<TemplateSet>& set, std::string_view name) {
    if (!set) return std::unexpected(set.error());
    // Most pages name their template exactly: the other names are made only without it.
    if (std::string exact = exact_candidate(name); (*set)->contains_template(exact)) return exact;
    // The first candidate repeats the exact name already ruled out, so what counts here is the
    // shortened one: for blog/index.zh.html that is blog/index.html.
    for (const auto& candidate : lookup_candidates(name))
        if ((*set)->contains_template(candidate)) return candidate;
    return std::nullopt;
}

ViewResult<std::optional<std::string>> lookup_tpl_name2(std::string_view name) {
    // The temporary set lives until the call returns and the result is a copied string, so nothing
    // points into a released set.
    return lookup_tpl_name2(load_template_set(), name);
}

ViewResult<std::optional<std::string>> lookup_tpl_by_suffix(const ViewResult<TemplateSet>& set, std::string_view suffix) {
    if (!set) return std::unexpected(set.error());
    // An empty suffix matches the first template in the map.
    for (const auto& [tpl_name, tpl] : (*set)->templates())
        if (tpl_name.ends_with(suffix)) return tpl_name;
    return std::nullopt;
}

ViewResult<std::optional<std::string>> lookup_tpl_by_suffix(std::string_view suffix) {
    return lookup_tpl_by_suffix(load_template_set(), suffix);
}

ViewResult<std::string> render_page(const ViewResult<TemplateSet>& set, std::string_view name,
                                    const temra::Context& context, bool match_suffix) {
    if (!set) return std::unexpected(set.error());
    const temra::Temra& temra = **set;

    // A view of a key in the set's map, not a copy; it stays valid because the caller's set is
    // alive through the render.
    std::optional<std::string_view> found;
    if (match_suffix) {
        for (const auto& [tpl_name, tpl] : temra.templates())
            if (tpl_name.ends_with(name)) {
                found = tpl_name;
                break;
            }
    } else if (auto it = temra.templates().find(name); it != temra.templates().end()) {
        // The exact name is the only one that can match: a direct find, not a walk.
        found = it->first;
    }
    if (!found) return std::unexpected(ViewFailure(ViewError::page_not_found("template not exist: " + std::string(name))));

    auto text = temra.render(*found, context);
    if (!text)
        return std::unexpected(
            ViewFailure(tpls::from_engine_error(text.error()).context("render page failed, context: " + context.debug())));
    return std::move(*text);
}

ViewResult<std::string> render_page(std::string_view name, const temra::Context& context, bool match_suffix) {
    return render_page(load_template_set(), name, context, match_suffix);
}

}  // namespace render
