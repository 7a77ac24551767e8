// The HTTP/2 protocol layer alone: batches of 16 requests on one connection answered
// with a 1.5 KB page, through the server session and an nghttp2 client, no sockets and
// no rendering. Items per second are requests per second of protocol work.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "sorvik-publish/src/http/h2_session.hpp"
#include "sorvik-publish/tests/h2_test_peer.hpp"

namespace {

void BM_H2SessionRequests(benchmark::State& state) {
    const std::string page(1552, 'p');
    std::vector<std::int32_t> arrived;
    auto server = http::h2::Session::create([&](std::int32_t id, http::Message) { arrived.push_back(id); }).value();
    test_h2::Peer client;
    auto exchange = [&] {
        for (bool moved = true; moved;) {
            auto out = client.output();
            if (!out.empty()) server->receive(out);
            for (auto id : arrived) {
                auto res = http::Response::text(http::Status::ok, page);
                server->respond(id, std::move(res));
            }
            arrived.clear();
            std::string back;
            server->take_output(back, 1 << 20);
            if (!back.empty()) client.input(back);
            moved = !out.empty() || !back.empty();
        }
    };
    for (auto _ : state) {
        for (int i = 0; i < 16; ++i) client.request("GET", "/index.html");
        exchange();
        client.answers.clear();
    }
    state.SetItemsProcessed(state.iterations() * 16);
}
BENCHMARK(BM_H2SessionRequests);

}  // namespace
