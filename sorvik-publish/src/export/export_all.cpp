#include "sorvik-publish/src/export/export_all.hpp"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <thread>

#include "base/src/http_client/client.hpp"
#include "base/src/log.hpp"
#include "base/src/runtime.hpp"
#include "sorvik-publish/src/export/download_page.hpp"
#include "sorvik-publish/src/export/fetch_ahead.hpp"
#include "sorvik-publish/src/export/url_queue.hpp"
#include "sorvik-publish/src/preview/serve.hpp"

namespace export_ {

namespace fs = std::filesystem;
namespace http = utils::http;

namespace {

constexpr const char* kTarget = "sorvik_publish::export";
constexpr auto kReadyLimit = std::chrono::seconds(30);

bool can_bind(unsigned short port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return false;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}

// What the crawl learns of its inner server: only that it bound its address, or that
// binding failed because another process took the port first.
struct InnerState {
    std::atomic<bool> bound{false};
    std::atomic<bool> port_taken{false};
};

// The inner server on a thread and runtime of its own, never joined.
void start_inner_server(config::ServeArgs args, std::shared_ptr<InnerState> state) {
    std::thread([args = std::move(args), state]() mutable {
        // One request is in flight at a time: one worker and one render thread serve it;
        // threads sized for the machine would only wake one another for every page.
        auto runtime = utils::Runtime::create(1);
        if (!runtime) {
            std::fprintf(stderr, "inner server: %s\n", runtime.error().to_string().c_str());
            return;
        }
        LOG_INFO(kTarget, "server inner strart, listen {}", args.listen);
        std::string listen = args.listen;
        auto served = preview::serve(
            std::move(args), false, runtime->get(), [state] { state->bound = true; }, 1);
        if (served) {
            LOG_ERROR(kTarget, "inner server unexpect exit!");
            return;
        }
        if (!state->bound && served.error().message().starts_with("error binding to")) state->port_taken = true;
        std::fprintf(stderr, "inner server %s: %s\n", listen.c_str(), served.error().to_string().c_str());
    }).detach();
}

// Starts the inner server and waits until it answers "/state/ping" with 200. A ping is
// trusted only once this process's server has bound the port, so a server of another
// process that took the port in between is never crawled; the export then moves on to
// the next free port. Returns the listen address.
utils::Result<std::string> start_and_wait(const config::ServeArgs& args) {
    const auto until = std::chrono::steady_clock::now() + kReadyLimit;
    for (;;) {
        auto port = available_port();
        if (!port) return utils::fail("no available port found");
        config::ServeArgs inner = args;
        inner.listen = "127.0.0.1:" + std::to_string(*port);
        auto state = std::make_shared<InnerState>();
        start_inner_server(inner, state);

        const std::string ping = "http://" + inner.listen + "/state/ping";
        while (!state->port_taken) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
            if (left.count() <= 0) return utils::fail("deadline has elapsed");
            if (state->bound) {
                http::ClientOptions options;
                options.total_timeout = left;
                auto res = http::fetch(http::Request{.url = ping}, options);
                if (res && res->status == 200) return inner.listen;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
}

// Pages in queue order, one request at a time. The queue is first in, first out and
// storing a page only adds behind what is queued, so every URL in it is handed to the
// fetching thread at once: the pages are fetched in the same order while earlier ones
// are stored. When nothing is queued or in hand, the crawl is done.
utils::Result<void> crawl(UrlQueue& queue, const config::ServeArgs& args, http::Client& client) {
    FetchAhead ahead(queue, client);
    auto hand_over = [&] {
        while (auto url = queue.pop()) ahead.add(std::move(*url));
    };
    hand_over();
    while (ahead.in_hand() > 0) {
        auto fetched = ahead.next();
        if (!fetched) return std::unexpected(std::move(fetched.error()));
        if (auto stored = store_page(std::move(*fetched), queue, args); !stored) return stored;
        hand_over();
    }
    return {};
}

void log_report(const UrlQueue& queue) {
    if (queue.has_failed()) {
        LOG_ERROR(kTarget, "failed list:");
        for (const auto& [status, url] : queue.failed) {
            std::string_view rest = url;
            while (rest.starts_with(queue.origin())) rest.remove_prefix(queue.origin().size());
            LOG_ERROR(kTarget, "err{} {}", status, rest);
        }
    }
    LOG_INFO(kTarget, "summary:");
    LOG_INFO(kTarget, "success\t{}", queue.downloaded_count());
    std::map<std::uint16_t, std::size_t> per_status;
    for (const auto& [status, url] : queue.failed) ++per_status[status];
    for (const auto& [status, count] : per_status) LOG_ERROR(kTarget, "err{}\t{}", status, count);
}

}  // namespace

std::optional<unsigned short> available_port() {
    for (unsigned port = 1025; port <= 65534; ++port)
        if (can_bind(static_cast<unsigned short>(port))) return static_cast<unsigned short>(port);
    return std::nullopt;
}

utils::Result<void> remove_json_files(const std::string& dist_dir) {
    std::string dir = dist_dir;
    while (dir.size() > 1 && dir.ends_with('/')) dir.pop_back();
    if (dir.empty() || fs::path(dir).lexically_normal() == "/")
        return utils::fail("refuse to clean the distribution directory: " + dist_dir);
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    if (ec) return {};  // nothing written, nothing to clean
    std::vector<fs::path> matches;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        if (it->path().filename().string().ends_with(".json")) matches.push_back(it->path());
    }
    for (const auto& path : matches) {
        // remove_all takes a link itself away, never what it points to.
        fs::remove_all(path, ec);
        if (ec) return utils::fail(utils::Error::from_code(ec).context("remove " + path.string() + " failed"));
    }
    return {};
}

utils::Result<bool> export_all(config::ServeArgs args) {
    args.listen = TRY(start_and_wait(args));
    const std::string origin = "http://" + args.listen;

    UrlQueue queue = TRY(UrlQueue::create(args.start_urls.value_or(std::vector<std::string>{}), origin,
                                          args.base_prefix, args.stop_urls));
    auto client = http::Client::create(page_client_options());
    if (!client) return utils::fail(client.error().to_error());
    if (auto crawled = crawl(queue, args, *client); !crawled) return std::unexpected(std::move(crawled.error()));

    log_report(queue);
    if (auto cleaned = remove_json_files(args.dist_dir); !cleaned) return std::unexpected(std::move(cleaned.error()));
    return !queue.has_failed();
}

}  // namespace export_
