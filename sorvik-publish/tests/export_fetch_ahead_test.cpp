// The crawl's fetching thread against a loopback stand-in: answers come back in the order
// the URLs were added, the server sees them in that order and never two at once, and
// URLs still waiting when it is destroyed are dropped without a hang.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "base/tests/support/loopback_http_server.hpp"
#include "sorvik-publish/src/export/fetch_ahead.hpp"

namespace {

TEST(ExportFetchAhead, OneRequestAtATimeInTheOrderAdded) {
    std::atomic<int> in_flight{0}, most{0};
    loopback::Server server{[&](const loopback::SeenRequest& req) {
        int now = ++in_flight;
        most = std::max(most.load(), now);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        --in_flight;
        if (req.target == "/moved") return loopback::Reply{.status = 302, .headers = {{"Location", "/p/moved"}}};
        return loopback::Reply{.headers = {{"Content-Type", "text/plain"}}, .body = "page " + req.target};
    }};
    auto queue = export_::UrlQueue::create({"/"}, server.base(), "", {});
    ASSERT_TRUE(queue);
    auto client = utils::http::Client::create(export_::page_client_options());
    ASSERT_TRUE(client);

    std::vector<std::string> added;
    {
        export_::FetchAhead ahead(*queue, *client);
        for (int i = 0; i < 12; ++i) {
            added.push_back(server.url(i == 5 ? "/moved" : "/p/" + std::to_string(i)));
            ahead.add(added.back());
        }
        EXPECT_EQ(ahead.in_hand(), 12u);
        for (std::size_t i = 0; i < added.size(); ++i) {
            if (i == 4) std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the fetcher runs ahead
            auto page = ahead.next();
            ASSERT_TRUE(page) << i;
            EXPECT_EQ(page->url, added[i]);
            std::string target = i == 5 ? "/p/moved" : "/p/" + std::to_string(i);
            EXPECT_EQ(page->fetched.response.body, "page " + target);
        }
        EXPECT_EQ(ahead.in_hand(), 0u);
        for (int i = 0; i < 40; ++i) ahead.add(server.url("/left/" + std::to_string(i)));
    }
    EXPECT_EQ(most.load(), 1);
    auto seen = server.seen();
    ASSERT_GE(seen.size(), 13u);
    for (std::size_t i = 0, k = 0; i < added.size(); ++i, ++k) {
        EXPECT_EQ(server.url(seen[k].target), added[i]);
        if (i == 5) ++k;  // the redirect's second request
    }
    EXPECT_LT(seen.size(), 13u + 40u) << "waiting URLs are dropped";
}

}  // namespace
