#pragma once
// The note-service client's settings. Every operation makes one request on an HTTP
// client of its own built from `client`.
#include <optional>
#include <string>

#include "base/src/http_client/request.hpp"

namespace notegate {

struct Configuration {
    // Base URL of the API; operation paths are appended as they stand (a trailing "/"
    // is kept).
    std::string base_path;
    std::optional<std::string> user_agent;
    // The HTTP client's settings: http and https only, at most 10 redirects, 10 s to
    // connect and 30 s for the whole exchange.
    utils::http::ClientOptions client;
    // Sent as "Authorization: Bearer <token>"; never written to a log.
    std::optional<std::string> bearer_access_token;

    // base_path "http://127.0.0.1:9080/_tavlon/api", the client's product token as user
    // agent, no token.
    static Configuration default_();
};

}  // namespace notegate
