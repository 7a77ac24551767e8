#pragma once
// The HTTP client's error: what went wrong, and whether it happened before the final
// response's status line and headers had arrived (a caller tells "could not connect"
// from "could not read the body" by that).
#include <expected>
#include <string>

#include "base/src/error.hpp"

namespace utils::http {

enum class HttpErrorKind {
    InvalidRequest,  // the URL does not parse, a header value holds CR/LF/NUL, no handle
    Protocol,        // a scheme other than http or https, for the request or a redirect
    Connect,         // name resolution or connection failed
    Tls,             // handshake or certificate verification failed
    Redirects,       // more redirects than the cap
    Timeout,         // the connect or the total time-out ran out
    BodyTooLarge,    // the body grew past the cap
    File,            // the body could not be written to its file
    FileFlush,       // every byte arrived, but the file could not be flushed and closed
    Transfer,        // any other failure of the exchange
};

struct HttpError {
    HttpErrorKind kind = HttpErrorKind::Transfer;
    std::string message;
    // True once the final response's headers were complete.
    bool response_started = false;

    // True when no final response arrived: the request could not be made or answered.
    bool before_response() const { return !response_started; }
    utils::Error to_error() const { return utils::Error(message); }
};

template <class T>
using HttpResult = std::expected<T, HttpError>;

}  // namespace utils::http
