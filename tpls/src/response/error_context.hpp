#pragma once
// What an error page shows of a failed page request: its response code, the error's
// whole message chain and its backtrace.
#include <optional>
#include <string>
#include <string_view>

#include "base/src/error.hpp"
#include "tpls/src/response/page_error.hpp"

namespace tpls {

// The application error carries no backtrace; this is the text a backtrace reads when
// backtraces are off, which `backtrace_clean` turns into the empty text.
inline constexpr std::string_view DISABLED_BACKTRACE = "disabled backtrace";

struct ErrorContext {
    ResponseCode code;
    std::string msg;
    std::string backtrace;

    // `page_kind` is set when the error was raised as a PageError (possibly with context
    // messages added over it): NotFound E404, Other E500, Forbidden E403; any other
    // error is E500 and is logged once at ERROR ("tpls::response", "app error: ...").
    static ErrorContext from(const utils::Error& error, std::optional<PageError::Kind> page_kind);
    static ErrorContext new_(ResponseCode code, const utils::Error& error);
    // Empty when the text mentions "disabled backtrace", else the text unchanged.
    static std::string backtrace_clean(std::string_view text);
};

}  // namespace tpls
