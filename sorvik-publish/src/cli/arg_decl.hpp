#pragma once
// Declarations of a command tree: commands with their options, positional arguments,
// environment fallbacks, defaults and help texts. The parser and the help printer read
// nothing else.
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace cli {

enum class ArgKind {
    Value,       // one value; given twice is an error
    Flag,        // no value; given twice is an error
    List,        // one value per occurrence, any number of occurrences
    Positional,  // a bare word, in declaration order
};

struct ArgSpec {
    std::string id;  // the record field it fills
    ArgKind kind = ArgKind::Value;
    std::string long_name;  // without "--"; empty for positionals
    char short_name = 0;
    std::string value_name;
    std::optional<std::string> env;
    std::optional<std::string> default_value;
    std::string help;
    std::string long_help;  // shown by --help; empty: the help text
    bool required = false;  // positionals only
};

struct CommandSpec {
    std::string name;
    std::string about;
    std::string long_about;  // shown by --help; empty: the about text
    std::string author;
    std::optional<std::string> version;  // the root only
    std::vector<ArgSpec> args;
    std::vector<CommandSpec> subcommands;  // a "help" subcommand is added when not empty
    bool subcommand_required = false;
};

// Reads one environment variable: nothing when unset, the value (maybe empty) when set.
using EnvLookup = std::function<std::optional<std::string>(const std::string& name)>;

}  // namespace cli
