/*
 * Builds the header fields and body of a response, and refuses header text that would break the
 * message apart. The setters check first and change the fields only afterwards, so a refusal
 * leaves them as they were; with a Field only the value needs checking, since the name comes from
 * Beast's own list. The getters return views into the response, not copies.
 */
#include "sorvik-publish/src/http/response.hpp"

#include "sorvik-publish/src/http/beast_text.hpp"

namespace http {

// One pass over the bytes (find_first_of would scan its set once per byte).
bool is_safe_header_value(std::string_view value) {
    // A line break inside a value would end the header early: "a\r\nX: 1" would be read as two
    // headers.
    for (char c : value)
        if (c == '\r' || c == '\n' || c == '\0') return false;
    return true;
}

bool is_safe_header_name(std::string_view name) {
    if (name.empty()) return false;
    for (char c : name)
        if (c == '\r' || c == '\n' || c == '\0' || c == ':' || c == ' ' || c == '\t') return false;
    return true;
}

Response Response::text(Status status, std::string body) {
    Response r(status);
    r.headers_.set(Field::content_type, "text/plain; charset=utf-8");
    r.body_ = std::move(body);
    return r;
}

std::optional<Response> Response::redirect(std::string_view location) {
    Response r(Status::temporary_redirect);
    if (!r.set_header(Field::location, location)) return std::nullopt;
    return r;
}

bool Response::set_header(Field name, std::string_view value) {
    if (!is_safe_header_value(value)) return false;
    headers_.set(name, to_beast(value));
    return true;
}

bool Response::set_header(std::string_view name, std::string_view value) {
    if (!is_safe_header_value(value) || !is_safe_header_name(name)) return false;
    headers_.set(to_beast(name), to_beast(value));
    return true;
}

bool Response::add_header(std::string_view name, std::string_view value) {
    if (!is_safe_header_value(value) || !is_safe_header_name(name)) return false;
    // insert keeps earlier headers of the same name, which several Set-Cookie lines need; set
    // would replace them.
    headers_.insert(to_beast(name), to_beast(value));
    return true;
}

std::optional<std::string_view> Response::header(Field name) const {
    auto it = headers_.find(name);
    if (it == headers_.end()) return std::nullopt;
    return std::string_view(it->value().data(), it->value().size());
}

std::optional<std::string_view> Response::header(std::string_view name) const {
    auto it = headers_.find(to_beast(name));
    if (it == headers_.end()) return std::nullopt;
    return std::string_view(it->value().data(), it->value().size());
}

std::string_view Response::body_text() const {
    if (auto* s = std::get_if<std::string>(&body_)) return *s;
    return {};
}

}  // namespace http
