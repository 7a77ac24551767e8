#include "sorvik-publish/src/http/wire_answer.hpp"

#include <boost/beast/http/status.hpp>

#include <charconv>

#include "sorvik-publish/src/http/beast_text.hpp"

namespace http {

namespace {

// Fields whose final form Beast's keep-alive and payload rules decide.
bool left_to_beast(Field name) {
    return name == Field::connection || name == Field::content_length || name == Field::transfer_encoding;
}

}  // namespace

bool WireAnswer::take(Response& res, bool head_only, bool keep_alive, unsigned version) {
    auto* text = std::get_if<std::string>(&res.body());
    if (!text) return false;
    const auto& fields = res.headers();
    for (const auto& f : fields)
        if (left_to_beast(f.name())) return false;

    // "HTTP/x.y ddd reason\r\n", the digits worked out as Beast does.
    const unsigned code = unsigned(res.status());
    const char line[] = {'H', 'T', 'T', 'P', '/', char('0' + version / 10), '.', char('0' + version % 10), ' ',
                         char('0' + code / 100), char('0' + (code / 10) % 10), char('0' + code % 10), ' '};
    head_.assign(line, sizeof line);
    head_ += to_std(boost::beast::http::obsolete_reason(res.status()));
    head_ += "\r\n";
    for (const auto& f : fields) {
        head_ += to_std(f.name_string());
        head_ += ": ";
        head_ += to_std(f.value());
        head_ += "\r\n";
    }
    // Without a Connection field of the handler's, Beast adds one only where the
    // version's default differs from what the connection does.
    if (version < 11 && keep_alive) head_ += "Connection: keep-alive\r\n";
    if (version >= 11 && !keep_alive) head_ += "Connection: close\r\n";
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, text->size()).ptr;
    head_ += "Content-Length: ";
    head_.append(digits, end);
    head_ += "\r\n\r\n";

    if (head_only)
        body_.clear();
    else
        body_ = std::move(*text);
    sent_ = 0;
    // The answer has its length, so the connection goes on exactly when it is kept alive.
    close_after_ = !keep_alive;
    return true;
}

std::array<boost::asio::const_buffer, 2> WireAnswer::pending() const {
    if (sent_ < head_.size())
        return {boost::asio::const_buffer(head_.data() + sent_, head_.size() - sent_),
                boost::asio::const_buffer(body_.data(), body_.size())};
    const std::size_t at = sent_ - head_.size();
    return {boost::asio::const_buffer(body_.data() + at, body_.size() - at), boost::asio::const_buffer()};
}

void WireAnswer::release() {
    head_.clear();
    body_ = std::string();
    sent_ = 0;
}

}  // namespace http
