#pragma once
// Template lookups and the page render entry over the current template set. Each call
// takes one snapshot of TPLS and of its current set and keeps it to its end; nothing is
// locked and nothing is cached between calls.
#include <optional>
#include <string>
#include <string_view>

#include "sorvik-publish/src/render/view_error.hpp"
#include "template-engine/src/context.hpp"

namespace render {

// The first of `lookup_candidates(name)` that names a loaded template, or nothing.
ViewResult<std::optional<std::string>> lookup_tpl_name2(std::string_view name);

// The first loaded template name, in the set's map order, that ends with `suffix`.
ViewResult<std::optional<std::string>> lookup_tpl_by_suffix(std::string_view suffix);

// Renders the template named `name` (with `match_suffix`: the first whose name ends with
// it) with the context. No such template: PageNotFound "template not exist: <name>";
// a render failure: the engine's error under "render page failed, context: <debug>".
ViewResult<std::string> render_page(std::string_view name, temra::Context context, bool match_suffix);

}  // namespace render
