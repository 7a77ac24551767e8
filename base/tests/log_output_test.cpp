// The installed logger end to end: lines on standard output, filtered, from several
// threads and through spdlog. Runs in a child process that owns its stdout.
#include <gtest/gtest.h>
#include <spdlog/spdlog.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>
#include <unistd.h>

#include "base/src/log.hpp"

namespace {

// Runs `body` with stdout sent to a scratch file, then hands the captured text to
// `check`; the child exits 0 when `check` returns an empty complaint.
template <class Body, class Check>
void in_child(Body body, Check check) {
    // mkstemp overwrites the X's in this array with the name it picked, so the array must be
    // writable; the ifstream and unlink below use that final name.
    char path[] = "/tmp/log_output_XXXXXX";
    int fd = mkstemp(path);
    // Text still buffered from before must leave while fd 1 is the old stdout, or it would land in
    // the scratch file and upset the counts.
    fflush(stdout);
    dup2(fd, 1);
    body();
    fflush(stdout);
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    unlink(path);
    std::string complaint = check(ss.str());
    if (!complaint.empty()) {
        fprintf(stderr, "%s\n---\n%s", complaint.c_str(), ss.str().c_str());
        _exit(1);
    }
    _exit(0);
}

size_t count(const std::string& text, const std::string& needle) {
    size_t n = 0;
    // Moving on by one character also counts overlapping matches: "aa" is found twice in "aaa".
    for (size_t pos = text.find(needle); pos != std::string::npos; pos = text.find(needle, pos + 1)) ++n;
    return n;
}

TEST(LogOutput, FilteredLinesFromManyThreadsStayWhole) {
    EXPECT_EXIT(in_child(
                    [] {
                        // Only the info lines of busy pass: 8 threads times 200 lines give the
                        // 1600 checked below. Debug is under busy's info, a warning is under the
                        // error set for busy::quiet, and other falls back to warn, which drops its
                        // info line.
                        utils::log::init("warn,busy=info,busy::quiet=error");
                        std::vector<std::thread> threads;
                        for (int t = 0; t < 8; ++t)
                            threads.emplace_back([t] {
                                for (int i = 0; i < 200; ++i) {
                                    LOG_INFO("busy", "thread {} line {}", t, i);
                                    LOG_DEBUG("busy", "hidden");
                                    LOG_WARN("busy::quiet", "hidden");
                                }
                            });
                        for (auto& th : threads) th.join();
                        LOG_INFO("other", "hidden");
                    },
                    [](const std::string& out) -> std::string {
                        if (count(out, "hidden")) return "a filtered line was written";
                        if (count(out, "\n") != 1600) return "expected 1600 lines";
                        // The match runs from the level to the first word of the message, so
                        // output of another thread landing inside that stretch brings the count
                        // below 1600.
                        if (count(out, "\x1b[32m INFO\x1b[0m \x1b[2mbusy\x1b[0m\x1b[2m:\x1b[0m thread ") != 1600)
                            return "a line was torn";
                        return "";
                    }),
                ::testing::ExitedWithCode(0), "");
}

TEST(LogOutput, SpdlogRecordsPassTheSameFilter) {
    EXPECT_EXIT(in_child(
                    [] {
                        utils::log::init("warn");
                        spdlog::warn("from {}", "spdlog");
                        spdlog::info("hidden");
                    },
                    [](const std::string& out) -> std::string {
                        if (count(out, "hidden")) return "a filtered line was written";
                        // A record made through spdlog is printed with the target spdlog, and its
                        // message is followed directly by the newline.
                        if (!count(out, "\x1b[33m WARN\x1b[0m \x1b[2mspdlog\x1b[0m\x1b[2m:\x1b[0m from spdlog\n"))
                            return "the spdlog line is missing";
                        return "";
                    }),
                ::testing::ExitedWithCode(0), "");
}

}  // namespace
