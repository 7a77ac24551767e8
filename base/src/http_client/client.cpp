/*
 * Sends HTTP requests through libcurl and turns each outcome into a Response or an HttpError.
 * create makes the easy handle that a Client keeps, and every send resets it, checks the request,
 * sets the options and blocks until the transfer ends. Meanwhile libcurl calls on_header and
 * on_body with the Handle, which begin must have prepared. The callbacks can only abort a
 * transfer, so they leave the reason in flags that send reads afterwards. As this state is shared,
 * a Client can run only one send at a time.
 */
#include "base/src/http_client/client.hpp"

#include "base/src/http_client/charset.hpp"

#include <curl/curl.h>

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <string_view>
#include <system_error>

namespace utils::http {

namespace {

// libcurl's global setup is needed once per process, however many clients are created and on
// whichever threads.
std::once_flag g_curl_init;

bool is_header_safe(std::string_view text) {
    // The explicit length 3 makes the NUL part of the set. A line break in a value would start a
    // new header line, and a NUL would cut the text short where it is passed as a C string.
    return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

std::string_view trim(std::string_view s) {
    constexpr std::string_view blanks = " \t\r\n";
    while (!s.empty() && blanks.find(s.front()) != std::string_view::npos) s.remove_prefix(1);
    while (!s.empty() && blanks.find(s.back()) != std::string_view::npos) s.remove_suffix(1);
    return s;
}

struct SlistFree {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using Slist = std::unique_ptr<curl_slist, SlistFree>;

bool append(Slist& list, const std::string& line) {
    // On failure curl_slist_append returns null and leaves the old list intact, so list still owns
    // it.
    curl_slist* grown = curl_slist_append(list.get(), line.c_str());
    if (!grown) return false;
    (void)list.release();
    // The old list is part of the grown one. Without the release above, reset would free the nodes
    // it is about to own.
    list.reset(grown);
    return true;
}

HttpError invalid(std::string message) { return HttpError{HttpErrorKind::InvalidRequest, std::move(message), false}; }

// Used while another error is being reported, so a failed removal neither throws nor replaces that
// error.
void remove_quietly(const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::remove(path, ec);
}

// An abort by on_body arrives as a write error and falls under Transfer here; send then refines it
// from the flags.
HttpErrorKind kind_of(CURLcode code) {
    switch (code) {
        case CURLE_URL_MALFORMAT: return HttpErrorKind::InvalidRequest;
        case CURLE_UNSUPPORTED_PROTOCOL: return HttpErrorKind::Protocol;
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_CONNECT: return HttpErrorKind::Connect;
        case CURLE_OPERATION_TIMEDOUT: return HttpErrorKind::Timeout;
        case CURLE_TOO_MANY_REDIRECTS: return HttpErrorKind::Redirects;
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_CERTPROBLEM: return HttpErrorKind::Tls;
        case CURLE_FILESIZE_EXCEEDED: return HttpErrorKind::BodyTooLarge;
        default: return HttpErrorKind::Transfer;
    }
}

}  // namespace

// The easy handle and the state of the transfer that is running on it.
struct Client::Handle {
    CURL* easy = nullptr;
    char errbuf[CURL_ERROR_SIZE] = {};

    Response* response = nullptr;
    std::FILE* file = nullptr;
    // Largest accepted body in bytes; 0 means no limit.
    std::uint64_t cap = 0;
    bool follows = false;
    bool too_large = false;
    bool write_failed = false;
    // Set once a response has begun that is neither interim nor a redirect to be followed.
    bool final_headers = false;
    // Status of the header block being read, 0 when its status line could not be parsed.
    long block_status = 0;
    bool block_has_location = false;

    ~Handle() {
        if (easy) curl_easy_cleanup(easy);
    }

    // The Handle outlives each request, so every flag is cleared here. The pointers are borrowed
    // and have to stay valid during the transfer.
    void begin(Response* out, std::FILE* to_file, std::uint64_t body_cap, bool follow) {
        response = out;
        file = to_file;
        cap = body_cap;
        follows = follow;
        too_large = write_failed = final_headers = block_has_location = false;
        block_status = 0;
        errbuf[0] = '\0';
    }

    // One header line of any response of the exchange; each status line starts a new
    // block, so only the last response's headers remain.
    static size_t on_header(char* data, size_t size, size_t count, void* self) {
        auto* h = static_cast<Handle*>(self);
        const size_t n = size * count;
        std::string_view line(data, n);
        if (line.starts_with("HTTP/")) {
            h->response->headers.clear();
            h->block_has_location = false;
            h->block_status = 0;
            size_t sp = line.find(' ');
            if (sp != std::string_view::npos) {
                long status = 0;
                // Builds the number digit by digit: "204" gives 2, 20, 204. Any other character
                // turns it into -1, which sticks, and the status stays 0.
                for (char c : line.substr(sp + 1, 3)) status = c >= '0' && c <= '9' && status >= 0 ? status * 10 + (c - '0') : -1;
                if (status > 0) h->block_status = status;
            }
            return n;
        }
        std::string_view trimmed = trim(line);
        // trim also removes the line break, so the blank line that ends a block is empty here.
        if (trimmed.empty()) {
            // The end of a header block: final unless interim or a redirect that is followed.
            const bool interim = h->block_status >= 100 && h->block_status < 200;
            // A 3xx without Location, or with following turned off, is itself the final response.
            const bool redirect =
                h->follows && h->block_status >= 300 && h->block_status < 400 && h->block_has_location;
            if (!interim && !redirect) h->final_headers = true;
            return n;
        }
        size_t colon = trimmed.find(':');
        // Lines without a colon are ignored but still counted as handled, since any other return
        // value makes libcurl abort.
        if (colon == std::string_view::npos) return n;
        std::string_view name = trim(trimmed.substr(0, colon));
        std::string_view value = trim(trimmed.substr(colon + 1));
        if (ascii_iequals(name, "location")) h->block_has_location = true;
        // Repeated headers stay separate entries, in the order received.
        h->response->headers.emplace_back(std::string(name), std::string(value));
        return n;
    }

    static size_t on_body(char* data, size_t size, size_t count, void* self) {
        auto* h = static_cast<Handle*>(self);
        const size_t n = size * count;
        h->final_headers = true;
        // Checked before storing, so the stored size never passes the cap: with a cap of 10 and 8
        // bytes stored, a chunk of 3 is refused whole. Returning 0 makes libcurl stop the
        // transfer.
        if (h->cap && h->response->body_size + n > h->cap) {
            h->too_large = true;
            return 0;
        }
        if (h->file) {
            if (std::fwrite(data, 1, n, h->file) != n) {
                h->write_failed = true;
                return 0;
            }
        } else {
            h->response->body.append(data, n);
        }
        // Counts bytes written to a file as well, where body itself stays empty.
        h->response->body_size += n;
        return n;
    }
};

Client::Client(ClientOptions options, std::unique_ptr<Handle> handle)
    : options_(std::move(options)), handle_(std::move(handle)) {}
// Defined after Handle because unique_ptr needs the complete type to delete it. A moved-from
// client has no handle, so send must not be called on it.
Client::Client(Client&&) noexcept = default;
Client& Client::operator=(Client&&) noexcept = default;
Client::~Client() = default;

HttpResult<Client> Client::create(ClientOptions options) {
    std::call_once(g_curl_init, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    if (options.user_agent && !is_header_safe(*options.user_agent))
        return std::unexpected(invalid("invalid user agent: holds a line break or NUL"));
    auto handle = std::make_unique<Handle>();
    handle->easy = curl_easy_init();
    if (!handle->easy) return std::unexpected(invalid("cannot create an HTTP client handle"));
    return Client(std::move(options), std::move(handle));
}

HttpResult<Response> Client::send(const Request& request) {
    CURL* easy = handle_->easy;
    // Reset drops every option of the previous request but keeps its open connection.
    curl_easy_reset(easy);

    if (request.url.find('\0') != std::string::npos) return std::unexpected(invalid("invalid URL: holds NUL"));
    Slist headers;
    for (const auto& [name, value] : request.headers) {
        // A colon in the name would move the split between name and value. An unsafe name is shown
        // as "?" to keep its line break out of the message.
        if (name.empty() || name.find(':') != std::string::npos || !is_header_safe(name) || !is_header_safe(value))
            return std::unexpected(invalid("invalid header: " + (is_header_safe(name) ? name : std::string("?"))));
        if (!append(headers, name + ": " + value)) return std::unexpected(invalid("out of memory"));
    }
    if (request.bearer_token) {
        if (!is_header_safe(*request.bearer_token))
            return std::unexpected(invalid("invalid bearer token: holds a line break or NUL"));
        if (!append(headers, "Authorization: Bearer " + *request.bearer_token))
            return std::unexpected(invalid("out of memory"));
    }
    if (request.method == Method::Post) {
        if (request.content_type && !is_header_safe(*request.content_type))
            return std::unexpected(invalid("invalid content type: holds a line break or NUL"));
        // libcurl would add a form content type ("Content-Type:" with nothing after it
        // removes it) and wait for "100 Continue" before sending a large body.
        const std::string type_line = request.content_type ? "Content-Type: " + *request.content_type : "Content-Type:";
        if (!append(headers, type_line) || !append(headers, "Expect:")) return std::unexpected(invalid("out of memory"));
    }

    std::FILE* file = nullptr;
    // Opened only after the checks above, so a rejected request does not touch the file. "wb"
    // empties an existing file, and a failed transfer removes it.
    if (request.body_to_file) {
        file = std::fopen(request.body_to_file->c_str(), "wb");
        if (!file)
            return std::unexpected(HttpError{HttpErrorKind::File,
                                             "cannot create " + request.body_to_file->string() + ": " +
                                                 std::error_code(errno, std::generic_category()).message(),
                                             false});
    }

    Response response;
    // With no redirects allowed, a 3xx answer is returned as an ordinary response and not as an
    // error.
    const bool follow = options_.max_redirects > 0;
    handle_->begin(&response, file, options_.max_body_bytes, follow);

    curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // This limits redirect targets only; the first URL may still use plain http.
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, request.https_redirects_only ? "https" : "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, follow ? 1L : 0L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, options_.max_redirects);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, long(options_.connect_timeout.count()));
    // Covers the whole exchange, connecting and redirects included. libcurl takes 0 as no limit.
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, long(options_.total_timeout.count()));
    // Keeps libcurl from using signals for timeouts, which is needed in programs with several
    // threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, handle_->errbuf);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Handle::on_header);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, handle_.get());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Handle::on_body);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, handle_.get());
    // Lets libcurl refuse a body by its declared length before reading it. The cap in on_body
    // covers bodies whose length is not declared.
    if (options_.max_body_bytes)
        curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(options_.max_body_bytes));
    if (options_.user_agent) curl_easy_setopt(easy, CURLOPT_USERAGENT, options_.user_agent->c_str());
    if (request.method == Method::Post) {
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        const std::string* body = request.body ? &*request.body : nullptr;
        // libcurl does not copy this data, so request must stay unchanged until the transfer ends.
        // The explicit size below allows NUL bytes, and "" with size 0 sends an empty body.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body ? body->data() : "");
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body ? body->size() : 0));
    }
    if (headers) curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers.get());

    const CURLcode code = curl_easy_perform(easy);
    // Nothing of this request may stay pointing at memory that is freed after it.
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, nullptr);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, nullptr);

    // Runs after failed transfers too, so the file is always closed. Buffered data is written out
    // here, which is why a full disk may show up only now.
    const bool closed = !file || std::fclose(file) == 0;
    // A failed close matters only after a good transfer; otherwise the transfer's own error is
    // reported.
    if (code == CURLE_OK && !closed) {
        const std::error_code reason(errno, std::generic_category());
        remove_quietly(*request.body_to_file);
        return std::unexpected(HttpError{HttpErrorKind::FileFlush,
                                         "cannot flush " + request.body_to_file->string() + ": " + reason.message(), true});
    }
    if (code != CURLE_OK) {
        if (request.body_to_file) remove_quietly(*request.body_to_file);
        HttpError error;
        error.kind = kind_of(code);
        // Running out of redirects does not count as a started response, as no final one was
        // reached.
        error.response_started = handle_->final_headers && error.kind != HttpErrorKind::Redirects;
        // errbuf has the more detailed text, but libcurl does not fill it for every error.
        error.message = handle_->errbuf[0] ? std::string(handle_->errbuf) : std::string(curl_easy_strerror(code));
        // These reasons override the general code. The limit can be hit in two ways: on_body stops
        // at the cap, or libcurl rejects the declared length.
        if (handle_->too_large || code == CURLE_FILESIZE_EXCEEDED) {
            error.kind = HttpErrorKind::BodyTooLarge;
            error.message = "response body exceeds the limit of " + std::to_string(options_.max_body_bytes) + " bytes";
            error.response_started = true;
        } else if (handle_->write_failed) {
            error.kind = HttpErrorKind::File;
            // write_failed is set only while a file is open, so body_to_file has a value here.
            error.message = "cannot write " + request.body_to_file->string();
        }
        return std::unexpected(std::move(error));
    }

    // After redirects, the status and the URL are those of the last response.
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &response.status);
    char* effective = nullptr;
    if (curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective)
        response.final_url = effective;
    curl_off_t total_us = 0;
    if (curl_easy_getinfo(easy, CURLINFO_TOTAL_TIME_T, &total_us) == CURLE_OK)
        response.elapsed = std::chrono::microseconds(total_us);
    return response;
}

// The client lives for this one call, so its connection is not reused. Keep a Client to send
// several requests to one host.
HttpResult<Response> fetch(const Request& request, ClientOptions options) {
    auto client = Client::create(std::move(options));
    if (!client) return std::unexpected(std::move(client.error()));
    return client->send(request);
}

}  // namespace utils::http
