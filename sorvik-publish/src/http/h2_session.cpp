/*
 * Runs the server side of one HTTP/2 connection on nghttp2, without touching a socket. receive()
 * feeds bytes to the library, whose callbacks collect each stream's request, count frames against
 * budgets and pass a finished request to on_request_. The answer comes back through respond(),
 * which queues it; take_output() then draws the frames, reading bodies piece by piece. Nothing is
 * sent until the caller takes output, so it must do so after each of these steps. There is no
 * locking: calls on one session must not overlap.
 */
#include "sorvik-publish/src/http/h2_session.hpp"

#include <nghttp2/nghttp2.h>

#include <cstring>
#include <variant>

namespace http::h2 {

// Owned by streams_, while the library holds a raw pointer to it as stream user data and as the
// body source. Its address must therefore stay the same until on_stream_close().
struct Session::Stream {
    RequestHead head;
    // The request body gathered so far; moved into the message when the stream ends.
    std::string body;
    bool head_request = false;
    bool answered = false;  // handed to the router, or answered here
    // The answer's body while it is sent.
    std::variant<std::string, FileBody> out;
    // How much of the answer's body the library has already been given.
    std::uint64_t offset = 0;
};

namespace {

// One option set shared by every session: the library's own flood checks at explicit
// values, and its HTTP message checks left on.
struct Options {
    nghttp2_option* opt = nullptr;
    Options() {
        nghttp2_option_new(&opt);
        nghttp2_option_set_stream_reset_rate_limit(opt, kResetBurst, kResetRate);
        nghttp2_option_set_max_continuations(opt, kMaxContinuations);
        nghttp2_option_set_max_settings(opt, kMaxSettingsEntries);
        nghttp2_option_set_max_outbound_ack(opt, kMaxQueuedAcks);
        // Closed streams are not retained for the priority tree, so finished requests do not hold
        // memory.
        nghttp2_option_set_no_closed_streams(opt, 1);
    }
    ~Options() { nghttp2_option_del(opt); }
};

const nghttp2_option* options() {
    // Built on first use, which the language makes thread-safe, and only read afterwards, so
    // sessions on different threads can share it.
    static const Options o;
    return o.opt;
}

std::string_view text(const std::uint8_t* p, std::size_t n) { return {reinterpret_cast<const char*>(p), n}; }

}  // namespace

// The library's callbacks; user_data is the Session.
struct Callbacks {
    static Session& self(void* user) { return *static_cast<Session*>(user); }

    // Ends the connection for a client that floods or sends what no client should.
    static int calm_down(nghttp2_session* s, Session& me) {
        // The flag makes receive() report failure, while the call below queues a GOAWAY.
        // take_output() does not test the flag, so that GOAWAY can still be sent.
        me.failed_ = true;
        nghttp2_session_terminate_session(s, NGHTTP2_ENHANCE_YOUR_CALM);
        return NGHTTP2_ERR_CALLBACK_FAILURE;
    }

    // A frame that carries nothing and ends nothing: only a flood sends many.
    static bool is_empty(const nghttp2_frame_hd& hd) { return hd.length == 0 && !(hd.flags & NGHTTP2_FLAG_END_STREAM); }

    // Counts every frame but DATA against its budget before the library acts on it;
    // DATA frames are counted when received (the library reports no earlier).
    static int on_begin_frame(nghttp2_session* s, const nghttp2_frame_hd* hd, void* user) {
        Session& me = self(user);
        const auto now = Clock::now();
        bool ok = true;
        switch (hd->type) {
            case NGHTTP2_SETTINGS:
            case NGHTTP2_PING:
                ok = me.control_.take(now);
                break;
            case NGHTTP2_PRIORITY:
                ok = me.priority_.take(now);
                break;
            case NGHTTP2_HEADERS:
            case NGHTTP2_CONTINUATION:
                // A frame that carries something passes without taking a token.
                ok = !is_empty(*hd) || me.empty_.take(now);
                break;
            default:
                break;
        }
        return ok ? 0 : calm_down(s, me);
    }

    static int on_begin_headers(nghttp2_session* s, const nghttp2_frame* frame, void* user) {
        // Trailers arrive as HEADERS of another category and belong to a stream that already has
        // its entry.
        if (frame->hd.type != NGHTTP2_HEADERS || frame->headers.cat != NGHTTP2_HCAT_REQUEST) return 0;
        Session& me = self(user);
        auto stream = std::make_unique<Session::Stream>();
        // The raw pointer is taken before the next line moves the ownership into the map.
        nghttp2_session_set_stream_user_data(s, frame->hd.stream_id, stream.get());
        me.streams_[frame->hd.stream_id] = std::move(stream);
        return 0;
    }

    static int on_header(nghttp2_session* s, const nghttp2_frame* frame, const std::uint8_t* name, std::size_t namelen,
                         const std::uint8_t* value, std::size_t valuelen, std::uint8_t, void* user) {
        Session& me = self(user);
        auto* st = static_cast<Session::Stream*>(nghttp2_session_get_stream_user_data(s, frame->hd.stream_id));
        if (!st) return 0;
        const bool request = frame->hd.type == NGHTTP2_HEADERS && frame->headers.cat == NGHTTP2_HCAT_REQUEST;
        // Trailer fields are not passed on, but still count, so they cannot be used to get round
        // the header bound.
        const bool ok = request ? st->head.add(text(name, namelen), text(value, valuelen))
                                : st->head.count(text(name, namelen), text(value, valuelen));
        return ok ? 0 : calm_down(s, me);
    }

    static int on_data_chunk(nghttp2_session* s, std::uint8_t, std::int32_t id, const std::uint8_t* data,
                             std::size_t len, void* user) {
        Session& me = self(user);
        auto* st = static_cast<Session::Stream*>(nghttp2_session_get_stream_user_data(s, id));
        // Once a stream is answered, for example with the 400 below, the rest of its body is
        // thrown away.
        if (!st || st->answered) return 0;
        // Tested before appending, so the stored body never passes the bound: 1,040,000 bytes held
        // plus a chunk of 16,384 is 1,056,384, over 1,048,576.
        if (st->body.size() + len > kMaxRequestBody) {
            // Too large a body: answered 400 as HTTP/1.1 does; the library then resets
            // the client's half of the stream.
            st->answered = true;
            // Goes to submit() and not respond(), because busy_ was never raised for this stream.
            me.submit(id, *st, Response::text(Status::bad_request, "Bad Request"));
            return 0;
        }
        st->body.append(reinterpret_cast<const char*>(data), len);
        return 0;
    }

    // The library reports HEADERS here once the whole header block is decoded, CONTINUATION frames
    // included, so the request's fields are complete.
    static int on_frame_recv(nghttp2_session* s, const nghttp2_frame* frame, void* user) {
        Session& me = self(user);
        if (frame->hd.type == NGHTTP2_DATA && is_empty(frame->hd) && !me.empty_.take(Clock::now()))
            return calm_down(s, me);
        if (frame->hd.type != NGHTTP2_HEADERS && frame->hd.type != NGHTTP2_DATA) return 0;
        // A request ends with its HEADERS if it has no body, otherwise with its last DATA frame or
        // its trailers.
        if (!(frame->hd.flags & NGHTTP2_FLAG_END_STREAM)) return 0;
        const std::int32_t id = frame->hd.stream_id;
        auto* st = static_cast<Session::Stream*>(nghttp2_session_get_stream_user_data(s, id));
        // Keeps a stream that already got a 400 from reaching the router when its end arrives.
        if (!st || st->answered) return 0;
        st->answered = true;
        st->head_request = st->head.is_head();
        // Raised for each request handed over and lowered in respond(), so the connection is not
        // seen as idle while a handler works.
        ++me.busy_;
        // Called from inside nghttp2's receive function, so the callback should hand the work on
        // and not call back into this session.
        me.on_request_(id, st->head.to_message(std::move(st->body)));
        return 0;
    }

    // busy_ stays as it is: a handler still at work will call respond(), which lowers it.
    static int on_stream_close(nghttp2_session*, std::int32_t id, std::uint32_t, void* user) {
        Session& me = self(user);
        auto it = me.streams_.find(id);
        // A stream closed while its answer is being made: respond() drops that answer.
        if (it != me.streams_.end()) me.streams_.erase(it);
        return 0;
    }

    // Called while output is taken, with as much room as the frame and the flow-control windows
    // allow.
    static ssize_t read_body(nghttp2_session*, std::int32_t, std::uint8_t* buf, std::size_t len,
                             std::uint32_t* flags, nghttp2_data_source* source, void*) {
        auto* st = static_cast<Session::Stream*>(source->ptr);
        if (auto* s = std::get_if<std::string>(&st->out)) {
            std::size_t n = std::min<std::size_t>(len, s->size() - st->offset);
            std::memcpy(buf, s->data() + st->offset, n);
            st->offset += n;
            // The end is flagged together with the last bytes, so no empty DATA frame has to
            // follow. With 16,384 bytes of room each time, a body of 40,000 goes as 16,384, 16,384
            // and 7,232 with the flag.
            if (st->offset == s->size()) *flags |= NGHTTP2_DATA_FLAG_EOF;
            return ssize_t(n);
        }
        auto& file = std::get<FileBody>(st->out);
        const std::uint64_t left = file.size() - st->offset;
        boost::system::error_code ec;
        // Reads no more than the announced length, so a file that grows meanwhile does not exceed
        // its content-length.
        std::size_t n = left == 0 ? 0 : file.file().read(buf, std::min<std::uint64_t>(len, left), ec);
        // A file that fails or shrinks while it is sent: the stream is reset, as the
        // HTTP/1.1 path ends such a connection.
        if (ec || (n == 0 && left != 0)) return NGHTTP2_ERR_TEMPORAL_CALLBACK_FAILURE;
        st->offset += n;
        if (st->offset == file.size()) *flags |= NGHTTP2_DATA_FLAG_EOF;
        return ssize_t(n);
    }
};

Session::Session(OnRequest on_request)
    : on_request_(std::move(on_request)),
      control_(kControlBurst, kControlRate, Clock::now()),
      priority_(kPriorityBurst, kPriorityRate, Clock::now()),
      empty_(kEmptyBurst, kEmptyRate, Clock::now()) {}

// Runs before the members are destroyed, so the stream pointers the library holds are still valid
// here.
Session::~Session() { nghttp2_session_del(session_); }

// Must succeed before any other method is used. A null upgrade_settings means the client began
// with the HTTP/2 preface.
utils::Result<void> Session::start(const std::string* upgrade_settings, bool head_request) {
    nghttp2_session_callbacks* cbs = nullptr;
    if (nghttp2_session_callbacks_new(&cbs) != 0) return utils::fail("out of memory");
    nghttp2_session_callbacks_set_on_begin_frame_callback(cbs, &Callbacks::on_begin_frame);
    nghttp2_session_callbacks_set_on_begin_headers_callback(cbs, &Callbacks::on_begin_headers);
    nghttp2_session_callbacks_set_on_header_callback(cbs, &Callbacks::on_header);
    nghttp2_session_callbacks_set_on_data_chunk_recv_callback(cbs, &Callbacks::on_data_chunk);
    nghttp2_session_callbacks_set_on_frame_recv_callback(cbs, &Callbacks::on_frame_recv);
    nghttp2_session_callbacks_set_on_stream_close_callback(cbs, &Callbacks::on_stream_close);
    int rv = nghttp2_session_server_new2(&session_, cbs, this, options());
    // The library has copied the callbacks, so they are freed here, before the check, on success
    // and failure alike.
    nghttp2_session_callbacks_del(cbs);
    if (rv != 0) return utils::fail(nghttp2_strerror(rv));

    const nghttp2_settings_entry settings[] = {
        {NGHTTP2_SETTINGS_MAX_CONCURRENT_STREAMS, kMaxConcurrentStreams},
        {NGHTTP2_SETTINGS_MAX_HEADER_LIST_SIZE, std::uint32_t(kMaxHeaderList)},
        {NGHTTP2_SETTINGS_INITIAL_WINDOW_SIZE, std::uint32_t(kInitialWindow)},
    };
    // Only queued: it leaves with the first take_output(), as the SETTINGS frame a server has to
    // send first.
    rv = nghttp2_submit_settings(session_, NGHTTP2_FLAG_NONE, settings, std::size(settings));
    if (rv != 0) return utils::fail(nghttp2_strerror(rv));

    if (upgrade_settings) {
        // Applies the client's settings and opens stream 1 with the client's half already closed.
        // No header callback runs for it, so its entry is made by hand below.
        rv = nghttp2_session_upgrade2(session_, reinterpret_cast<const std::uint8_t*>(upgrade_settings->data()),
                                      upgrade_settings->size(), head_request ? 1 : 0, nullptr);
        if (rv != 0) return utils::fail(nghttp2_strerror(rv));
        auto stream = std::make_unique<Stream>();
        // The caller passes this request to the router itself, so on_frame_recv() must not do it
        // again.
        stream->answered = true;
        stream->head_request = head_request;
        nghttp2_session_set_stream_user_data(session_, 1, stream.get());
        streams_[1] = std::move(stream);
        // Matches the respond() call the caller will make for stream 1.
        ++busy_;
    }
    return {};
}

utils::Result<std::unique_ptr<Session>> Session::create(OnRequest on_request) {
    std::unique_ptr<Session> s(new Session(std::move(on_request)));
    if (auto r = s->start(nullptr, false); !r) return utils::fail(std::move(r.error()));
    return s;
}

utils::Result<std::unique_ptr<Session>> Session::upgrade(OnRequest on_request, std::string_view settings,
                                                         bool head_request) {
    std::unique_ptr<Session> s(new Session(std::move(on_request)));
    const std::string payload(settings);
    if (auto r = s->start(&payload, head_request); !r) return utils::fail(std::move(r.error()));
    return s;
}

bool Session::receive(std::span<const char> bytes) {
    if (failed_) return false;
    auto rv = nghttp2_session_mem_recv(session_, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    // The flag is tested as well because a callback may have set it during the call.
    if (rv < 0 || failed_) {
        failed_ = true;
        return false;
    }
    return true;
}

// Appends to what out already holds. The limit is tested before each piece, so the last one may
// pass it: with a limit of 65,536, 65,000 bytes held and a full frame of 16,393 make 81,393.
bool Session::take_output(std::string& out, std::size_t limit) {
    while (out.size() < limit) {
        const std::uint8_t* data = nullptr;
        auto n = nghttp2_session_mem_send(session_, &data);
        if (n < 0) {
            failed_ = true;
            return false;
        }
        // Nothing is queued, or what is queued waits for the client to open its flow-control
        // window.
        if (n == 0) break;
        // The library's buffer is valid only until the next call, so the bytes are copied.
        out.append(reinterpret_cast<const char*>(data), std::size_t(n));
    }
    return true;
}

void Session::respond(std::int32_t id, Response res) {
    // Lowered before the lookup, since the handler is done whether or not its stream still exists.
    if (busy_ > 0) --busy_;
    auto it = streams_.find(id);
    if (it != streams_.end()) submit(id, *it->second, std::move(res));
}

// Queues the head and leaves the body in st.out, where read_body() finds it later.
void Session::submit(std::int32_t id, Stream& st, Response res) {
    const unsigned status = unsigned(res.status());
    std::optional<std::uint64_t> length;
    bool has_data = false;
    if (!status_has_no_body(status)) {
        if (auto* t = std::get_if<std::string>(&res.body())) {
            length = t->size();
            st.out = std::move(*t);
        } else {
            auto& file = std::get<FileBody>(res.body());
            // The size has to be read before the file is moved away.
            length = file.size();
            st.out = std::move(file);
        }
        // An answer to HEAD keeps its content-length but sends no body. Without a provider the
        // HEADERS frame itself ends the stream, which also covers an empty body.
        has_data = !st.head_request && *length > 0;
    }

    // nva points into these strings, so they must live until the submit call, which copies names
    // and values.
    const Fields fields = response_fields(res, length);
    std::vector<nghttp2_nv> nva;
    nva.reserve(fields.size());
    for (const auto& [name, value] : fields)
        nva.push_back({reinterpret_cast<std::uint8_t*>(const_cast<char*>(name.data())),
                       reinterpret_cast<std::uint8_t*>(const_cast<char*>(value.data())), name.size(), value.size(),
                       NGHTTP2_NV_FLAG_NONE});
    nghttp2_data_provider provider{};
    provider.source.ptr = &st;
    provider.read_callback = &Callbacks::read_body;
    // If the answer cannot be queued, the stream is reset so the client does not wait for it.
    if (nghttp2_submit_response(session_, id, nva.data(), nva.size(), has_data ? &provider : nullptr) != 0)
        nghttp2_submit_rst_stream(session_, NGHTTP2_FLAG_NONE, id, NGHTTP2_INTERNAL_ERROR);
}

// Queues a GOAWAY that ends the whole session, open streams included; the caller still has to take
// the output.
void Session::end() { nghttp2_session_terminate_session(session_, NGHTTP2_NO_ERROR); }

// After a terminating GOAWAY has been sent the library wants neither to read nor to write, which
// is how a finished session shows.
bool Session::alive() const {
    return !failed_ && (nghttp2_session_want_read(session_) || nghttp2_session_want_write(session_));
}

}  // namespace http::h2
