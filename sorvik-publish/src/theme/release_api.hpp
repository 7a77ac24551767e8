#pragma once
// The theme release API: where it is, the request for a theme's latest release, and the
// archive address and file name read from its answer.
#include <string>
#include <string_view>

#include "base/src/error.hpp"

namespace theme {

inline constexpr const char* kThemeApiVariable = "SORVIK_THEME_API";
inline constexpr const char* kDefaultThemeApi = "https://api.github.com";

// The API host: the variable's value when set and not empty, else the default.
std::string theme_api_host();

// A name that fits one path segment: not empty, no "/", not "." or "..".
bool theme_name_supported(std::string_view theme);

// host + "/repos/sorvik/theme-" + the percent-encoded name + "/releases/latest".
std::string release_request_address(std::string_view host, std::string_view theme);

// The string at "/assets/0/browser_download_url" of the answer body (the first asset).
utils::Result<std::string> download_address(const std::string& body);

// The archive's file name: the last path segment of the absolute URL `address`, which
// must be a package address.
utils::Result<std::string> archive_file_name(const std::string& address);

// An absolute https URL, or an http URL to a loopback host (a local test server).
bool package_address_allowed(const std::string& address);

// True for an address whose scheme is https, in any case.
bool is_https(std::string_view address);

}  // namespace theme
