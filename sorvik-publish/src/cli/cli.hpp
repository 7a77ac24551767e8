#pragma once
// The parsed command line of sorvik-publish and its parse entry.
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "sorvik-publish/src/cli/arg_parser.hpp"
#include "sorvik-publish/src/cli/arg_decl.hpp"

namespace cli {

// The records live at namespace level so they are complete (and default-constructible)
// before the variants that hold them; the variants name them by their short names.
struct ThemePack {
    std::optional<std::string> dev_dir;
    std::optional<std::string> dist_dir;
};
struct ThemeAdd {
    std::string theme;
    std::string work_dir;
};

struct ThemeCommand {
    using Pack = ThemePack;
    using Add = ThemeAdd;
    std::variant<Pack, Add> value;
};

struct ServeCommand {
    std::string work_dir;
    std::optional<std::string> dev_dir;
    std::string dist_dir;
    std::string theme;
    std::optional<std::string> cdn_prefix;
    std::optional<std::string> lang;
    std::string base_prefix;
    std::string listen;
    bool export_ = false;  // the `export` flag (a C++ keyword)
    std::optional<std::vector<std::string>> start_urls;
    std::vector<std::string> stop_urls;
};
struct WebCommand {
    std::string work_dir;
    std::string listen;
};
struct CreateCommand {
    std::string base;
    std::string work_dir;
    std::optional<std::string> theme;
};
struct ThemeGroup {
    ThemeCommand command;
};

struct Commands {
    using Serve = ServeCommand;
    using Web = WebCommand;
    using Create = CreateCommand;
    using Theme = ThemeGroup;
    std::variant<Serve, Web, Create, Theme> value;
};

struct Cli;
using ParseOutcome = std::variant<Cli, ParseExit>;

struct Cli {
    std::optional<Commands> command;

    // `args` excludes the program name. Help, version and argument errors come back
    // as a ParseExit for the caller to print and exit with.
    static ParseOutcome parse(const std::vector<std::string>& args, const EnvLookup& env);
    // The declared command tree (for the root help).
    static const CommandSpec& command_tree();
    // The root command's short help.
    static std::string root_help();
};

}  // namespace cli
