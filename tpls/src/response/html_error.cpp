/*
 * Answers a failed page request with the themed error page, or with plain text when that page
 * cannot be rendered. The overload without arguments loads the current settings and template set
 * and passes them to the other, which builds the ErrorContext, tries the template and falls back.
 */
#include "tpls/src/response/html_error.hpp"

#include "tpls/src/response/error_context.hpp"
#include "tpls/src/setup.hpp"

namespace tpls {

namespace {

constexpr std::string_view ERROR_TEMPLATE = "error/404.html";

// The themed page, or nothing when it cannot be rendered.
std::optional<std::string> render_error_page(const ErrorContext& error, const setup::SetupConf* settings,
                                             const temra::Temra* set) {
    if (!settings || !set) return std::nullopt;
    temra::Context context;
    if (settings->context) context.extend(*settings->context);
    // Inserted after the settings' context, so these entries take precedence over theme entries of
    // the same name.
    context.insert("msg", error.msg);
    context.insert("code", error.code.display());
    context.insert("backtrace", error.backtrace);
    auto page = set->render(ERROR_TEMPLATE, context);
    if (!page) return std::nullopt;  // the plain-text page stands in; the render error is dropped
    return std::move(*page);
}

}  // namespace

Response HtmlError::into_response() && {
    auto settings = setup::SetupConf::shared();
    SharedTemra::Snapshot set;
    if (settings && settings->templates)
        if (auto current = settings->templates->try_temra()) set = std::move(*current);
    // Only raw pointers are passed on; the local `settings` and `set` keep both objects alive
    // until rendering is done, even if they are replaced meanwhile.
    return std::move(*this).into_response(settings.get(), set.get());
}

Response HtmlError::into_response(const setup::SetupConf* settings, const temra::Temra* set) && {
    ErrorContext error = ErrorContext::from(error_, page_kind_);
    // Taken once so that the themed and the plain-text answer carry the same status.
    const int status = error.code.http_status();
    if (auto page = render_error_page(error, settings, set)) return html_response(std::move(*page), status);
    std::string text = error.msg + "\n\n" + error.code.display() + "\n\n" + error.backtrace;
    return Response{status, "text/plain; charset=utf-8", {}, std::move(text)};
}

}  // namespace tpls
