/*
 * Answers requests with files below a base directory. The request path becomes a checked relative
 * path, the file is opened, and the open descriptor decides what follows: a file body, a redirect
 * for a directory, or an empty 404. Other system failures go to the error handler. The answer
 * method also records the resolved path in the ServedFile, which the closure from static_files
 * passes to the mapper together with the answer.
 */
#include "sorvik-publish/src/http/static_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "sorvik-publish/src/http/percent.hpp"
#include "sorvik-publish/src/http/mime_by_name.hpp"

namespace http {

namespace fs = std::filesystem;

std::optional<fs::path> safe_relative_path(std::string_view encoded_path) {
    // Decoding comes before splitting, so an encoded "%2e%2e%2f" meets the same checks as a
    // literal "../".
    std::string decoded = http::percent_decode(encoded_path);
    fs::path out;
    std::string_view rest = decoded;
    while (!rest.empty()) {
        auto slash = rest.find('/');
        auto seg = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        // Dropping empty segments also removes the leading slash, so the result stays relative;
        // joining an absolute path would replace the base. "/a//./b" gives "a/b", and "/" gives an
        // empty path.
        if (seg.empty() || seg == ".") continue;
        if (seg == "..") return std::nullopt;
        if (seg.find('\\') != std::string_view::npos || seg.find('\0') != std::string_view::npos)
            return std::nullopt;
        out /= fs::path(std::string(seg));
    }
    return out;
}

namespace {

http::Response empty(http::Status status) { return http::Response(status); }

struct Service {
    fs::path base;
    ReadErrorHandler on_error;

    http::Response answer(const http::Request& req, ServedFile& served) const {
        if (req.method() != http::Verb::get && req.method() != http::Verb::head) {
            http::Response res(http::Status::method_not_allowed);
            res.set_header(http::Field::allow, "GET,HEAD");
            return res;
        }
        const std::string_view path = req.path();
        auto rel = safe_relative_path(path);
        if (!rel) return empty(http::Status::not_found);
        // Judged on the path as received, because the checked path has lost its final slash.
        // "/docs/" becomes "docs/index.html".
        const bool dir_path = path.ends_with('/');
        if (dir_path) *rel /= "index.html";
        // Set before the file is opened, so the mapper sees the path for a missing file too; it
        // stays empty after a 405 or a refused path.
        served.relative = *rel;
        const fs::path full = base / *rel;

        // Without O_NONBLOCK, opening a FIFO that has no writer would block this thread.
        int fd = ::open(full.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) {
            int err = errno;
            if (err == ENOENT || err == EACCES) return empty(http::Status::not_found);
            return on_error(utils::Error::from_errno(err));
        }
        struct stat st {};
        // Asks the descriptor and not the path, so type and size describe the file that was opened
        // even if the name is replaced meanwhile.
        if (::fstat(fd, &st) != 0) {
            int err = errno;
            ::close(fd);
            return on_error(utils::Error::from_errno(err));
        }
        if (S_ISDIR(st.st_mode)) {
            ::close(fd);
            // Here "index.html" is itself a directory.
            if (dir_path) return empty(http::Status::not_found);
            // The redirect names the full path, also when the service is nested.
            std::string location(req.original_path());
            // The query is kept: "/docs?x=1" redirects to "/docs/?x=1".
            location += '/';
            if (req.query()) {
                location += '?';
                location += *req.query();
            }
            auto res = http::Response::redirect(location);
            return res ? std::move(*res) : empty(http::Status::not_found);
        }
        if (!S_ISREG(st.st_mode)) {
            ::close(fd);
            return empty(http::Status::not_found);
        }
        // Reads block from here on; a regular file ignores O_NONBLOCK anyway.
        http::FileBody body;
        boost::beast::file_posix file;
        // From here the file object owns the descriptor and closes it, so the paths below need no
        // close of their own.
        file.native_handle(fd);
        boost::system::error_code ec;
        body.reset(http::SizedFile(std::move(file), std::uint64_t(st.st_size)), ec);
        if (ec) return on_error(utils::Error::from_code(ec));

        http::Response res(http::Status::ok);
        auto mime = mime_from_name(rel->filename().native());
        res.set_header(http::Field::content_type, mime ? *mime : "application/octet-stream");
        res.set_file(std::move(body));
        return res;
    }
};

}  // namespace

http::Handler static_files(fs::path base_dir, ReadErrorHandler on_error, ResponseMapper mapper) {
    // Shared pointers let copies of the returned handler use one service and one mapper.
    auto svc = std::make_shared<const Service>(Service{std::move(base_dir), std::move(on_error)});
    auto map = std::make_shared<const ResponseMapper>(std::move(mapper));
    return [svc, map](http::Request& req) {
        ServedFile served{req.uri(), std::nullopt};
        http::Response res = svc->answer(req, served);
        return (*map)(req, served, std::move(res));
    };
}

}  // namespace http
