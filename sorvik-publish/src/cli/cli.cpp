/*
 * Converts the parser's string map into typed command records. The path of subcommand names picks
 * the record, and a small reader fetches each field by its argument id. Those ids must match the
 * ones declared in the command tree, because an unknown id reads as absent instead of failing.
 */
#include "sorvik-publish/src/cli/cli.hpp"

#include "sorvik-publish/src/cli/help_printer.hpp"

namespace cli {

namespace {

// Reads values by id from matches it does not own. A missing id gives an empty string, an empty
// optional or false, depending on the reader used.
class Fields {
public:
    explicit Fields(Matches& m) : m_(m) {}
    std::string text(const std::string& id) { return opt(id).value_or(std::string()); }
    std::optional<std::string> opt(const std::string& id) {
        auto it = m_.values.find(id);
        if (it == m_.values.end() || it->second.empty()) return std::nullopt;
        return it->second.front();
    }
    // Keeps "not given" apart from a list with entries; `start_urls` passes that difference on,
    // while `stop_urls` turns it into an empty list.
    std::optional<std::vector<std::string>> opt_list(const std::string& id) {
        auto it = m_.values.find(id);
        if (it == m_.values.end()) return std::nullopt;
        return it->second;
    }
    // Presence alone counts, because the parser stores a value for a flag only when it was given.
    bool flag(const std::string& id) { return m_.has(id); }

private:
    Matches& m_;
};

// Needs at least one name in the path, since `front` on an empty vector is undefined; `Cli::parse`
// checks this first.
Commands to_command(Matches& m) {
    Fields f(m);
    const std::string& name = m.path.front();
    if (name == "serve") {
        return {Commands::Serve{
            .work_dir = f.text("work_dir"),
            .dev_dir = f.opt("dev_dir"),
            .dist_dir = f.text("dist_dir"),
            .theme = f.text("theme"),
            .cdn_prefix = f.opt("cdn_prefix"),
            .lang = f.opt("lang"),
            .base_prefix = f.text("base_prefix"),
            .listen = f.text("listen"),
            .export_ = f.flag("export"),
            .start_urls = f.opt_list("start_urls"),
            .stop_urls = f.opt_list("stop_urls").value_or(std::vector<std::string>{}),
        }};
    }
    if (name == "web") return {Commands::Web{.work_dir = f.text("work_dir"), .listen = f.text("listen")}};
    if (name == "create")
        return {Commands::Create{.base = f.text("base"), .work_dir = f.text("work_dir"), .theme = f.opt("theme")}};
    // theme: the parser guarantees one of its subcommands.
    if (m.path.at(1) == "pack")
        return {Commands::Theme{{ThemeCommand::Pack{.dev_dir = f.opt("dev_dir"), .dist_dir = f.opt("dist_dir")}}}};
    return {Commands::Theme{{ThemeCommand::Add{.theme = f.text("theme"), .work_dir = f.text("work_dir")}}}};
}

}  // namespace

ParseOutcome Cli::parse(const std::vector<std::string>& args, const EnvLookup& env) {
    auto parsed = parse_args(command_tree(), args, env);
    if (auto* exit = std::get_if<ParseExit>(&parsed)) return std::move(*exit);
    auto& m = std::get<Matches>(parsed);
    Cli cli;
    // An empty path means no subcommand was named, and `command` then stays empty.
    if (!m.path.empty()) cli.command = to_command(m);
    return cli;
}

std::string Cli::root_help() { return render_help({&command_tree()}, false); }

}  // namespace cli
