#include "sorvik-publish/src/render/page_view.hpp"

#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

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

// Whether an entry already holds the text, or the object of the query's pairs: a kept
// context need not take them again.
bool holds_text(const temra::Json* entry, const std::string& text) {
    return entry && entry->is_string() && entry->get_ref<const std::string&>() == text;
}

bool holds_query(const temra::Json* entry, const QueryMap& query) {
    if (!entry || !entry->is_object() || entry->size() != query.size()) return false;
    auto pair = query.begin();
    for (const auto& [key, value] : entry->items()) {
        if (key != pair->first || !holds_text(&value, pair->second)) return false;
        ++pair;
    }
    return true;
}

// The context of this thread's page renders, kept from one to the next: the entries
// every page sets are replaced, "__cfg" is copied in again only when the configurations
// changed, and what the caller or the serve settings added is taken out first.
class PageContext {
public:
    // The context for this page; `fresh` when the thread's kept one is in use (a page
    // render inside a page render).
    temra::Context& prepare(const config::ConfigSnapshot& configs, temra::Context from_caller, QueryMap query,
                            const std::string& value, const std::optional<std::string>& lang, temra::Context& fresh) {
        temra::Context& c = in_use_ ? fresh : context_;
        const bool kept = !in_use_;
        if (kept) {
            for (const auto& key : added_) c.remove(key);
            added_.clear();
            for (const auto& [key, v] : from_caller.data())
                if (key != "__qs" && key != "__cfg" && key != "__page_path" && key != "__page_path_base")
                    added_.push_back(key);  // the others are set again below
            if (from_caller.get("__cfg")) cfg_from_.reset();
        }
        c.extend(std::move(from_caller));
        if (!holds_query(c.get("__qs"), query)) c.insert("__qs", query);
        if (!kept || !cfg_from_ || cfg_from_->site != configs.site || cfg_from_->theme != configs.theme) {
            c.insert("__cfg", config::kept_per_thread(configs, [](const config::ConfigSnapshot& now) {
                         return config::get_cfg(now);
                     }));
            if (kept) cfg_from_ = configs;
        }
        if (!holds_text(c.get("__page_path"), value)) c.insert("__page_path", value);
        std::string base = page_path_base(value);
        if (!holds_text(c.get("__page_path_base"), base)) c.insert("__page_path_base", std::move(base));
        if (lang) {
            // Noted before it goes in, so that memory running out between the two never
            // leaves a language behind for the thread's next page.
            if (kept) added_.push_back("__lang");
            c.insert("__lang", *lang);
        }
        return c;
    }

    // Marks the kept context in use for a scope.
    class Use {
    public:
        explicit Use(PageContext& page) : page_(page), was_(page.in_use_) { page.in_use_ = true; }
        ~Use() { page_.in_use_ = was_; }
        Use(const Use&) = delete;
        Use& operator=(const Use&) = delete;

    private:
        PageContext& page_;
        bool was_;
    };

private:
    temra::Context context_;
    std::optional<config::ConfigSnapshot> cfg_from_;  // the configurations "__cfg" came from
    std::vector<std::string> added_;                  // keys to take out before the next page
    bool in_use_ = false;
};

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

    thread_local PageContext page;
    temra::Context fresh;
    const temra::Context& full =
        page.prepare(snapshot.configs, std::move(context), std::move(query), value, snapshot.serve_args->get_lang(), fresh);
    const PageContext::Use in_use(page);

    auto found = lookup_tpl_name2(snapshot.set, tpl_name);
    if (!found) return html_error(std::move(found.error()));
    if (!*found) return tpls::HtmlError(tpls::PageError::not_found(path + ": template not exists: " + tpl_name));

    const config::ConfigPin pin(snapshot.configs);
    auto text = render_page(snapshot.set, **found, full, false);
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
