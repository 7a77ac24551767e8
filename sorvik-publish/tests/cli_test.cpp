/*
 * Runs the command-line parser in-process on made-up arguments and environments, and checks the
 * parsed commands, exit codes and help texts. Each call goes through one helper that answers
 * variable lookups from a map, so the real environment has no influence on the values it supplies.
 * On top of it, some helpers unwrap a successful parse down to a command and one unwraps an early
 * exit. When the outcome is of the other kind they record a failure and return an empty value, so
 * the calling test goes on to its own checks. Larger tests loop over tables of rows and name the
 * current row in the failure trace.
 */
#include <gtest/gtest.h>

#include <map>

#include "sorvik-publish/src/cli/cli.hpp"

namespace {

using cli::Cli;
using cli::Commands;
using cli::ParseExit;
using cli::ThemeCommand;

using Env = std::map<std::string, std::string>;

// The argument list starts with the subcommand, without a program name. The lookup lambda holds
// its own copy of the map.
cli::ParseOutcome parse(std::vector<std::string> args, Env env = {}) {
    return Cli::parse(args, [env](const std::string& name) -> std::optional<std::string> {
        auto it = env.find(name);
        // No value means the variable is not set, which the parser must be able to tell from one
        // set to the empty text.
        if (it == env.end()) return std::nullopt;
        return it->second;
    });
}

// For arguments expected to parse and to name a subcommand. An exit is reported with its code and
// both texts, so an unexpected parse error can be read in the test log.
Commands parse_command(std::vector<std::string> args, Env env = {}) {
    auto r = parse(std::move(args), std::move(env));
    if (auto* e = std::get_if<ParseExit>(&r)) {
        ADD_FAILURE() << "exit " << e->code << ": " << e->err << e->out;
        return {};
    }
    auto& c = std::get<Cli>(r);
    // A parse can succeed without a subcommand, so the optional is checked before it is
    // dereferenced.
    if (!c.command) {
        ADD_FAILURE() << "no command";
        return {};
    }
    return *c.command;
}

// Puts "serve" before the extra arguments and returns the parsed options by value, so tests can
// read fields straight from the call.
Commands::Serve serve(std::vector<std::string> extra = {}, Env env = {}) {
    std::vector<std::string> args{"serve"};
    args.insert(args.end(), extra.begin(), extra.end());
    auto c = parse_command(args, std::move(env));
    auto* s = std::get_if<Commands::Serve>(&c.value);
    if (!s) {
        ADD_FAILURE() << "not serve";
        return {};
    }
    return *s;
}

// The counterpart of parse_command. Help and version requests also end here, with code 0, so this
// does not only collect errors.
ParseExit exit_of(std::vector<std::string> args, Env env = {}) {
    auto r = parse(std::move(args), std::move(env));
    if (auto* e = std::get_if<ParseExit>(&r)) return *e;
    ADD_FAILURE() << "parsed without exit";
    return {};
}

TEST(Cli, NoArgumentsGiveNoCommand) {
    // An empty command line is a successful parse with the command left unset, not an error exit.
    auto r = parse({});
    ASSERT_TRUE(std::holds_alternative<Cli>(r));
    EXPECT_FALSE(std::get<Cli>(r).command);
}

// Tells two kinds of absence apart: base_prefix defaults to the empty text, while dev_dir,
// cdn_prefix, lang and start_urls stay unset. stop_urls is a plain list that starts empty.
TEST(Cli, ServeDefaults) {
    auto s = serve();
    EXPECT_EQ(s.work_dir, "./");
    EXPECT_EQ(s.dist_dir, "./dist/");
    EXPECT_EQ(s.theme, "dev");
    EXPECT_EQ(s.base_prefix, "");
    EXPECT_EQ(s.listen, "127.0.0.1:9081");
    EXPECT_FALSE(s.export_);
    EXPECT_FALSE(s.dev_dir);
    EXPECT_FALSE(s.cdn_prefix);
    EXPECT_FALSE(s.lang);
    EXPECT_FALSE(s.start_urls);
    EXPECT_TRUE(s.stop_urls.empty());
}

// One row per single-value serve option: command line beats environment beats default,
// and a variable that is set but empty counts.
TEST(Cli, ServeOptionPrecedence) {
    // Exactly one of the two member pointers is set in each row: opt_field for an option that can
    // stay unset, text_field for one that has a default. A new row has to keep to this, as the
    // reader below falls back to text_field.
    struct Row {
        const char* option;
        const char* env;
        std::optional<std::string> default_value;
        std::optional<std::string> Commands::Serve::*opt_field;
        std::string Commands::Serve::*text_field;
    } rows[] = {
        {"--work-dir", "SORVIK_WORK_DIR", "./", nullptr, &Commands::Serve::work_dir},
        {"--dev-dir", "SORVIK_DEV_DIR", std::nullopt, &Commands::Serve::dev_dir, nullptr},
        {"--dist-dir", "SORVIK_DIST_DIR", "./dist/", nullptr, &Commands::Serve::dist_dir},
        {"--theme", "SORVIK_THEME", "dev", nullptr, &Commands::Serve::theme},
        {"--cdn-prefix", "SORVIK_CDN_PREFIX", std::nullopt, &Commands::Serve::cdn_prefix, nullptr},
        {"--lang", "SORVIK_LANG", std::nullopt, &Commands::Serve::lang, nullptr},
        {"--base-prefix", "SORVIK_BASE_PREFIX", "", nullptr, &Commands::Serve::base_prefix},
        {"--listen", "SORVIK_LISTEN", "127.0.0.1:9081", nullptr, &Commands::Serve::listen},
    };
    for (const auto& row : rows) {
        // Brings both kinds of field to an optional, so an unset option compares equal to a
        // default_value of nullopt.
        auto value = [&](const Commands::Serve& s) -> std::optional<std::string> {
            if (row.opt_field) return s.*row.opt_field;
            return s.*row.text_field;
        };
        SCOPED_TRACE(row.option);
        EXPECT_EQ(value(serve()), row.default_value);
        EXPECT_EQ(value(serve({}, {{row.env, "from-env"}})), "from-env");
        EXPECT_EQ(value(serve({}, {{row.env, ""}})), "");
        // Both sources are given here, so the result shows which one wins.
        EXPECT_EQ(value(serve({row.option, "from-cli"}, {{row.env, "from-env"}})), "from-cli");
        EXPECT_EQ(value(serve({std::string(row.option) + "=joined"})), "joined");
        // An empty argument is a value and replaces the default; only a missing argument, as in
        // the last check of this loop, is an error.
        EXPECT_EQ(value(serve({row.option, ""})), "");
        // Given twice is an argument error.
        EXPECT_EQ(exit_of({"serve", row.option, "a", row.option, "b"}).code, 2);
        // Without its value as well.
        EXPECT_EQ(exit_of({"serve", row.option}).code, 2);
    }
}

// The parser does not split at spaces: one occurrence of the option gives one element, even when
// its text holds two addresses.
TEST(Cli, ListOptionsKeepEachOccurrenceWhole) {
    auto once = serve({"--start-urls", "/a.html /b.html"});
    // Stops the test here when the list is unset, because the next line dereferences it.
    ASSERT_TRUE(once.start_urls);
    EXPECT_EQ(*once.start_urls, (std::vector<std::string>{"/a.html /b.html"}));

    auto twice = serve({"--start-urls", "/b.html", "--start-urls=/a.html", "--stop-urls", "/x"});
    // The elements keep command-line order, "/b.html" before "/a.html", and the separate and the
    // "=" form add to the same list.
    EXPECT_EQ(*twice.start_urls, (std::vector<std::string>{"/b.html", "/a.html"}));
    EXPECT_EQ(twice.stop_urls, (std::vector<std::string>{"/x"}));

    // A variable counts as a single occurrence, so its text also arrives as one element.
    auto env = serve({}, {{"SORVIK_START_URLS", "/a.html /b.html"}, {"SORVIK_STOP_URLS", "/p /q"}});
    EXPECT_EQ(*env.start_urls, (std::vector<std::string>{"/a.html /b.html"}));
    EXPECT_EQ(env.stop_urls, (std::vector<std::string>{"/p /q"}));

    // The command line replaces the variable entirely.
    auto both = serve({"--stop-urls", "/c"}, {{"SORVIK_STOP_URLS", "/p"}});
    EXPECT_EQ(both.stop_urls, (std::vector<std::string>{"/c"}));
}

// The flag is off by default and may be given once. "-ee" is the short flag given twice in one
// argument, so it fails like "-e -e"; "--export=yes" fails because the flag takes no value.
TEST(Cli, ExportFlag) {
    EXPECT_TRUE(serve({"-e"}).export_);
    EXPECT_TRUE(serve({"--export"}).export_);
    EXPECT_EQ(exit_of({"serve", "-e", "-e"}).code, 2);
    EXPECT_EQ(exit_of({"serve", "-ee"}).code, 2);
    EXPECT_EQ(exit_of({"serve", "--export=yes"}).code, 2);
}

// One environment serves all the commands, and each value is a different letter, so an option
// wired to the wrong variable shows up as the wrong letter.
TEST(Cli, SharedVariablesFeedEverySubcommand) {
    Env env{{"SORVIK_THEME", "t"}, {"SORVIK_WORK_DIR", "w"}, {"SORVIK_LISTEN", "l"}, {"SORVIK_DEV_DIR", "d"},
            {"SORVIK_DIST_DIR", "o"}};
    EXPECT_EQ(serve({}, env).theme, "t");
    // The command line also wins when the variable is shared between commands.
    EXPECT_EQ(serve({"--theme", "cli"}, env).theme, "cli");

    // std::get throws when the variant holds another command, so a wrong subcommand fails the test
    // here instead of yielding empty fields.
    auto create = std::get<Commands::Create>(parse_command({"create", "site"}, env).value);
    EXPECT_EQ(create.base, "site");
    EXPECT_EQ(create.work_dir, "w");
    EXPECT_EQ(create.theme, "t");

    auto web = std::get<Commands::Web>(parse_command({"web"}, env).value);
    EXPECT_EQ(web.work_dir, "w");
    EXPECT_EQ(web.listen, "l");

    // Theme commands are nested: the outer variant holds Theme, whose own command variant holds
    // Pack or Add, hence the two std::get steps.
    auto pack = std::get<ThemeCommand::Pack>(std::get<Commands::Theme>(parse_command({"theme", "pack"}, env).value).command.value);
    EXPECT_EQ(pack.dev_dir, "d");
    EXPECT_EQ(pack.dist_dir, "o");

    auto add = std::get<ThemeCommand::Add>(std::get<Commands::Theme>(parse_command({"theme", "add", "x"}, env).value).command.value);
    EXPECT_EQ(add.theme, "x");
    EXPECT_EQ(add.work_dir, "w");
}

// The same option can have another default under another command: the theme is "vamto" for create
// but "dev" for serve, and dev_dir is "./src/" for pack but unset for serve.
TEST(Cli, OtherDefaults) {
    auto create = std::get<Commands::Create>(parse_command({"create", "site"}).value);
    EXPECT_EQ(create.work_dir, "./");
    EXPECT_EQ(create.theme, "vamto");
    auto web = std::get<Commands::Web>(parse_command({"web"}).value);
    EXPECT_EQ(web.work_dir, "./");
    EXPECT_EQ(web.listen, "127.0.0.1:9081");
    auto pack = std::get<ThemeCommand::Pack>(std::get<Commands::Theme>(parse_command({"theme", "pack"}).value).command.value);
    EXPECT_EQ(pack.dev_dir, "./src/");
    EXPECT_EQ(pack.dist_dir, "./dist/");
}

TEST(Cli, ExitOutcomes) {
    // Code 0 goes with text on standard output and code 2 with text on the error side. The byte FF
    // cannot occur in UTF-8 and is refused as such, while C3 A9 is one valid two-byte character
    // that the message has to quote whole.
    struct Row {
        std::vector<std::string> args;
        int code;
        bool on_stdout;
        std::string contains;
    } rows[] = {
        {{"--version"}, 0, true, "sorvik-publish 0.10.4\n"},
        {{"-V"}, 0, true, "sorvik-publish 0.10.4\n"},
        {{"-h"}, 0, true, "Usage: sorvik-publish [COMMAND]"},
        {{"help"}, 0, true, "特色功能"},
        {{"help", "theme", "add"}, 0, true, "Usage: sorvik-publish theme add [OPTIONS] <THEME>"},
        {{"theme", "help"}, 0, true, "Usage: sorvik-publish theme <COMMAND>"},
        {{"theme", "help", "pack"}, 0, true, "模板开发目录"},
        {{"serve", "--help"}, 0, true, "优先级高于work目录"},
        {{"create", "-h"}, 0, true, "工作区名称"},
        {{"theme"}, 2, false, "Usage: sorvik-publish theme <COMMAND>"},
        {{"theme", "remove"}, 2, false, "unrecognized subcommand 'remove'"},
        {{"create"}, 2, false, "<BASE>"},
        {{"theme", "add"}, 2, false, "<THEME>"},
        {{"--nope"}, 2, false, "unexpected argument '--nope'"},
        {{"serve", "--nope"}, 2, false, "unexpected argument '--nope'"},
        {{"serve", "extra"}, 2, false, "unexpected argument 'extra'"},
        {{"serve", "--version"}, 2, false, "--version"},
        {{"bogus"}, 2, false, "unrecognized subcommand 'bogus'"},
        {{"serve", "--theme", "\xFF"}, 2, false, "invalid UTF-8"},
        {{"serve", "-\xC3\xA9"}, 2, false, "unexpected argument '-\xC3\xA9' found"},
        {{"help", "nope"}, 2, false, "unrecognized subcommand 'nope'"},
    };
    for (const auto& row : rows) {
        std::string joined;
        for (const auto& a : row.args) joined += a + " ";
        SCOPED_TRACE(joined);
        auto e = exit_of(row.args);
        EXPECT_EQ(e.code, row.code);
        const std::string& text = row.on_stdout ? e.out : e.err;
        // Only a fragment is compared, so other wording around it can change without touching the
        // table.
        EXPECT_NE(text.find(row.contains), std::string::npos) << text;
        // The other text must be empty: a help request leaves nothing on the error side, and an
        // error prints nothing to standard output.
        EXPECT_TRUE((row.on_stdout ? e.err : e.out).empty());
    }
}

TEST(Cli, InvalidUtf8FromEnvironmentIsAnArgumentError) {
    // C3 opens a two-byte character whose second byte is absent. The value is refused even though
    // --theme does not appear on the command line.
    EXPECT_EQ(exit_of({"serve"}, {{"SORVIK_THEME", "\xC3"}}).code, 2);
}

// The short form shows the brief text of each option, the long form adds the further paragraphs.
// Checking that the extra text is absent from one and present in the other keeps the two from
// becoming the same.
TEST(Cli, ShortAndLongHelp) {
    auto short_help = exit_of({"serve", "-h"}).out;
    EXPECT_NE(short_help.find("开发根目录"), std::string::npos);
    EXPECT_EQ(short_help.find("优先级高于work目录"), std::string::npos);
    EXPECT_EQ(short_help.find("默认：/index.html"), std::string::npos);

    auto long_help = exit_of({"serve", "--help"}).out;
    // The line breaks and the indent are part of the match, so the layout of the second paragraph
    // is checked together with its words.
    EXPECT_NE(long_help.find("开发根目录\n\n          优先级高于work目录"), std::string::npos) << long_help;
    EXPECT_NE(long_help.find("默认：/index.html"), std::string::npos);

    auto root_short = exit_of({"-h"}).out;
    EXPECT_TRUE(root_short.starts_with("Tavlon发布 <")) << root_short;
    EXPECT_EQ(root_short.find("特色功能"), std::string::npos);
    // root_help must return the very text that "-h" prints, not a variant of it.
    EXPECT_EQ(root_short, Cli::root_help());
    auto root_long = exit_of({"--help"}).out;
    EXPECT_NE(root_long.find("系统制作。\n\n特色功能： 简单易用的模板语法;"), std::string::npos) << root_long;

    // Subcommands in declaration order.
    auto serve_at = root_short.find("  serve"), web_at = root_short.find("  web"),
         create_at = root_short.find("  create"), theme_at = root_short.find("  theme");
    // Three comparisons of neighbours fix the whole order: serve, web, create, theme.
    EXPECT_LT(serve_at, web_at);
    EXPECT_LT(web_at, create_at);
    EXPECT_LT(create_at, theme_at);
}

// Every command's short help names its about text, then its arguments and options in
// declaration order, each with its exact help text.
TEST(Cli, ShortHelpListsEveryTextInOrder) {
    // The runs of spaces in the pieces matter: help texts start two columns after the longest
    // option. Under serve that is the 27 characters of "--base-prefix <BASE_PREFIX>", so the 21 of
    // "--work-dir <WORK_DIR>" are followed by eight spaces; under web the latter is the longest
    // and gets two.
    struct Row {
        std::vector<std::string> args;
        std::vector<std::string> in_order;
    } rows[] = {
        {{"-h"},
         {"Tavlon发布 <", "> 页面结构、布局灵活自由，适用于官网、产品展示、博客(Blog)、内容管理(CMS)系统制作。\n",
          "  serve   预览导出\n", "  web     本地 Web 预览\n", "  create  创建工作区\n", "  theme   主题管理\n",
          "  help    "}},
        {{"serve", "-h"},
         {"预览导出\n", "--work-dir <WORK_DIR>        工作目录 [env: SORVIK_WORK_DIR] [default: ./]\n",
          "--dev-dir <DEV_DIR>          开发根目录 [env: SORVIK_DEV_DIR]\n",
          "--dist-dir <DIST_DIR>        导出目录 [env: SORVIK_DIST_DIR] [default: ./dist/]\n",
          "--theme <THEME>              主题名称 [env: SORVIK_THEME] [default: dev]\n",
          "--cdn-prefix <CDN_PREFIX>    静态资源CDN前缀 [env: SORVIK_CDN_PREFIX]\n",
          "--lang <LANG>                国际化语言代码 [env: SORVIK_LANG]\n",
          "--base-prefix <BASE_PREFIX>  部署目录前缀 [env: SORVIK_BASE_PREFIX]\n",
          "--listen <LISTEN>            服务监听地址 [env: SORVIK_LISTEN] [default: 127.0.0.1:9081]\n",
          "-e, --export                     导出模式\n",
          "--start-urls <START_URLS>    导出的入口地址列表。多个用空格分割。 [env: SORVIK_START_URLS]\n",
          "--stop-urls <STOP_URLS>      忽略的地址前缀列表。多个用空格分割。 [env: SORVIK_STOP_URLS]\n"}},
        {{"web", "-h"},
         {"本地 Web 预览\n", "--work-dir <WORK_DIR>  工作目录 [env: SORVIK_WORK_DIR] [default: ./]\n",
          "--listen <LISTEN>      监听地址 [env: SORVIK_LISTEN] [default: 127.0.0.1:9081]\n"}},
        {{"create", "-h"},
         {"创建工作区\n", "Usage: sorvik-publish create [OPTIONS] <BASE>\n", "  <BASE>  工作区名称\n",
          "--work-dir <WORK_DIR>  工作目录 [env: SORVIK_WORK_DIR] [default: ./]\n",
          "--theme <THEME>        主题名称 [env: SORVIK_THEME] [default: vamto]\n"}},
        {{"theme", "-h"}, {"主题管理\n", "  pack  打包模板\n", "  add   安装主题\n", "  help  "}},
        {{"theme", "pack", "-h"},
         {"打包模板\n", "--dev-dir <DEV_DIR>    模板开发目录 [env: SORVIK_DEV_DIR] [default: ./src/]\n",
          "--dist-dir <DIST_DIR>  发布目录 [env: SORVIK_DIST_DIR] [default: ./dist/]\n"}},
        {{"theme", "add", "-h"},
         {"安装主题\n", "Usage: sorvik-publish theme add [OPTIONS] <THEME>\n", "  <THEME>  主题名称\n",
          "--work-dir <WORK_DIR>  工作目录 [env: SORVIK_WORK_DIR] [default: ./]\n"}},
    };
    for (const auto& row : rows) {
        std::string joined;
        for (const auto& a : row.args) joined += a + " ";
        SCOPED_TRACE(joined);
        auto e = exit_of(row.args);
        EXPECT_EQ(e.code, 0);
        // The search position only moves forward, so a piece that occurs solely before an earlier
        // match counts as missing.
        size_t at = 0;
        for (const auto& piece : row.in_order) {
            size_t found = e.out.find(piece, at);
            // Has to stop the test: adding to npos would wrap around and give the next search a
            // meaningless start.
            ASSERT_NE(found, std::string::npos) << "missing or out of order: " << piece << "\n" << e.out;
            // Continues behind the match, counted in bytes: "主题管理\n" takes 13 in UTF-8, so a match
            // at 0 makes the next search start at 13.
            at = found + piece.size();
        }
    }
}

}  // namespace
