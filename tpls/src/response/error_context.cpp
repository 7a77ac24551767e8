/*
 * Maps a failed request to the code, message and backtrace its error page shows. An error without
 * a page kind is treated as unexpected, so it is logged and becomes E500, while page errors are
 * mapped without a log line.
 */
#include "tpls/src/response/error_context.hpp"

#include "base/src/log.hpp"

namespace tpls {

ErrorContext ErrorContext::from(const utils::Error& error, std::optional<PageError::Kind> page_kind) {
    if (!page_kind) {
        LOG_ERROR("tpls::response", "app error: {}\n{}", error.to_string(), DISABLED_BACKTRACE);
        return new_(ResponseCode::Kind::E500, error);
    }
    switch (*page_kind) {
        case PageError::Kind::NotFound: return new_(ResponseCode::Kind::E404, error);
        case PageError::Kind::Forbidden: return new_(ResponseCode::Kind::E403, error);
        // Leaves the switch for the E500 return below, skipping the log.
        case PageError::Kind::Other: break;
    }
    return new_(ResponseCode::Kind::E500, error);
}

ErrorContext ErrorContext::new_(ResponseCode code, const utils::Error& error) {
    return ErrorContext{std::move(code), error.to_string(), backtrace_clean(DISABLED_BACKTRACE)};
}

std::string ErrorContext::backtrace_clean(std::string_view text) {
    if (text.find("disabled backtrace") != std::string_view::npos) return {};
    return std::string(text);
}

}  // namespace tpls
