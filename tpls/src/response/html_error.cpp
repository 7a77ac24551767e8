#include "tpls/src/response/html_error.hpp"

#include "tpls/src/response/error_context.hpp"
#include "tpls/src/setup.hpp"

namespace tpls {

namespace {

constexpr std::string_view ERROR_TEMPLATE = "error/404.html";

// The themed page, or nothing when it cannot be rendered.
std::optional<std::string> render_error_page(const ErrorContext& error) {
    auto settings = setup::SetupConf::shared();
    if (!settings || !settings->templates) return std::nullopt;
    auto set = settings->templates->try_temra();
    if (!set) return std::nullopt;
    temra::Context context;
    if (settings->context) context.extend(*settings->context);
    context.insert("msg", error.msg);
    context.insert("code", error.code.display());
    context.insert("backtrace", error.backtrace);
    auto page = (*set)->render(ERROR_TEMPLATE, context);
    if (!page) return std::nullopt;  // the plain-text page stands in; the render error is dropped
    return std::move(*page);
}

}  // namespace

Response HtmlError::into_response() && {
    ErrorContext error = ErrorContext::from(error_, page_kind_);
    const int status = error.code.http_status();
    if (auto page = render_error_page(error)) return html_response(std::move(*page), status);
    std::string text = error.msg + "\n\n" + error.code.display() + "\n\n" + error.backtrace;
    return Response{status, "text/plain; charset=utf-8", {}, std::move(text)};
}

}  // namespace tpls
