// The real program in a scratch directory with a controlled environment.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "sorvik-publish/tests/temp_workspace.hpp"

namespace {

// The code stays at -1 when the child did not exit by itself, for example after a signal. Real
// exit codes are 0 to 255, so -1 cannot be mistaken for one.
struct Run {
    int code = -1;
    std::string out, err;
};

// Binary mode keeps the bytes as written. A file that cannot be opened gives an empty string
// rather than an error, so the text reads as no output.
std::string slurp(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// Forks, runs the program in `cwd` and waits for it to end, so it only suits commands that finish
// by themselves. The two streams go to files, not pipes: the child can never block on a full pipe
// while the parent sits in waitpid, and reading after the wait sees everything.
Run run_program(const std::filesystem::path& cwd, std::vector<std::string> args,
                std::map<std::string, std::string> env = {}) {
    // Output is captured outside `cwd`, which may be a directory of the repository.
    char capture_tmpl[] = "/tmp/sorvik_run_XXXXXX";
    std::filesystem::path capture = mkdtemp(capture_tmpl);
    auto out_path = capture / "stdout", err_path = capture / "stderr";
    pid_t pid = fork();
    if (pid == 0) {
        // The child leaves through _exit so that it neither runs the test process's exit handlers
        // nor flushes copied stdio buffers. 127 is the shell's own code for a command that could
        // not be run.
        if (chdir(cwd.c_str()) != 0) _exit(127);
        int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, 1);
        dup2(err, 2);
        // These strings own the bytes that the pointer array below refers to, so the vector must
        // not change once the pointers are taken. The program path is also argv[0].
        std::vector<std::string> argv_s{SORVIK_BIN};
        argv_s.insert(argv_s.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : argv_s) argv.push_back(a.data());
        argv.push_back(nullptr);
        // The environment is built from nothing: PATH plus what the test passes. A SORVIK_
        // variable set in the shell that runs the tests therefore cannot change a result.
        std::vector<std::string> env_s{"PATH=/usr/bin:/bin"};
        for (auto& [k, v] : env) env_s.push_back(k + "=" + v);
        std::vector<char*> envp;
        for (auto& e : env_s) envp.push_back(e.data());
        envp.push_back(nullptr);
        // A successful execve does not return, so the next line is reached only on failure.
        execve(SORVIK_BIN, argv.data(), envp.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    Run r;
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = slurp(out_path);
    r.err = slurp(err_path);
    std::filesystem::remove_all(capture);
    return r;
}

// Keeps the lines that contain ERROR anywhere, colour codes included. getline drops the newline,
// so an element can be matched as a whole by error_line().
std::vector<std::string> error_lines(const std::string& out) {
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
        if (line.find("ERROR") != std::string::npos) lines.push_back(line);
    return lines;
}

// "<dim>time<reset> <red>ERROR<reset> <dim>target<reset><dim>:<reset> message"
std::regex error_line(const std::string& target, const std::string& message) {
    // Both arguments are pasted in as regular expression source, so callers escape the dots in
    // paths, as in "\\./theme/dev". The escape bytes are matched literally, which ties the pattern
    // to coloured output.
    return std::regex(
        "^\x1b\\[2m\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{6}Z\x1b\\[0m \x1b\\[31mERROR\x1b\\[0m \x1b\\[2m" +
        target + "\x1b\\[0m\x1b\\[2m:\x1b\\[0m " + message + "$");
}

using Program = TempWorkspace;

// An empty out_has or err_has means the stream must be empty, not that it goes unchecked. Help and
// version go to stdout with code 0; usage errors go to stderr with code 2.
TEST_F(Program, HelpVersionAndArgumentErrors) {
    struct Row {
        std::vector<std::string> args;
        int code;
        std::string out_has, err_has;
    } rows[] = {
        {{}, 0, "Usage: sorvik-publish [COMMAND]", ""},
        {{"--version"}, 0, "sorvik-publish 0.10.4\n", ""},
        {{"help"}, 0, "特色功能", ""},
        {{"theme"}, 2, "", "Usage: sorvik-publish theme <COMMAND>"},
        {{"--bogus"}, 2, "", "--bogus"},
        {{"serve", "-e", "-e"}, 2, "", "cannot be used multiple times"},
        {{"create"}, 2, "", "<BASE>"},
    };
    for (const auto& row : rows) {
        std::string joined;
        for (const auto& a : row.args) joined += a + " ";
        // Names the failing row by its arguments, since the expectations below are shared by the
        // whole table.
        SCOPED_TRACE(joined);
        auto r = run_program(dir_, row.args);
        EXPECT_EQ(r.code, row.code);
        if (row.out_has.empty()) {
            EXPECT_EQ(r.out, "");
        } else {
            EXPECT_NE(r.out.find(row.out_has), std::string::npos) << r.out;
        }
        if (row.err_has.empty()) {
            EXPECT_EQ(r.err, "");
        } else {
            EXPECT_NE(r.err.find(row.err_has), std::string::npos) << r.err;
        }
    }
}

// The scratch directory is empty, so several checks could fail at once and the message tells which
// came first. With an empty SORVIK_DEV_DIR the theme is missing too, yet only the development
// directory is reported: it is tested before the theme.
TEST_F(Program, ServeChecksDirectoriesInOrder) {
    struct Row {
        std::map<std::string, std::string> env;
        std::string message;
    } rows[] = {
        {{}, "not found theme: \\./theme/dev"},
        {{{"SORVIK_THEME", ""}}, "required theme name"},
        {{{"SORVIK_DEV_DIR", ""}}, "not found development dir: "},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.message);
        auto r = run_program(dir_, {"serve"}, row.env);
        EXPECT_EQ(r.code, 1);
        auto errors = error_lines(r.out);
        // An assertion rather than an expectation, because errors[0] is read next. It also proves
        // that the program stops at its first failure.
        ASSERT_EQ(errors.size(), 1u) << r.out;
        EXPECT_TRUE(std::regex_match(errors[0], error_line("sorvik_publish::preview", row.message))) << errors[0];
        EXPECT_EQ(r.err, "");
    }
}

// Each run gets one check further than the one before: the theme directory alone fails on
// templates, and adding templates fails on the theme configuration. The order of the mkdirs calls
// is what selects the message.
TEST_F(Program, ServeReportsMissingTemplatesAndThemeConfig) {
    mkdirs("theme/dev");
    auto r = run_program(dir_, {"serve"});
    EXPECT_EQ(r.code, 1);
    ASSERT_EQ(error_lines(r.out).size(), 1u) << r.out;
    EXPECT_TRUE(std::regex_match(error_lines(r.out)[0], error_line("sorvik_publish::preview", "模板目录未找到")));

    mkdirs("theme/dev/templates");
    r = run_program(dir_, {"serve"});
    EXPECT_EQ(r.code, 1);
    ASSERT_EQ(error_lines(r.out).size(), 1u) << r.out;
    EXPECT_TRUE(std::regex_match(error_lines(r.out)[0], error_line("sorvik_publish::preview",
                                                                   "not found theme config: \\./theme/dev/sorvik-theme\\.yaml")));
}

// The relative paths checked here are resolved by the test process, so the fixture's current
// directory has to be the one the program ran in.
TEST_F(Program, ThemePackBuildsThePackageTree) {
    // Defaults: sources below ./src/src, configuration files from ./src/, package in ./dist/.
    touch("src/sorvik-theme.yaml", "name: dev\nrepository: x\n");
    touch("src/src/templates/index.html", "<img src=\"@/icons/logo.png\">");
    touch("src/src/icons/logo.png", "png");
    touch("src/src/icons/logo.dark.png", "dark");
    auto r = run_program(dir_, {"theme", "pack"});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(std::filesystem::exists("dist/sorvik-theme.yaml"));
    // No src/sorvik.yaml was written, and packing succeeds without it.
    EXPECT_FALSE(std::filesystem::exists("dist/sorvik.yaml"));
    EXPECT_TRUE(std::filesystem::exists("dist/templates/index.html"));
    std::ifstream manifest("dist/assets/img/img-manifest.json");
    auto members = nlohmann::json::parse(manifest);
    // The template names only logo.png, so the second member shows that logo.dark.png beside it
    // was taken along.
    ASSERT_EQ(members.size(), 2u);
    // The packed file name is read from the manifest instead of being spelled out, so the test
    // does not depend on how that name is formed.
    EXPECT_TRUE(std::filesystem::exists("dist/assets/img/" + members["icons/logo.png"].get<std::string>()));
    EXPECT_TRUE(std::filesystem::exists("dist/assets/img/" + members["icons/logo.dark.png"].get<std::string>()));

    // A reference to a missing image fails the command.
    touch("src/src/templates/more.html", "<img src='@/missing.gif'>");
    // This run packs over the dist directory left by the first one. Its only new input is the
    // template with the missing reference, here in single quotes.
    r = run_program(dir_, {"theme", "pack"});
    EXPECT_EQ(r.code, 1);
    auto errors = error_lines(r.out);
    ASSERT_EQ(errors.size(), 1u) << r.out;
    EXPECT_NE(errors[0].find("not found file "), std::string::npos) << errors[0];
}

// With theme/dev but no templates, serve logs its start, reports one error and ends, which gives
// each filter something to show or hide without a server left running.
TEST_F(Program, LogFilterFromEnvironment) {
    mkdirs("theme/dev");
    // INFO lines hidden, the ERROR line kept; a bad directive warns on stderr.
    auto r = run_program(dir_, {"serve"}, {{"SORVIK_LOG", "error,bad=loud"}});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out.find(" INFO"), std::string::npos) << r.out;
    EXPECT_EQ(error_lines(r.out).size(), 1u);
    EXPECT_TRUE(r.err.starts_with("ignoring `bad=loud`: ")) << r.err;

    // A value that is not UTF-8 falls back to the default filter: INFO shown.
    r = run_program(dir_, {"serve"}, {{"SORVIK_LOG", "error\xFF"}});
    EXPECT_NE(r.out.find(" INFO\x1b[0m"), std::string::npos) << r.out;
    EXPECT_EQ(r.err, "");

    // TRACE reaches the preview module's "path not exists" line.
    r = run_program(dir_, {"serve"}, {{"SORVIK_LOG", "sorvik_publish::preview=trace"}});
    // This line is searched for directly because it is a TRACE line, which error_lines() would
    // drop.
    EXPECT_NE(r.out.find("path not exists: ./theme/dev/templates"), std::string::npos) << r.out;
}

}  // namespace
