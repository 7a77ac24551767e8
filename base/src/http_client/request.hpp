#pragma once
// What one client is set up with, and what one request carries.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace utils::http {

inline constexpr std::uint64_t kDefaultBodyCap = 32ull * 1024 * 1024;

struct ClientOptions {
    std::chrono::milliseconds connect_timeout{10'000};
    // The whole exchange, redirects and body included; zero means none.
    std::chrono::milliseconds total_timeout{30'000};
    // Redirects are followed up to this many; zero follows none (a 3xx is the answer).
    long max_redirects = 10;
    std::optional<std::string> user_agent;
    // Bodies longer than this fail with BodyTooLarge; zero means no cap.
    std::uint64_t max_body_bytes = kDefaultBodyCap;
};

enum class Method { Get, Post };

struct Request {
    Method method = Method::Get;
    std::string url;
    // Extra request headers, sent as given (names and values must not hold CR, LF or NUL).
    std::vector<std::pair<std::string, std::string>> headers;
    // Sent as "Authorization: Bearer <token>"; an empty token is sent too.
    std::optional<std::string> bearer_token;
    // POST only: the request body and its Content-Type. A POST without body sends none.
    std::optional<std::string> body;
    std::optional<std::string> content_type;
    // When set, the body is streamed into this file instead of being held in memory;
    // a failed exchange removes the partial file.
    std::optional<std::filesystem::path> body_to_file;
    // Redirects may lead to https addresses only, so an https request never continues
    // in clear text.
    bool https_redirects_only = false;
};

}  // namespace utils::http
