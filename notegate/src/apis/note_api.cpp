/*
 * Turns typed parameters into a GET on the note service and its answer into a model or an error.
 * Each operation collects its query pairs, has the URL built from the base path, zone and
 * operation path, and hands it to a shared exchange together with the reader for its model. The
 * exchange makes a client, sends the request, sorts failures into the error kinds and only then
 * parses the body. No state is kept between calls.
 */
#include "notegate/src/apis/note_api.hpp"

#include <utility>
#include <vector>

#include "base/src/http_client/client.hpp"
#include "notegate/src/apis/urlencode.hpp"

namespace notegate::note_api {

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// The texts are the values sent as the `order` query parameter, so changing one changes the
// request.
const char* order_text(NoteOrder order) {
    switch (order) {
        case NoteOrder::UtimeRev: return "utime_rev";
        case NoteOrder::CtimeRev: return "ctime_rev";
        case NoteOrder::Utime: return "utime";
        case NoteOrder::Ctime: return "ctime";
    }
    // Reached only by a value outside the four enumerators; the switch has no default, so
    // compilers can warn when a new one is not handled.
    return "";
}

// The zone is encoded, so a "/" in it becomes %2F and cannot start a new path segment; `path` is
// appended as it stands. With base "/api", zone "z1" and pairs page=2, limit=10 the result is
// "/api/z1/note/list?page=2&limit=10". No pairs means no "?".
std::string url_of(const Configuration& conf, const std::string& zone, const char* path, const Pairs& query) {
    std::string url = conf.base_path + "/" + apis::urlencode(zone) + path;
    for (std::size_t i = 0; i < query.size(); ++i) {
        url += i == 0 ? '?' : '&';
        url += apis::urlencode(query[i].first) + "=" + apis::urlencode(query[i].second);
    }
    return url;
}

// One GET; an answer with a status from 400 to 599 becomes ResponseError, any other is
// read by `read_model`.
template <class Model>
std::expected<Model, apis::Error> exchange(const Configuration& conf, std::string url,
                                           Read<Model> (*read_model)(const Json&)) {
    // Works on a copy because `conf` is const; the configuration's user agent replaces the one in
    // the client options.
    utils::http::ClientOptions options = conf.client;
    options.user_agent = conf.user_agent;
    auto client = utils::http::Client::create(options);
    if (!client) return std::unexpected(apis::Error{apis::Error::Http{client.error().message}});
    auto response = client->send({.url = std::move(url), .bearer_token = conf.bearer_access_token});
    if (!response) {
        const auto& e = response.error();
        // A request that could not be formed counts as Http even though it failed before a
        // response. Other failures before a response, such as a refused connection, become
        // Middleware, and those after it Http.
        const bool unbuildable =
            e.kind == utils::http::HttpErrorKind::InvalidRequest || e.kind == utils::http::HttpErrorKind::Protocol;
        if (unbuildable || !e.before_response()) return std::unexpected(apis::Error{apis::Error::Http{e.message}});
        return std::unexpected(apis::Error{apis::Error::Middleware{e.message}});
    }
    const std::string text = response->text();
    if (response->status >= 400 && response->status <= 599) {
        apis::ResponseContent content{response->status, text, std::nullopt};
        // Parsing without exceptions: a body that is not JSON, such as "not found", leaves
        // `entity` empty while the raw text stays in `content`.
        Json entity = Json::parse(text, nullptr, false);
        if (!entity.is_discarded()) content.entity = apis::UnknownValue{std::move(entity)};
        return std::unexpected(apis::Error{std::move(content)});
    }
    Json body;
    try {
        // The throwing form is used here because the parser's message becomes the error's text. An
        // empty body, as with a 204, fails here too.
        body = Json::parse(text);
    } catch (const Json::exception& e) {
        return std::unexpected(apis::Error{apis::Error::Json{e.what()}});
    }
    auto model = read_model(body);
    if (!model) return std::unexpected(apis::Error{apis::Error::Json{model.error()}});
    return std::move(*model);
}

}  // namespace

std::expected<models::NoteList200Response, apis::Error> note_list(const Configuration& conf,
                                                                  const NoteListParams& params) {
    // Pairs are sent in the order they are added. An unset parameter is left out, while one set to
    // 0 or to an empty string is still sent.
    Pairs query;
    if (params.page) query.emplace_back("page", std::to_string(*params.page));
    if (params.limit) query.emplace_back("limit", std::to_string(*params.limit));
    if (params.keyword) query.emplace_back("keyword", *params.keyword);
    if (params.path_id) query.emplace_back("path_id", *params.path_id);
    if (params.order) query.emplace_back("order", order_text(*params.order));
    if (params.source) query.emplace_back("source", *params.source == NoteSource::Original ? "original" : "clips");
    if (params.search) query.emplace_back("search", std::to_string(*params.search));
    return exchange(conf, url_of(conf, params.zone, "/note/list", query), &models::read_note_list_response);
}

std::expected<models::NoteGet200Response, apis::Error> note_get(const Configuration& conf, const NoteGetParams& params) {
    // `id` is required and goes first, even when empty.
    Pairs query{{"id", params.id}};
    if (params.html) query.emplace_back("html", std::to_string(*params.html));
    if (params.branch) query.emplace_back("branch", std::to_string(*params.branch));
    return exchange(conf, url_of(conf, params.zone, "/note/get", query), &models::read_note_get_response);
}

}  // namespace notegate::note_api
