#pragma once
// The blocking HTTP client that every outbound call of the program goes through, on a
// libcurl easy handle: http and https only (redirects included), redirects capped,
// connect and total time-outs, a body cap, TLS verification always on.
//
// One Client keeps its connection open between requests (keep-alive), so a caller that
// makes many requests to one server reuses it. A Client is used by one thread at a time;
// concurrent callers each make their own.
#include <memory>

#include "base/src/http_client/error.hpp"
#include "base/src/http_client/request.hpp"
#include "base/src/http_client/response.hpp"

namespace utils::http {

class Client {
public:
    // Fails with InvalidRequest when libcurl cannot give a handle.
    static HttpResult<Client> create(ClientOptions options = {});

    Client(Client&&) noexcept;
    Client& operator=(Client&&) noexcept;
    ~Client();

    // Makes one request. The response status is not judged: a 404 is a response.
    HttpResult<Response> send(const Request& request);

    const ClientOptions& options() const { return options_; }

private:
    struct Handle;
    Client(ClientOptions options, std::unique_ptr<Handle> handle);

    ClientOptions options_;
    std::unique_ptr<Handle> handle_;
};

// A request on a client of its own, closed afterwards.
HttpResult<Response> fetch(const Request& request, ClientOptions options = {});

}  // namespace utils::http
