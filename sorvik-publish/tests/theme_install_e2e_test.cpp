// `theme add` and `create` as real processes against a loopback release API stub that
// serves the release answers and the theme archives.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <mutex>
#include <regex>

#include "base/tests/support/loopback_http_server.hpp"

#include "sorvik-publish/tests/e2e_program.hpp"
#include "sorvik-publish/tests/read_file.hpp"
#include "sorvik-publish/tests/temp_workspace.hpp"
#include "sorvik-publish/tests/theme_archives.hpp"

namespace {

namespace fs = std::filesystem;
using test_archive::Entry;
using test_archive::Method;

using test_files::slurp;

// What one run of the program left behind, with helpers that pick log lines out of the mixed
// output.
struct Outcome {
    int code = -1;
    std::string out;  // stdout and stderr, colour sequences removed

    std::vector<std::string> lines_with(const std::string& level) const {
        std::vector<std::string> found;
        std::istringstream in(out);
        for (std::string line; std::getline(in, line);)
            if (line.find(" " + level + " ") != std::string::npos) found.push_back(line);
        return found;
    }
    // The message of the only ERROR line, which must come from the entry.
    std::string error() const {
        auto errors = lines_with("ERROR");
        // With no ERROR line or several, the whole output comes back as the text, so a comparison
        // in a test fails and shows what was printed.
        if (errors.size() != 1) return "expected one ERROR line in:\n" + out;
        auto at = errors[0].find(" ERROR sorvik_publish: ");
        // 23 is the length of the prefix searched for. A line logged by a submodule, such as
        // sorvik_publish::theme, lacks that prefix and comes back whole, so it does not pass for
        // the entry's message.
        return at == std::string::npos ? errors[0] : errors[0].substr(at + 23);
    }
};

// True when each line is a complete log line; a blank or stray line makes it false. Empty output
// passes, so callers check for the expected lines separately.
bool only_log_lines(const std::string& out) {
    // Levels are padded on the left to five characters, which is why WARN and INFO carry a space.
    // The static saves compiling the pattern on each call.
    static const std::regex log_line(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{6}Z (ERROR| WARN| INFO|DEBUG|TRACE) .*)");
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
        if (!std::regex_match(line, log_line)) return false;
    return true;
}

const std::vector<Entry> kTheme = {
    Entry::dir("vamto/"),
    Entry::file("vamto/sorvik-theme.yaml", "name: vamto\n"),
    Entry::file("vamto/templates/index.html", "<h1>{{ title }}</h1>\n"),
    Entry::file("vamto/assets/app.js", "run()\n", 0755),
};

// Tests register replies with publish or route, start the program with run, then look at its
// output, the files under the scratch directory and the requests the stub saw. The stub serves
// both the release lookup and the download, so a test can break either step alone.
class ThemeInstall : public TempWorkspace {
protected:
    // Takes the name already percent-encoded, so a test states the exact path it expects to be
    // requested.
    std::string api_path(const std::string& encoded_name) {
        return "/repos/sorvik/theme-" + encoded_name + "/releases/latest";
    }
    std::string release_json(const std::string& url) {
        // The address is pasted in without JSON escaping, so it must not contain quotes or
        // backslashes.
        return R"({"tag_name":"v1","assets":[{"name":"a","browser_download_url":")" + url + R"("}]})";
    }
    // A release of `name` whose first asset is `entries` packed as `file_name`.
    std::string publish(const std::string& name, const std::string& file_name, const std::vector<Entry>& entries,
                        Method method = Method::Deflate) {
        // Kept under stub, apart from the theme directories whose contents the tests list.
        fs::path packed = dir_ / "stub" / file_name;
        fs::create_directories(packed.parent_path());
        std::string lower = file_name;
        for (auto& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
        // The ending chooses the format without regard to case. A name that ends in neither .zip
        // nor .tar is packed as gzip tar, which covers .tgz and .tar.gz.
        if (lower.ends_with(".zip"))
            test_archive::write_zip(packed, entries, method);
        else
            test_archive::write_tar(packed, entries, !lower.ends_with(".tar"));
        std::string url = stub_.url("/download/v1/" + file_name);
        route("/download/v1/" + file_name, {.body = slurp(packed)});
        // Publishing the same name again replaces the release answer, so a loop can offer a
        // different archive each round.
        route(api_path(name), {.body = release_json(url)});
        return url;
    }
    Outcome run(std::vector<std::string> args, std::map<std::string, std::string> env = {}) {
        // emplace leaves an existing key alone, so a test that passes its own SORVIK_THEME_API
        // keeps it.
        env.emplace("SORVIK_THEME_API", stub_.base());
        e2e::Program program(std::move(args), env, dir_);
        Outcome r;
        // The output is collected after this wait, so it covers the run up to its exit.
        r.code = program.wait_exit(std::chrono::seconds(60));
        // Removes sequences such as ESC[31m, which would otherwise stand between the spaces and
        // level names that the log checks look for.
        r.out = std::regex_replace(program.output(), std::regex("\x1b\\[[0-9;]*m"), "");
        return r;
    }
    mode_t perm_of(const fs::path& p) {
        struct stat st{};
        // Describes a link itself rather than its target, and yields 0 for a missing path because
        // st starts zeroed.
        lstat(p.c_str(), &st);
        return st.st_mode & 07777;
    }
    std::vector<std::string> names_in(const fs::path& d) {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(d)) names.push_back(e.path().filename().string());
        // Directory iteration has no defined order, so the names are sorted to compare against
        // fixed lists.
        std::sort(names.begin(), names.end());
        return names;
    }

    void route(const std::string& target, loopback::Reply reply) {
        // Shares the mutex with the stub's handler, so a reply is not replaced while a request is
        // reading it.
        std::lock_guard lock(routes_mutex_);
        routes_[target] = std::move(reply);
    }
    // Announces the full length but sends half of it and closes: a body of 100000 bytes stops
    // after 50000.
    static loopback::Reply cut_short(std::string body) {
        return {.raw = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
                       body.substr(0, body.size() / 2),
                .close = true};
    }
    static loopback::Reply redirect(std::string to) { return {.status = 302, .headers = {{"Location", std::move(to)}}}; }

    // The mutex and the routes are declared before stub_, whose handler uses them. They are
    // therefore built before the server starts and destroyed after it has gone; moving them below
    // it would break that.
    std::mutex routes_mutex_;
    std::map<std::string, loopback::Reply> routes_;
    // The release API and the download host in one: fixed replies by target, 404 otherwise.
    loopback::Server stub_{[this](const loopback::SeenRequest& req) {
        std::lock_guard lock(routes_mutex_);
        // Targets are matched as exact strings, so a request with a different encoding or an added
        // query gets the 404.
        auto it = routes_.find(req.target);
        return it != routes_.end() ? it->second : loopback::Reply{.status = 404, .body = "no such stub route"};
    }};
};

TEST_F(ThemeInstall, AddsEveryArchiveKind) {
    struct Case {
        const char* file_name;
        Method method;
    } cases[] = {
        {"vamto.tar", Method::Stored},  {"vamto.tar.gz", Method::Stored},  {"theme.TGZ", Method::Stored},
        {"stored.zip", Method::Stored}, {"deflate.zip", Method::Deflate}, {"bzip2.Zip", Method::Bzip2},
        {"zstd.zip", Method::Zstd},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file_name);
        // A work directory per case, so the files and listings checked below come from this
        // round's install.
        fs::path work = dir_ / "w" / c.file_name;
        fs::create_directories(work);
        std::string url = publish("vamto", c.file_name, kTheme, c.method);
        auto r = run({"theme", "add", "vamto", "--work-dir", work.string()});
        ASSERT_EQ(r.code, 0) << r.out;
        EXPECT_EQ(slurp(work / "theme/vamto/templates/index.html"), "<h1>{{ title }}</h1>\n");
        EXPECT_EQ(perm_of(work / "theme/vamto/assets/app.js"), 0755u);
        // The download is stored in the theme directory first; after a successful install just the
        // unpacked theme may be left.
        EXPECT_EQ(names_in(work / "theme"), std::vector<std::string>{"vamto"}) << "the archive is deleted";
        auto infos = r.lines_with("INFO");
        // Exactly two, because the next lines rely on their order: the download is announced
        // before the install is reported.
        ASSERT_EQ(infos.size(), 2u) << r.out;
        EXPECT_NE(infos[0].find(" INFO sorvik_publish::theme: download theme package: " + url), std::string::npos);
        EXPECT_NE(infos[1].find(" INFO sorvik_publish::theme: install theme `vamto` success"), std::string::npos);
        EXPECT_TRUE(only_log_lines(r.out)) << r.out;
    }
    auto seen = stub_.seen();
    // Guards the index below. The release lookup has to come first, since its answer supplies the
    // download address.
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen[0].target, api_path("vamto"));
    for (const auto& s : seen) {
        // Checked for lookups and downloads alike, as both go through the same stub.
        EXPECT_EQ(s.header("user-agent"), "sorvik publish");
        EXPECT_EQ(s.header("accept"), "*/*");
    }
}

TEST_F(ThemeInstall, SecondInstallReplacesItsFilesAndKeepsOthers) {
    publish("vamto", "vamto.tgz", kTheme);
    // Relative to the scratch directory, where the program also installs when no --work-dir is
    // given.
    touch("theme/vamto/templates/index.html", "old");
    touch("theme/vamto/templates/mine.html", "mine");
    auto r = run({"theme", "add", "vamto"});
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(slurp("theme/vamto/templates/index.html"), "<h1>{{ title }}</h1>\n");
    EXPECT_EQ(slurp("theme/vamto/templates/mine.html"), "mine");
}

TEST_F(ThemeInstall, NameIsEncodedIntoTheApiPath) {
    // The space becomes %20 and the question mark %3F; left bare, the latter would start a query
    // string. The archive holds vamto, so success also shows that its top directory need not carry
    // the requested name.
    publish("a%20b%3Fc", "t.tar", kTheme);
    auto r = run({"theme", "add", "a b?c"});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(stub_.seen().at(0).target, api_path("a%20b%3Fc"));
}

TEST_F(ThemeInstall, DebugLogShowsTheReleaseAnswer) {
    publish("vamto", "t.tar", kTheme);
    auto r = run({"theme", "add", "vamto"}, {{"SORVIK_LOG", "debug"}});
    ASSERT_EQ(r.code, 0) << r.out;
    std::string answer = release_json(stub_.base() + "/download/v1/t.tar");
    // The newline after the answer makes sure it is logged whole, with nothing following on the
    // line.
    EXPECT_NE(r.out.find(" DEBUG sorvik_publish::theme: theme api response: " + answer + "\n"), std::string::npos)
        << r.out;
}

TEST_F(ThemeInstall, UnusableNamesAreRefusedWithoutARequest) {
    for (const char* name : {"a/b", "/", "", ".", ".."}) {
        SCOPED_TRACE(name);
        // Removed each round, so the directory found below was made by this run and not by the one
        // before.
        fs::remove_all("theme");
        auto r = run({"theme", "add", name});
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.error(), "not support theme");
        EXPECT_TRUE(fs::is_directory("theme")) << "the theme directory comes first";
    }
    // Checked once after the loop, so it covers all five names.
    EXPECT_TRUE(stub_.seen().empty());
}

TEST_F(ThemeInstall, ThemeDirectoryThatIsAFile) {
    touch("theme", "x");
    auto r = run({"theme", "add", "vamto"});
    EXPECT_EQ(r.code, 1);
    // The path in the message is the default work directory "." joined with theme.
    EXPECT_EQ(r.error(), "theme directory is file: ./theme");
}

TEST_F(ThemeInstall, ApiAnswersThatAreRefused) {
    std::string no_assets = R"({"tag_name":"v1","assets":[]})";
    // The address first asked for. The redirect case expects it too, although the 404 comes from
    // /nowhere.
    std::string address = stub_.url(api_path("vamto"));
    struct Case {
        const char* label;
        loopback::Reply reply;
        std::string error;
    } cases[] = {
        {"404", {.status = 404, .body = R"({"message":"Not Found"})"},
         "request theme api failed, server response: 404, url: " + address + R"(, text: {"message":"Not Found"})"},
        {"500 without body", {.status = 500}, "request theme api failed, server response: 500, url: " + address + ", text: "},
        {"redirect to nowhere", redirect("/nowhere"),
         "request theme api failed, server response: 404, url: " + address + ", text: no such stub route"},
        {"not JSON", {.body = "<html>busy</html>"}, "deserialize theme api response failed: <html>busy</html>: "},
        {"no assets", {.body = no_assets}, "not found theme assets: " + no_assets},
        {"relative address", {.body = release_json("vamto.zip")}, "parse theme package filed: vamto.zip: "},
        {"no file name", {.body = release_json(stub_.base() + "/download/")},
         "match file name failed: " + stub_.base() + "/download/"},
        {"plain http elsewhere", {.body = release_json("http://example.com/t.zip")},
         "theme package address is not https: http://example.com/t.zip"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        route(api_path("vamto"), c.reply);
        auto r = run({"theme", "add", "vamto"});
        EXPECT_EQ(r.code, 1);
        // Compared as a prefix, because the JSON and address cases go on with a parser's own
        // explanation. The plain http case also shows that the exception made for the loopback
        // stub does not extend to other hosts.
        EXPECT_TRUE(r.error().starts_with(c.error)) << r.error();
        // is_empty throws for a missing directory, so this also requires theme to have been
        // created before the request.
        EXPECT_TRUE(fs::is_empty("theme")) << r.out;
    }
}

TEST_F(ThemeInstall, ApiThatCannotBeReached) {
    unsigned short closed;
    {
        // Started just to obtain a port; when the scope ends the server is gone and nothing should
        // be listening there.
        loopback::Server gone([](const loopback::SeenRequest&) { return loopback::Reply{}; });
        closed = gone.port();
    }
    auto r = run({"theme", "add", "vamto"}, {{"SORVIK_THEME_API", "http://127.0.0.1:" + std::to_string(closed)}});
    EXPECT_EQ(r.code, 1);
    // The text depends on the system, so it is not compared. error() also returns text when the
    // number of ERROR lines is wrong, which is why the count is checked separately.
    EXPECT_FALSE(r.error().empty());
    EXPECT_EQ(r.lines_with("ERROR").size(), 1u) << r.out;
}

TEST_F(ThemeInstall, DownloadsThatFail) {
    std::string url = stub_.base() + "/download/v1/t.tgz";
    // The release answer stays the same for both cases, and just the download reply changes.
    route(api_path("vamto"), {.body = release_json(url)});
    struct Case {
        const char* label;
        loopback::Reply reply;
        std::string error;
    } cases[] = {
        {"404 page", {.status = 404, .body = "Not Found"},
         "request theme package failed: server response: 404, url: " + url},
        {"cut short", cut_short(std::string(100000, 'x')), "receive theme package partial failed: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        route("/download/v1/t.tgz", c.reply);
        auto r = run({"theme", "add", "vamto"});
        EXPECT_EQ(r.code, 1);
        EXPECT_TRUE(r.error().starts_with(c.error)) << r.error();
        // Looks at the unpacked theme alone and says nothing about a leftover partial archive.
        EXPECT_FALSE(fs::exists("theme/vamto"));
    }
}

// The archive's last bytes reach the disk when its file is closed. A file-size limit
// below the archive's size (and above what the log writes) makes that close fail; the
// program inherits the limit and the ignored SIGXFSZ, so the write fails instead.
TEST_F(ThemeInstall, ArchiveThatCannotBeFlushed) {
    std::string url = stub_.base() + "/download/v1/t.tgz";
    route(api_path("vamto"), {.body = release_json(url)});
    // 3000 bytes against a limit of 2000.
    route("/download/v1/t.tgz", {.body = std::string(3000, 'x')});
    struct sigaction ignore{}, previous{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &previous);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    // Lowers just the soft limit. The hard limit stays as it was, since an unprivileged process
    // could not raise it again afterwards.
    rlimit small{2000, saved.rlim_max};
    // The limit binds the test process too until it is restored, so nothing that writes larger
    // files belongs between here and the second setrlimit.
    setrlimit(RLIMIT_FSIZE, &small);
    auto r = run({"theme", "add", "vamto"});
    // Restored before the checks, so a failing expectation cannot leave the limit or the ignored
    // signal to later tests.
    setrlimit(RLIMIT_FSIZE, &saved);
    sigaction(SIGXFSZ, &previous, nullptr);
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.error().starts_with("flush theme package failed: cannot flush ")) << r.error();
    EXPECT_FALSE(fs::exists("theme/vamto"));
}

TEST_F(ThemeInstall, ArchiveOfAnUnknownKindStaysForInspection) {
    publish("vamto", "vamto.tar", kTheme);
    // publish would pack a .7z name as gzip tar. Packing a .tar and renaming it keeps the bytes a
    // readable archive, so the refusal rests on the name alone; both routes are then set by hand.
    fs::rename(dir_ / "stub/vamto.tar", dir_ / "stub/vamto.7z");
    std::string url = stub_.base() + "/download/v1/vamto.7z";
    route("/download/v1/vamto.7z", {.body = slurp(dir_ / "stub/vamto.7z")});
    route(api_path("vamto"), {.body = release_json(url)});
    auto r = run({"theme", "add", "vamto"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.error(), "decompress theme package failed: unsupported archive type: vamto.7z");
    // Unlike after a successful install, the downloaded file must still be there.
    EXPECT_EQ(names_in("theme"), std::vector<std::string>{"vamto.7z"});
}

// Each harmful entry comes after a harmless one; nothing of the theme may be written.
TEST_F(ThemeInstall, HarmfulArchivesLeaveNoTheme) {
    mkdirs("outside");
    std::string outside = (dir_ / "outside/evil").string();
    struct Case {
        const char* label;
        const char* file_name;
        Entry entry;
    } cases[] = {
        {"traversal", "t.tgz", Entry::file("../../outside/evil", "x")},
        {"traversal in zip", "t.zip", Entry::file("vamto/../../outside/evil", "x")},
        {"absolute", "t.tar", Entry::file(outside, "x")},
        {"absolute in zip", "t.zip", Entry::file(outside, "x")},
        {"symlink", "t.tgz", Entry::symlink("vamto/out", dir_.string() + "/outside")},
        {"symlink in zip", "t.zip", Entry::symlink("vamto/out", "../../outside")},
        {"hard link", "t.tar", Entry::hardlink_to("vamto/hard", outside)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // A refused archive stays in the directory, so without this the listing below would also
        // contain the files of earlier rounds.
        fs::remove_all("theme");
        publish("vamto", c.file_name, {Entry::file("vamto/index.html", "first"), c.entry});
        auto r = run({"theme", "add", "vamto"});
        EXPECT_EQ(r.code, 1);
        EXPECT_TRUE(r.error().starts_with("decompress theme package failed: Invalid file path: ")) << r.error();
        // Just the archive is left: index.html, which precedes the harmful entry, was not written
        // either.
        EXPECT_EQ(names_in("theme"), std::vector<std::string>{c.file_name});
        EXPECT_TRUE(fs::is_empty("outside"));
    }
}

TEST_F(ThemeInstall, SpecialModeBitsAreDropped) {
    publish("vamto", "t.tar", {Entry::dir("vamto/", 03755), Entry::file("vamto/su", "x", 04755),
                               Entry::file("vamto/sg", "x", 02755)});
    auto r = run({"theme", "add", "vamto"});
    ASSERT_EQ(r.code, 0) << r.out;
    // 03755 loses its set-group-ID and sticky bits, and the files lose 04000 and 02000, so all
    // three end at 0755.
    EXPECT_EQ(perm_of("theme/vamto"), 0755u);
    EXPECT_EQ(perm_of("theme/vamto/su"), 0755u);
    EXPECT_EQ(perm_of("theme/vamto/sg"), 0755u);
}

TEST_F(ThemeInstall, CreateMakesTheWorkspaceAndPrintsHowToStart) {
    publish("vamto", "vamto.zip", kTheme);
    publish("dark", "dark.tgz", {Entry::file("dark/templates/index.html", "dark")});
    struct Case {
        std::vector<std::string> args;
        // target is the path as the program prints it: the work directory, a slash and the base
        // name, so the default "." gives "./site".
        std::string target, theme;
    } cases[] = {
        {{"create", "site"}, "./site", "vamto"},
        {{"create", "blog", "--work-dir", "ws", "--theme", "dark"}, "ws/blog", "dark"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        auto r = run(c.args);
        ASSERT_EQ(r.code, 0) << r.out;
        EXPECT_TRUE(fs::is_directory(c.target + "/content/post"));
        EXPECT_TRUE(fs::is_regular_file(c.target + "/theme/" + c.theme + "/templates/index.html"));
        std::string block = "create base success, at " + c.target +
                            ", you can run below commands to starting: \n\n```\ncd " + c.target +
                            "\nsorvik-publish serve --theme " + c.theme +
                            "\n```\n\nfor more details, visit https://sorvik.dev/guide/, enjoy!\n\n";
        EXPECT_NE(r.out.find(block), std::string::npos) << r.out;
        // Both output streams are captured together, so this also fixes the order between the
        // printed block and the log.
        EXPECT_TRUE(r.out.ends_with(block)) << "the block comes after the install's log lines";
    }
}

TEST_F(ThemeInstall, CreateRefusals) {
    mkdirs("taken/keep");
    for (auto [base, error] : {std::pair{"a/b", "invalid base name"}, {"/", "invalid base name"},
                               {"taken", "target directory exists: ./taken"}}) {
        SCOPED_TRACE(base);
        // Listed before and after, so a refusal that leaves a half-made directory is noticed.
        auto before = names_in(".");
        auto r = run({"create", base});
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.error(), error);
        EXPECT_EQ(r.lines_with("ERROR").size(), 1u);
        EXPECT_EQ(names_in("."), before);
    }
    // The existing directory keeps its contents and gains nothing.
    EXPECT_EQ(names_in("taken"), std::vector<std::string>{"keep"});
    // The name and the target are checked before the theme is asked for, so a refusal makes no
    // request.
    EXPECT_TRUE(stub_.seen().empty());
}

TEST_F(ThemeInstall, CreateWhoseInstallFailsKeepsTheWorkspace) {
    // No route is registered, so the release lookup gets the stub's 404. By then the workspace has
    // been made, and it stays after the failure.
    auto r = run({"create", "site"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.error().starts_with("request theme api failed, server response: 404, url: ")) << r.error();
    EXPECT_TRUE(fs::is_directory("site/content/post"));
    EXPECT_TRUE(fs::is_directory("site/theme"));
    // The instructions for starting must not appear when the theme is missing.
    EXPECT_EQ(r.out.find("create base success"), std::string::npos);
}

}  // namespace
