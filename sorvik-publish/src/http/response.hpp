#pragma once
// One HTTP response as handlers build it: status, header fields and a body that is either
// text held in memory or an open file streamed from disk (no copy into memory).
#include <boost/beast/core/file_posix.hpp>
#include <boost/beast/http/basic_file_body.hpp>
#include <boost/beast/http/fields.hpp>
#include <boost/beast/http/status.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace http {

class Later;

using Status = boost::beast::http::status;
using Field = boost::beast::http::field;

// An open file that may already know its size: the static-file service has just asked
// the kernel for it, so handing the body over costs no second fstat.
class SizedFile : public boost::beast::file_posix {
public:
    SizedFile() = default;
    SizedFile(boost::beast::file_posix file, std::uint64_t size)
        : boost::beast::file_posix(std::move(file)), known_size_(size) {}

    std::uint64_t size(boost::system::error_code& ec) const {
        if (!known_size_) return boost::beast::file_posix::size(ec);
        ec = {};
        return *known_size_;
    }

private:
    std::optional<std::uint64_t> known_size_;
};

using FileBodyType = boost::beast::http::basic_file_body<SizedFile>;
using FileBody = FileBodyType::value_type;

// True when the text can stand in a header value: no CR, LF or NUL.
bool is_safe_header_value(std::string_view value);
// True for a non-empty header name without CR, LF, NUL, ":" or blanks.
bool is_safe_header_name(std::string_view name);

class Response {
public:
    Response() = default;
    explicit Response(Status status) : status_(status) {}

    // Status with a "text/plain; charset=utf-8" body.
    static Response text(Status status, std::string body);
    // A temporary redirect (307) to `location`, empty body; nullopt when the location
    // cannot stand in a header.
    static std::optional<Response> redirect(std::string_view location);

    Status status() const { return status_; }

    // Replaces the header; refuses (returns false, changes nothing) a value with CR/LF/NUL.
    bool set_header(Field name, std::string_view value);
    bool set_header(std::string_view name, std::string_view value);
    // Adds one more header of that name, with the same refusal.
    bool add_header(std::string_view name, std::string_view value);
    // The header's value, or nullopt when absent.
    std::optional<std::string_view> header(Field name) const;
    std::optional<std::string_view> header(std::string_view name) const;
    const boost::beast::http::fields& headers() const { return headers_; }
    // Hands the headers over to the connection that writes the response.
    boost::beast::http::fields release_headers() { return std::move(headers_); }

    void set_body(std::string body) { body_ = std::move(body); }
    void set_file(FileBody file) { body_ = std::move(file); }
    // The text body; empty for a file body.
    std::string_view body_text() const;

    // Used by the connection to write the response.
    std::variant<std::string, FileBody>& body() { return body_; }

    // An answer that `later` finishes on another thread (see later.hpp); it has no status,
    // headers or body of its own.
    static Response deferred(std::shared_ptr<Later> later);
    bool is_deferred() const { return later_ != nullptr; }
    // The connection takes the deferred answer's completion to wait for it.
    std::shared_ptr<Later> take_later() { return std::move(later_); }
    // Changes the answer now, or a deferred one when it is finished: middleware that
    // amends what `next` answered goes through here.
    void amend(const std::function<void(Response&)>& change);

private:
    Status status_ = Status::ok;
    boost::beast::http::fields headers_;
    std::variant<std::string, FileBody> body_;
    std::shared_ptr<Later> later_;
};

}  // namespace http
