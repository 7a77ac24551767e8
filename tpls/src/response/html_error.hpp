#pragma once
// A failed page request as the theme's error page. The error is rendered through the
// template "error/404.html" of the registered template-service settings' set, with the
// string entries "msg" (the whole error chain), "code" ("E404", "E500", ...) and
// "backtrace" over the settings' optional error-page context; when there are no
// settings, no current set, no such template or it fails to render, the answer is a
// plain-text page "msg\n\ncode\n\nbacktrace". The status follows the code either way.
//
// The HTTP layer is not used here: the answer is a tpls::Response for the program to
// convert.
#include <optional>
#include <string>

#include "base/src/error.hpp"
#include "tpls/src/response/page_error.hpp"
#include "tpls/src/response/response.hpp"

namespace temra {
class Temra;
}

namespace tpls {

namespace setup {
struct SetupConf;
}

class HtmlError {
public:
    // Any application error: answered with E500 (and logged once).
    HtmlError(utils::Error error) : error_(std::move(error)) {}
    // A page error keeps its code (NotFound E404, Forbidden E403, Other E500), also
    // under context messages added with `context`.
    HtmlError(PageError error) : error_(error.into_error()), page_kind_(error.kind) {}

    HtmlError&& context(std::string msg) && {
        error_.context(std::move(msg));
        return std::move(*this);
    }

    const utils::Error& error() const { return error_; }
    std::optional<PageError::Kind> page_kind() const { return page_kind_; }

    // The answer with the current settings and their set's current set.
    Response into_response() &&;
    // The answer with settings and a set the caller loaded once for its whole request
    // (either may be null: the plain-text page).
    Response into_response(const setup::SetupConf* settings, const temra::Temra* set) &&;

private:
    utils::Error error_;
    std::optional<PageError::Kind> page_kind_;
};

}  // namespace tpls
