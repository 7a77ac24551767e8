#pragma once
// The body of the preview server's page route: one GET for a page path becomes a render
// context, a template chosen by the path (or by "__tpl") and the rendered page, or the
// themed error page.
#include <map>
#include <string>
#include <variant>

#include "sorvik-publish/src/render/app_state.hpp"
#include "sorvik-publish/src/render/snapshot.hpp"
#include "template-engine/src/context.hpp"
#include "tpls/src/response/html_error.hpp"
#include "tpls/src/response/response.hpp"

namespace render {

using QueryMap = std::map<std::string, std::string>;
using PageAnswer = std::variant<tpls::ResponseAny, tpls::HtmlError>;

// `page_path` is the path below the base prefix as the route captured it, `query` the
// request's query parameters, `context` the language layer's render context. Every
// lookup, the render and the configuration read the one snapshot.
PageAnswer page_view(const Snapshot& snapshot, std::string page_path, QueryMap query, temra::Context context);
// As above over a snapshot of its own.
PageAnswer page_view(std::string page_path, QueryMap query, temra::Context context, const AppState& state);

// The answer of page_view as a response; an error page renders with the snapshot's
// error-page settings and set.
tpls::Response page_response(const Snapshot& snapshot, std::string page_path, QueryMap query, temra::Context context);

}  // namespace render
