#include "sorvik-publish/src/render/page_view.hpp"

#include <nlohmann/json.hpp>

#include "base/src/log.hpp"
#include "sorvik-publish/src/config/lookups.hpp"
#include "sorvik-publish/src/config/kept_per_thread.hpp"
#include "sorvik-publish/src/config/slots.hpp"
#include "sorvik-publish/src/render/lookup.hpp"
#include "sorvik-publish/src/render/page_path.hpp"

namespace render {

namespace {

constexpr const char* kTarget = "sorvik_publish::render";

// A JSON string literal; bytes that are not UTF-8 are replaced rather than thrown on.
std::string quoted(const std::string& text) {
    return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string query_debug(const QueryMap& query) {
    std::string out = "{";
    bool first = true;
    for (const auto& [k, v] : query) {
        if (!first) out += ", ";
        first = false;
        out += quoted(k) + ": " + quoted(v);
    }
    return out + "}";
}

std::string_view strip_leading_slashes(std::string_view s) {
    while (!s.empty() && s.front() == '/') s.remove_prefix(1);
    return s;
}

// A ViewError's page-not-found becomes the template services' not-found page error
// (with the bare message); everything else passes as it is.
tpls::HtmlError html_error(ViewFailure failure) {
    if (auto* view = std::get_if<ViewError>(&failure)) {
        if (view->kind == ViewError::Kind::PageNotFound) return tpls::HtmlError(tpls::PageError::not_found(view->message));
        return tpls::HtmlError(view->into_error());
    }
    return tpls::HtmlError(std::move(std::get<utils::Error>(failure)));
}

}  // namespace

PageAnswer page_view(const Snapshot& snapshot, std::string page_path, QueryMap query, temra::Context context) {
    LOG_INFO(kTarget, "GET: {}, query: {}", page_path, query_debug(query));

    const std::string path = with_index(page_path);
    const std::string value = page_path_value(path);
    if (auto defaults = config::get_qs(snapshot.configs, value)) {
        for (auto& [k, v] : *defaults) query.insert_or_assign(k, v);
    }

    std::string tpl_name;
    if (auto it = query.find("__tpl"); it != query.end())
        tpl_name = std::string(strip_leading_slashes(it->second));
    else
        tpl_name = std::string(strip_leading_slashes(path));

    context.insert("__qs", query);
    context.insert("__cfg", config::kept_per_thread(snapshot.configs, [](const config::ConfigSnapshot& now) {
                       return config::get_cfg(now);
                   }));
    context.insert("__page_path", value);
    context.insert("__page_path_base", page_path_base(value));
    if (auto lang = snapshot.serve_args->get_lang()) context.insert("__lang", *lang);

    auto found = lookup_tpl_name2(snapshot.set, tpl_name);
    if (!found) return html_error(std::move(found.error()));
    if (!*found) return tpls::HtmlError(tpls::PageError::not_found(path + ": template not exists: " + tpl_name));

    const config::ConfigPin pin(snapshot.configs);
    auto text = render_page(snapshot.set, **found, std::move(context), false);
    if (!text) return html_error(std::move(text.error()));
    return tpls::ResponseAny(tpls::html_response(std::move(*text)));
}

PageAnswer page_view(std::string page_path, QueryMap query, temra::Context context, const AppState& state) {
    return page_view(Snapshot::load(state.serve_args), std::move(page_path), std::move(query), std::move(context));
}

tpls::Response page_response(const Snapshot& snapshot, std::string page_path, QueryMap query, temra::Context context) {
    auto answer = page_view(snapshot, std::move(page_path), std::move(query), std::move(context));
    if (auto* error = std::get_if<tpls::HtmlError>(&answer))
        return std::move(*error).into_response(snapshot.settings.get(), snapshot.error_set.get());
    return std::get<tpls::ResponseAny>(std::move(answer)).into_response();
}

}  // namespace render
