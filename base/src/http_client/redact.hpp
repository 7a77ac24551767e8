#pragma once
// Addresses as they may appear in log lines: without user name, password, query or
// fragment, which can carry credentials.
#include <string>
#include <string_view>

namespace utils::http {

// "https://user:pw@host:8080/p?q=1#f" gives "https://host:8080/p?…"; a text that does not
// parse as a URL gives "<unparsable url>".
std::string redact_url(std::string_view url);

}  // namespace utils::http
