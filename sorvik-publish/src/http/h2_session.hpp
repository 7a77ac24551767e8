#pragma once
// The server side of one HTTP/2 connection over nghttp2, without sockets: bytes from the
// client go in, complete requests come out through a callback, answers go in by stream,
// and the bytes to send come out. The connection code moves the bytes and runs the
// requests; everything about frames, HPACK, flow control and the bounds of h2_limits.hpp
// happens here.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "base/src/error.hpp"
#include "sorvik-publish/src/http/h2_limits.hpp"
#include "sorvik-publish/src/http/h2_message.hpp"

struct nghttp2_session;

namespace http::h2 {

class Session {
public:
    // Called for every request whose stream has ended from the client's side.
    using OnRequest = std::function<void(std::int32_t stream, Message msg)>;

    // A session for a connection that began with the client preface.
    static utils::Result<std::unique_ptr<Session>> create(OnRequest on_request);
    // A session taking over an HTTP/1.1 connection after "101 Switching Protocols":
    // `settings` is the decoded HTTP2-Settings payload; the upgraded request is stream 1
    // and is answered through respond(1, ...) (no DATA when it was a HEAD request).
    static utils::Result<std::unique_ptr<Session>> upgrade(OnRequest on_request, std::string_view settings,
                                                           bool head_request);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Feeds bytes read from the client. False when the connection must end (a protocol
    // error the library could not answer, or a flood); take_output then still yields
    // the GOAWAY to send before closing.
    bool receive(std::span<const char> bytes);
    // Appends bytes to send, up to about `limit` (the library's frames are kept whole).
    // False when the session failed and the connection must end.
    bool take_output(std::string& out, std::size_t limit = kWriteChunk);
    // Answers a stream; an answer for a stream that is gone (reset by the client) is
    // dropped. A HEAD request's answer keeps its headers and Content-Length, no DATA.
    void respond(std::int32_t stream, Response res);

    // Sends GOAWAY (no error): no new streams; the connection ends once it is written.
    void end();
    // False once both sides are done (GOAWAY exchanged, or the session failed).
    bool alive() const;
    // Streams whose request is being answered.
    std::size_t busy_streams() const { return busy_; }

    struct Stream;  // one request/answer exchange; defined in the implementation

private:
    explicit Session(OnRequest on_request);
    utils::Result<void> start(const std::string* upgrade_settings, bool head_request);
    void submit(std::int32_t id, Stream& st, Response res);
    friend struct Callbacks;

    nghttp2_session* session_ = nullptr;
    OnRequest on_request_;
    std::map<std::int32_t, std::unique_ptr<Stream>> streams_;
    std::size_t busy_ = 0;
    bool failed_ = false;
    FrameBudget control_;
    FrameBudget priority_;
    FrameBudget empty_;
};

}  // namespace http::h2
