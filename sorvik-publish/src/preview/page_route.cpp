/*
 * Turns a request into the arguments of render::page_view and its result back into an HTTP
 * response. page_route gathers path, query, context and state, and to_http_response copies status,
 * headers and body across.
 */
#include "sorvik-publish/src/preview/page_route.hpp"

#include "base/src/utf8.hpp"
#include "sorvik-publish/src/render/page_view.hpp"

namespace preview {

http::Response to_http_response(tpls::Response answer) {
    http::Response res(static_cast<http::Status>(answer.status));
    if (answer.content_type) res.set_header(http::Field::content_type, *answer.content_type);
    // Added rather than set, so a header name listed twice is not reduced to its last value.
    for (const auto& [name, value] : answer.headers) res.add_header(name, value);
    res.set_body(std::move(answer.body));
    return res;
}

http::Response page_route(http::Request& req) {
    render::QueryMap query;
    for (auto& [k, v] : http::query_pairs(req)) query.insert_or_assign(std::move(k), std::move(v));
    // Null when no context was attached; the render then gets an empty one.
    const auto* ctx = req.extension<temra::Context>();
    // The decoded path may hold bytes that are not UTF-8; the page path is text.
    auto answer = render::page_view(utils::utf8_lossy(req.param("file").value_or("")), std::move(query),
                                    ctx ? *ctx : temra::Context(), req.state<render::AppState>());
    // page_view returns a variant; whichever alternative it holds is consumed by its own
    // into_response.
    return to_http_response(std::visit([](auto&& a) { return std::move(a).into_response(); }, std::move(answer)));
}

}  // namespace preview
