#pragma once
// The bounds an HTTP/2 connection keeps a client within, and the token bucket that
// tells a flood of cheap frames from ordinary use. A client that breaks a bound loses
// its connection (GOAWAY), never more.
#include <chrono>
#include <cstddef>
#include <cstdint>

namespace http::h2 {

using Clock = std::chrono::steady_clock;

// Streams a client may have open at once (announced in SETTINGS and enforced).
inline constexpr std::uint32_t kMaxConcurrentStreams = 100;
// Decoded request header list per stream, counted as names, values and 32 bytes a
// field; the same bound as an HTTP/1.1 request head. More ends the connection: HPACK
// lets a few bytes on the wire decode to a far larger list.
inline constexpr std::size_t kMaxHeaderList = 64 * 1024;
// Request body per stream, as for HTTP/1.1; more is answered 400.
inline constexpr std::size_t kMaxRequestBody = 1024 * 1024;
// Flow-control window for request bodies per stream: what a client may send before
// the server has taken it in.
inline constexpr std::int32_t kInitialWindow = 64 * 1024;
// Nothing received or sent and no answer being made for this long ends the connection.
inline constexpr auto kIdleTimeout = std::chrono::seconds(60);
// Output gathered from the session for one socket write, at most.
inline constexpr std::size_t kWriteChunk = 64 * 1024;

// CONTINUATION frames after one HEADERS frame, entries of one SETTINGS frame, and
// SETTINGS/PING acknowledgements queued for a client that does not read them.
inline constexpr std::size_t kMaxContinuations = 8;
inline constexpr std::size_t kMaxSettingsEntries = 32;
inline constexpr std::size_t kMaxQueuedAcks = 1000;
// Incoming RST_STREAM frames (rapid reset): a burst and a refill per second.
inline constexpr std::uint64_t kResetBurst = 200;
inline constexpr std::uint64_t kResetRate = 33;
// SETTINGS and PING frames together.
inline constexpr std::uint64_t kControlBurst = 100;
inline constexpr std::uint64_t kControlRate = 10;
// PRIORITY frames; some clients send many. WINDOW_UPDATE frames are not counted: a
// client downloading with a small window sends one per few kilobytes, and they make
// the server do nothing but send.
inline constexpr std::uint64_t kPriorityBurst = 2000;
inline constexpr std::uint64_t kPriorityRate = 500;
// DATA, HEADERS and CONTINUATION frames without payload and without END_STREAM.
inline constexpr std::uint64_t kEmptyBurst = 100;
inline constexpr std::uint64_t kEmptyRate = 10;

// A token bucket: `burst` tokens at first, `rate` more each second up to `burst`.
class FrameBudget {
public:
    FrameBudget(std::uint64_t burst, std::uint64_t rate, Clock::time_point start)
        : burst_(burst), rate_(rate), tokens_(double(burst)), last_(start) {}

    // Takes one token; false when none is left (the client floods).
    bool take(Clock::time_point now);

private:
    std::uint64_t burst_;
    std::uint64_t rate_;
    double tokens_;
    Clock::time_point last_;
};

}  // namespace http::h2
