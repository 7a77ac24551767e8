#pragma once
// The program as a child process for end-to-end tests: output captured in a scratch
// file, killed when dropped; plus a request helper that can send extra headers.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "sorvik-publish/tests/http_test_client.hpp"

namespace e2e {

class Program {
public:
    // `env` is added to PATH; `cwd`, when given, is the program's working directory;
    // `address_space` limits the program's address space (RLIMIT_AS) to run it short of memory.
    explicit Program(std::vector<std::string> args, const std::map<std::string, std::string>& env = {},
                     const std::filesystem::path& cwd = {}, std::optional<rlim_t> address_space = std::nullopt) {
        char tmpl[] = "/tmp/sorvik_e2e_XXXXXX";
        scratch_ = mkdtemp(tmpl);
        auto out = scratch_ / "output";
        pid_ = fork();
        if (pid_ == 0) {
            if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(127);
            if (address_space) {
                rlimit limit{*address_space, *address_space};
                if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(127);
            }
            int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(fd, 1);
            dup2(fd, 2);
            std::vector<std::string> argv_s{SORVIK_BIN};
            argv_s.insert(argv_s.end(), args.begin(), args.end());
            std::vector<char*> argv;
            for (auto& a : argv_s) argv.push_back(a.data());
            argv.push_back(nullptr);
            std::vector<std::string> env_s{"PATH=/usr/bin:/bin"};
            for (const auto& [k, v] : env) env_s.push_back(k + "=" + v);
            std::vector<char*> envp;
            for (auto& e : env_s) envp.push_back(e.data());
            envp.push_back(nullptr);
            execve(SORVIK_BIN, argv.data(), envp.data());
            _exit(127);
        }
    }
    Program(const Program&) = delete;
    ~Program() {
        if (pid_ > 0 && !exited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        std::filesystem::remove_all(scratch_);
    }
    // A scratch directory that lives as long as the program (for its output tree).
    const std::filesystem::path& scratch() const { return scratch_; }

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
    // Polls "/state/ping" until it answers 200; false when the program ended or 10 s passed.
    bool wait_ping(unsigned short port) {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < until && running()) {
            try {
                if (test_http::fetch(port, boost::beast::http::verb::get, "/state/ping").status == 200) return true;
            } catch (const std::exception&) {
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    std::string output() const {
        std::ifstream f(scratch_ / "output", std::ios::binary);
        std::stringstream ss;
        ss << f.rdbuf();
        return ss.str();
    }

private:
    std::filesystem::path scratch_;
    pid_t pid_ = -1;
    bool exited_ = false;
};

// One GET on a new connection with extra request headers.
inline test_http::Reply get_with(unsigned short port, const std::string& target,
                                 const std::vector<std::pair<std::string, std::string>>& headers) {
    namespace bh = boost::beast::http;
    namespace net = boost::asio;
    net::io_context io;
    net::ip::tcp::socket socket(io);
    socket.connect(net::ip::tcp::endpoint(net::ip::make_address("127.0.0.1"), port));
    bh::request<bh::string_body> req{bh::verb::get, target, 11};
    req.set(bh::field::host, "127.0.0.1");
    for (const auto& [name, value] : headers) req.set(name, value);
    bh::write(socket, req);
    boost::beast::flat_buffer buffer;
    bh::response<bh::string_body> res;
    bh::read(socket, buffer, res);
    test_http::Reply r;
    r.status = res.result_int();
    for (auto& f : res) {
        std::string name(f.name_string());
        for (auto& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
        r.headers[name] = std::string(f.value());
    }
    r.body = res.body();
    return r;
}

}  // namespace e2e
