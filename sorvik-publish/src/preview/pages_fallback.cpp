#include "sorvik-publish/src/preview/pages_fallback.hpp"

#include "base/src/log.hpp"
#include "sorvik-publish/src/preview/handlers.hpp"

namespace preview {

http::Response not_found_handler2(std::string_view uri, const render::AppState& state) {
    const std::string base = state.serve_args->get_base_prefix();
    LOG_INFO("sorvik_publish::preview", "fallback main router, uri: {}, base_prefix: {}", uri, base);
    std::string_view path = uri.substr(0, uri.find('?'));
    if (path.empty() || path == "/") {
        // The serve start refuses base prefixes that cannot stand in a header.
        if (auto redirect = http::Response::redirect(base + "/index.html")) return std::move(*redirect);
    }
    return not_found_handler();
}

}  // namespace preview
