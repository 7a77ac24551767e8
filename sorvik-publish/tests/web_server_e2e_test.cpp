// `sorvik-publish web` as a real process on a free loopback port, against the fixture
// folder tests/fixtures/web.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "sorvik-publish/tests/http_test_client.hpp"

namespace {

namespace fs = std::filesystem;
using bh = boost::beast::http::verb;

const fs::path kFixture = fs::path(SORVIK_TEST_DATA) / "fixtures" / "web";

std::string slurp(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// The program with its output captured in a scratch file; killed when dropped.
class Program {
public:
    explicit Program(std::vector<std::string> args) {
        char tmpl[] = "/tmp/sorvik_web_e2e_XXXXXX";
        scratch_ = mkdtemp(tmpl);
        auto out = scratch_ / "output";
        pid_ = fork();
        if (pid_ == 0) {
            int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(fd, 1);
            dup2(fd, 2);
            std::vector<std::string> argv_s{SORVIK_BIN};
            argv_s.insert(argv_s.end(), args.begin(), args.end());
            std::vector<char*> argv;
            for (auto& a : argv_s) argv.push_back(a.data());
            argv.push_back(nullptr);
            char env0[] = "PATH=/usr/bin:/bin";
            char* envp[] = {env0, nullptr};
            execve(SORVIK_BIN, argv.data(), envp);
            _exit(127);
        }
    }
    ~Program() {
        if (pid_ > 0 && !exited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        fs::remove_all(scratch_);
    }
    // Waits for the process to end; -1 when it did not end within the time.
    int wait_exit(std::chrono::seconds limit = std::chrono::seconds(10)) {
        auto until = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < until) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                exited_ = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return -1;
    }
    bool running() {
        int status = 0;
        if (exited_) return false;
        if (waitpid(pid_, &status, WNOHANG) == pid_) exited_ = true;
        return !exited_;
    }
    std::string output() const { return slurp(scratch_ / "output"); }

private:
    fs::path scratch_;
    pid_t pid_ = -1;
    bool exited_ = false;
};

class WebServerE2E : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        port_ = test_http::free_port();
        program_ = new Program({"web", "--work-dir", kFixture.string(), "--listen",
                                "127.0.0.1:" + std::to_string(port_)});
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < until && program_->running()) {
            try {
                if (test_http::fetch(port_, bh::get, "/state/ping").status == 200) return;
            } catch (const std::exception&) {
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        FAIL() << "web server did not answer; output:\n" << program_->output();
    }
    static void TearDownTestSuite() {
        delete program_;
        program_ = nullptr;
    }
    static inline unsigned short port_ = 0;
    static inline Program* program_ = nullptr;
};

TEST_F(WebServerE2E, LogsWorkDirAndListenAddress) {
    auto out = program_->output();
    EXPECT_NE(out.find("work dir: " + kFixture.string()), std::string::npos) << out;
    EXPECT_NE(out.find("listen at: http://127.0.0.1:" + std::to_string(port_)), std::string::npos) << out;
}

TEST_F(WebServerE2E, ServesTheFolder) {
    struct Case {
        bh method;
        std::string target;
        unsigned status;
        std::optional<std::string> body;  // nullopt: not checked
        std::optional<std::string> type;
    };
    const std::vector<Case> cases = {
        {bh::get, "/state/ping", 200, "PONG", "text/plain; charset=utf-8"},
        {bh::get, "/", 200, slurp(kFixture / "index.html"), "text/html"},
        {bh::get, "/docs/", 200, slurp(kFixture / "docs/index.html"), "text/html"},
        {bh::get, "/style.css", 200, slurp(kFixture / "style.css"), "text/css"},
        {bh::get, "/logo", 200, slurp(kFixture / "logo"), "image/png"},
        {bh::get, "/missing.html", 404, "", std::nullopt},
        {bh::get, "/docs/missing/", 404, "", std::nullopt},
        // Attempts to leave the folder, plain and encoded; the file exists one level up.
        {bh::get, "/../web-outside.txt", 404, "", std::nullopt},
        {bh::get, "/docs/../../web-outside.txt", 404, "", std::nullopt},
        {bh::get, "/%2e%2e/web-outside.txt", 404, "", std::nullopt},
        {bh::get, "/%2E%2E%2Fweb-outside.txt", 404, "", std::nullopt},
        {bh::get, "/docs/..%2f..%2fweb-outside.txt", 404, "", std::nullopt},
        {bh::get, "/..\\web-outside.txt", 404, "", std::nullopt},
        {bh::get, "/..%5cweb-outside.txt", 404, "", std::nullopt},
        {bh::get, "/index.html%00", 404, "", std::nullopt},
        {bh::head, "/style.css", 200, "", "text/css"},
    };
    test_http::Client c(port_);  // one kept-alive connection for all of them
    for (const auto& k : cases) {
        auto a = c.request(k.method, k.target);
        EXPECT_EQ(a.status, k.status) << k.target;
        if (k.body) EXPECT_EQ(a.body, *k.body) << k.target;
        EXPECT_EQ(a.header("content-type"), k.type) << k.target;
    }
}

TEST_F(WebServerE2E, RedirectsDirectoryWithoutSlash) {
    auto a = test_http::fetch(port_, bh::get, "/docs");
    EXPECT_EQ(a.status, 307u);
    EXPECT_EQ(a.header("location"), "/docs/");
}

TEST_F(WebServerE2E, OtherMethodsAre405) {
    for (std::string target : {"/", "/index.html", "/missing", "/state/ping"}) {
        auto a = test_http::Client(port_).request(bh::post, target, "x=1");
        EXPECT_EQ(a.status, 405u) << target;
        EXPECT_EQ(a.header("allow"), "GET,HEAD") << target;
    }
}

TEST(WebServerCommand, RefusesHostNameListenAddress) {
    Program p({"web", "--work-dir", kFixture.string(), "--listen", "localhost:9081"});
    EXPECT_EQ(p.wait_exit(), 1);
    auto out = p.output();
    auto info = out.find("listen at: http://localhost:9081");
    auto error = out.find("invalid listen addr: invalid socket address syntax");
    EXPECT_NE(info, std::string::npos) << out;
    EXPECT_NE(error, std::string::npos) << out;
    EXPECT_LT(info, error) << out;
}

TEST(WebServerCommand, AddressInUseIsAnErrorNotACrash) {
    boost::asio::io_context io;
    boost::asio::ip::tcp::acceptor taken(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
    auto addr = "127.0.0.1:" + std::to_string(taken.local_endpoint().port());
    Program p({"web", "--work-dir", kFixture.string(), "--listen", addr});
    EXPECT_EQ(p.wait_exit(), 1);
    EXPECT_NE(p.output().find("error binding to " + addr + ": Address already in use"), std::string::npos)
        << p.output();
}

TEST(WebServerCommand, MissingWorkDirStillServesPing) {
    auto port = test_http::free_port();
    Program p({"web", "--work-dir", "/nonexistent/sorvik-web", "--listen", "127.0.0.1:" + std::to_string(port)});
    std::optional<test_http::Reply> ping;
    for (int i = 0; i < 500 && !ping && p.running(); ++i) {
        try {
            ping = test_http::fetch(port, bh::get, "/state/ping");
        } catch (const std::exception&) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    ASSERT_TRUE(ping) << p.output();
    EXPECT_EQ(ping->body, "PONG");
    EXPECT_EQ(test_http::fetch(port, bh::get, "/").status, 404u);
    EXPECT_EQ(test_http::fetch(port, bh::get, "/index.html").status, 404u);
}

}  // namespace
