/*
 * Walks the argument list once from left to right and produces either matched values or an exit
 * code with its text. Each token is sorted into a long option, a group of short options, a
 * subcommand or a positional, and the last command on the chain decides which names are legal at
 * that point. Errors, help and version leave the walk by throwing, and the entry function turns
 * the throw into a returned value. Environment values and defaults are filled in only after the
 * last token, so whatever the command line gave wins over them.
 */
#include "sorvik-publish/src/cli/arg_parser.hpp"

#include <fmt/format.h>

#include "base/src/utf8.hpp"
#include "sorvik-publish/src/cli/help_printer.hpp"

namespace cli {

namespace {

constexpr std::string_view kBadUtf8 = "invalid UTF-8 was detected in one or more arguments";

using Chain = std::vector<const CommandSpec*>;

// Thrown only inside this file to unwind out of the token walk; parse_args turns it
// into its result.
struct Stop {
    ParseExit exit;
};

// The usage line comes from the chain as it stands at the failing token, so a bad option after
// `theme add` shows the usage of `theme add`. Since this never returns, callers may rely on the
// condition they have just tested.
[[noreturn]] void arg_error(const Chain& chain, std::string_view message) {
    throw Stop{{2, "",
                fmt::format("error: {}\n\nUsage: {}\n\nFor more information, try '--help'.\n", message,
                            render_usage(chain))}};
}

// Labels an argument for messages: `<BASE>` for a positional, `-e, --export` for a flag and
// `--listen <LISTEN>` for an option with a value.
std::string display(const ArgSpec& a) {
    if (a.kind == ArgKind::Positional) return fmt::format("<{}>", a.value_name);
    std::string out = a.short_name ? fmt::format("-{}, --{}", a.short_name, a.long_name) : "--" + a.long_name;
    if (a.kind != ArgKind::Flag) out += fmt::format(" <{}>", a.value_name);
    return out;
}

// The whole (already validated) UTF-8 character starting at byte `j`, so a message
// never cuts a character in half.
std::string_view char_at(std::string_view tok, size_t j) {
    auto lead = static_cast<unsigned char>(tok[j]);
    // The lead byte alone gives the length: 0xE4 is below 0xF0, so three bytes are taken. This
    // works only when `j` is at the start of a character.
    size_t len = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    return tok.substr(j, len);
}

// Keeps references to the arguments and the environment lookup, so both must outlive it. The
// result is moved out at the end of `run`, so one walker serves one run.
class Walker {
public:
    Walker(const CommandSpec& root, const std::vector<std::string>& args, const EnvLookup& env)
        : args_(args), env_(env) {
        chain_.push_back(&root);
    }

    Matches run() {
        bool only_positional = false;
        // The index is a member because an option may take the next token as its value and move
        // the index on, after which this loop resumes behind that value.
        for (i_ = 0; i_ < args_.size(); ++i_) {
            const std::string& tok = args_[i_];
            if (!utils::is_valid_utf8(tok)) arg_error(chain_, kBadUtf8);
            if (!only_positional && tok == "--") {
                only_positional = true;
            } else if (!only_positional && tok.starts_with("--")) {
                long_option(tok);
            } else if (!only_positional && tok.size() > 1 && tok[0] == '-') {
                // A lone `-` fails the size test above and is handled as a word.
                short_options(tok);
            } else {
                word(tok);
            }
        }
        const CommandSpec& cmd = *chain_.back();
        // Bare `theme` ends here with its short help on stderr and code 2, before any environment
        // value is looked up.
        if (!cmd.subcommands.empty() && cmd.subcommand_required)
            throw Stop{{2, "", render_help(chain_, false)}};
        fill_missing();
        return std::move(m_);
    }

private:
    const CommandSpec& cmd() const { return *chain_.back(); }

    void help(bool long_form) { throw Stop{{0, render_help(chain_, long_form), ""}}; }

    // Both callers first check that the chain has one entry and that this command has a version,
    // so the dereference below is valid.
    void version() {
        const CommandSpec& root = *chain_.front();
        throw Stop{{0, fmt::format("{} {}\n", root.name, *root.version), ""}};
    }

    void long_option(const std::string& tok) {
        std::string name = tok.substr(2);
        std::optional<std::string> inline_value;
        // Only the first `=` splits, so `--theme=a=b` yields the value `a=b`. `--theme=` yields an
        // empty value, which is not the same as no value.
        if (auto eq = name.find('='); eq != std::string::npos) {
            inline_value = name.substr(eq + 1);
            name.resize(eq);
        }
        if (name == "help" && !inline_value) help(true);
        if (name == "version" && !inline_value && chain_.size() == 1 && cmd().version) version();
        // Only the current command's options are searched; those of a parent command are not
        // accepted after a subcommand.
        for (const auto& a : cmd().args)
            if (a.kind != ArgKind::Positional && a.long_name == name) return take(a, inline_value);
        arg_error(chain_, fmt::format("unexpected argument '{}' found", tok));
    }

    void short_options(const std::string& tok) {
        for (size_t j = 1; j < tok.size(); ++j) {
            char c = tok[j];
            // Tested before the declared options, so a command cannot use `h` as a short name of
            // its own.
            if (c == 'h') help(false);
            if (c == 'V' && chain_.size() == 1 && cmd().version) version();
            const ArgSpec* spec = nullptr;
            for (const auto& a : cmd().args)
                if (a.kind != ArgKind::Positional && a.short_name == c) spec = &a;
            if (!spec) arg_error(chain_, fmt::format("unexpected argument '-{}' found", char_at(tok, j)));
            if (spec->kind == ArgKind::Flag) {
                // A flag takes no value, so `-e=x` is refused here and the message quotes `x`.
                if (j + 1 < tok.size() && tok[j + 1] == '=')
                    arg_error(chain_, fmt::format("unexpected value '{}' for '{}' found; no more were expected",
                                                  tok.substr(j + 2), display(*spec)));
                take(*spec, std::nullopt);
                continue;
            }
            // An option with a value takes all that is left of the token: with a short name `p`,
            // both `-p80` and `-p=80` give `80`. When nothing is left, `take` looks at the next
            // token.
            std::string rest = tok.substr(j + 1);
            if (rest.starts_with("=")) rest.erase(0, 1);
            return take(*spec, rest.empty() ? std::nullopt : std::optional(rest));
        }
    }

    void word(const std::string& tok) {
        // Once a command has subcommands, every word must name one of them or be `help`;
        // positionals are matched only on commands without subcommands.
        if (!cmd().subcommands.empty()) {
            if (tok == "help") return help_subcommand();
            for (const auto& sub : cmd().subcommands) {
                if (sub.name == tok) {
                    chain_.push_back(&sub);
                    m_.path.push_back(sub.name);
                    positional_ = 0;
                    return;
                }
            }
            arg_error(chain_, fmt::format("unrecognized subcommand '{}'", tok));
        }
        // Finds the first positional not yet filled by counting. In `create site extra`, `site`
        // fills BASE and raises the count to 1, so `extra` finds no slot and is rejected.
        size_t seen = 0;
        for (const auto& a : cmd().args) {
            if (a.kind != ArgKind::Positional) continue;
            if (seen++ == positional_) {
                ++positional_;
                m_.values[a.id] = {tok};
                given_.push_back(a.id);
                return;
            }
        }
        arg_error(chain_, fmt::format("unexpected argument '{}' found", tok));
    }

    // "help [COMMAND]...": the long help of the named command, exit 0.
    void help_subcommand() {
        // Advances the same index as `run` and extends the chain per name, so `help theme add`
        // ends with the help of `add`.
        for (++i_; i_ < args_.size(); ++i_) {
            const CommandSpec* next = nullptr;
            for (const auto& sub : cmd().subcommands)
                if (sub.name == args_[i_]) next = &sub;
            if (!next) arg_error(chain_, fmt::format("unrecognized subcommand '{}'", args_[i_]));
            chain_.push_back(next);
        }
        help(true);
    }

    // Records one occurrence of an option. A repeated flag or single value is an error, while a
    // list gains one more entry.
    void take(const ArgSpec& a, std::optional<std::string> inline_value) {
        bool seen = std::find(given_.begin(), given_.end(), a.id) != given_.end();
        if (a.kind == ArgKind::Flag) {
            if (inline_value)
                arg_error(chain_, fmt::format("unexpected value '{}' for '{}' found; no more were expected",
                                              *inline_value, display(a)));
            if (seen) arg_error(chain_, fmt::format("the argument '{}' cannot be used multiple times", display(a)));
            m_.values[a.id] = {""};
            given_.push_back(a.id);
            return;
        }
        if (a.kind == ArgKind::Value && seen)
            arg_error(chain_, fmt::format("the argument '{}' cannot be used multiple times", display(a)));
        std::string value;
        // An attached value may start with a dash. A separate one may not, unless it is just `-`,
        // so `--theme -x` reports a missing value.
        if (inline_value) {
            value = *inline_value;
        } else if (i_ + 1 < args_.size() && !(args_[i_ + 1].size() > 1 && args_[i_ + 1][0] == '-')) {
            // Moving the index keeps `run` from reading this token again, which is also why its
            // UTF-8 check has to happen here.
            value = args_[++i_];
            if (!utils::is_valid_utf8(value)) arg_error(chain_, kBadUtf8);
        } else {
            arg_error(chain_, fmt::format("a value is required for '{}' but none was supplied", display(a)));
        }
        m_.values[a.id].push_back(std::move(value));
        if (!seen) given_.push_back(a.id);
    }

    // Environment fallback (set counts, even when empty), then the default; a required
    // positional still missing is an error.
    void fill_missing() {
        // Collected rather than reported at once, so a single message names all the missing
        // positionals.
        std::vector<std::string> missing;
        for (const auto& a : cmd().args) {
            if (m_.has(a.id)) continue;
            if (a.env) {
                if (auto v = env_(*a.env)) {
                    if (!utils::is_valid_utf8(*v)) arg_error(chain_, kBadUtf8);
                    // The variable becomes one entry even for a list; it is not split here.
                    m_.values[a.id] = {*v};
                    continue;
                }
            }
            if (a.default_value) {
                m_.values[a.id] = {*a.default_value};
                continue;
            }
            if (a.kind == ArgKind::Positional && a.required) missing.push_back(display(a));
        }
        if (!missing.empty()) {
            std::string list;
            for (const auto& m : missing) list += "\n  " + m;
            arg_error(chain_, "the following required arguments were not provided:" + list);
        }
    }

    const std::vector<std::string>& args_;
    const EnvLookup& env_;
    Chain chain_;
    Matches m_;
    std::vector<std::string> given_;  // ids given on the command line
    size_t i_ = 0;
    // Number of positionals already filled on the current command; entering a subcommand resets
    // it.
    size_t positional_ = 0;
};

}  // namespace

std::variant<Matches, ParseExit> parse_args(const CommandSpec& root, const std::vector<std::string>& args,
                                            const EnvLookup& env) {
    // Only `Stop` is caught; other exceptions pass through to the caller.
    try {
        return Walker(root, args, env).run();
    } catch (Stop& stop) {
        return std::move(stop.exit);
    }
}

}  // namespace cli
