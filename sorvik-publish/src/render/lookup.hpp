#pragma once
// Template lookups and the page render entry over a template set a request loaded once
// (render::Snapshot). The forms without a set take their own snapshot of TPLS and of its
// current set and keep it to their end; nothing is locked and nothing is cached between
// calls.
#include <optional>
#include <string>
#include <string_view>

#include "sorvik-publish/src/render/snapshot.hpp"
#include "sorvik-publish/src/render/view_error.hpp"
#include "template-engine/src/context.hpp"

namespace render {

// The first of `lookup_candidates(name)` that names a loaded template, or nothing.
ViewResult<std::optional<std::string>> lookup_tpl_name2(const ViewResult<TemplateSet>& set, std::string_view name);
ViewResult<std::optional<std::string>> lookup_tpl_name2(std::string_view name);

// The first loaded template name, in the set's map order, that ends with `suffix`.
ViewResult<std::optional<std::string>> lookup_tpl_by_suffix(const ViewResult<TemplateSet>& set, std::string_view suffix);
ViewResult<std::optional<std::string>> lookup_tpl_by_suffix(std::string_view suffix);

// Renders the template named `name` (with `match_suffix`: the first whose name ends with
// it) with the context. No such template: PageNotFound "template not exist: <name>";
// a render failure: the engine's error under "render page failed, context: <debug>".
ViewResult<std::string> render_page(const ViewResult<TemplateSet>& set, std::string_view name,
                                    const temra::Context& context, bool match_suffix);
ViewResult<std::string> render_page(std::string_view name, const temra::Context& context, bool match_suffix);

}  // namespace render
