#pragma once
// A small declarative command-line parser over a CommandSpec tree. It never touches the
// process: arguments and environment come in, and either the matched values or an
// "exit with this code and this output" outcome come out.
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "sorvik-publish/src/cli/arg_decl.hpp"

namespace cli {

struct Matches {
    std::vector<std::string> path;  // subcommand names from the root: {"theme", "add"}
    // Every argument that has a value after command line, environment and default:
    // one entry for a value, one per occurrence for a list, {""} for a given flag.
    std::map<std::string, std::vector<std::string>> values;

    bool has(const std::string& id) const { return values.count(id) != 0; }
};

// The parser's own answer: help or version (code 0, stdout) or an argument error
// (code 2, stderr).
struct ParseExit {
    int code = 0;
    std::string out;
    std::string err;
};

// `args` excludes the program name.
std::variant<Matches, ParseExit> parse_args(const CommandSpec& root, const std::vector<std::string>& args,
                                            const EnvLookup& env);

}  // namespace cli
