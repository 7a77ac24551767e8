#pragma once
// A text answer of an HTTP/1.x connection as the bytes the connection writes: the head
// (status line, the header fields in order, the Connection and Content-Length fields the
// connection adds, a blank line), then the body, and how much of them is written.
//
// The head is byte for byte the one Beast's serializer writes for the same answer, made
// straight from the answer's fields into a buffer the connection keeps from one answer
// to the next, without building Beast's message and serializer. Answers whose handler
// set Connection, Content-Length or Transfer-Encoding itself are left to Beast, whose
// rules rewrite those fields.
#include <boost/asio/buffer.hpp>

#include <array>
#include <cstddef>
#include <string>

#include "sorvik-publish/src/http/response.hpp"

namespace http {

class WireAnswer {
public:
    // Takes the status, headers and text body of `res` (only the body's size when
    // `head_only`); false, taking nothing, for a file body or a field left to Beast.
    bool take(Response& res, bool head_only, bool keep_alive, unsigned version);

    // The bytes not written yet, head first.
    std::array<boost::asio::const_buffer, 2> pending() const;
    void consume(std::size_t n) { sent_ += n; }
    bool done() const { return sent_ == head_.size() + body_.size(); }
    // The connection ends once this answer is written.
    bool close_after() const { return close_after_; }
    // Frees the body once written; the head's buffer is kept for the next answer.
    void release();

private:
    std::string head_;
    std::string body_;
    std::size_t sent_ = 0;
    bool close_after_ = false;
};

}  // namespace http
