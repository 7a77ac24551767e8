/*
 * Renders usage lines and help pages as plain strings from a chain of commands, of which the last
 * is described and the earlier ones only supply its full name. Arguments and subcommands are first
 * turned into rows of label and text, and one section printer then lays the rows out. The short
 * form puts each row on one line in columns, and the long form puts the text below its label.
 */
#include "sorvik-publish/src/cli/help_printer.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace cli {

namespace {

constexpr std::string_view kHelpSubAbout = "Print this message or the help of the given subcommand(s)";

// Joins the names with single spaces, as in `sorvik-publish theme add`.
std::string command_path(const std::vector<const CommandSpec*>& chain) {
    std::string out;
    for (const auto* c : chain) {
        if (!out.empty()) out += ' ';
        out += c->name;
    }
    return out;
}

std::string option_label(const ArgSpec& a) {
    if (a.kind == ArgKind::Positional) return fmt::format("<{}>", a.value_name);
    // Four spaces take the place of `-e, `, so long names line up whether or not there is a short
    // one.
    std::string out = a.short_name ? fmt::format("-{}, ", a.short_name) : "    ";
    out += "--" + a.long_name;
    if (a.kind != ArgKind::Flag) out += fmt::format(" <{}>", a.value_name);
    return out;
}

std::string decorations(const ArgSpec& a) {
    std::string out;
    if (a.env) out += fmt::format(" [env: {}]", *a.env);
    // An empty default is left out, as `[default: ]` would tell the reader nothing.
    if (a.default_value && !a.default_value->empty()) out += fmt::format(" [default: {}]", *a.default_value);
    return out;
}

// One line of a section, able to carry both forms. Argument rows fill `long_lines` only when the
// long form is asked for.
struct Row {
    std::string label;
    std::string text;           // short form: one line
    std::vector<std::string> long_lines;  // long form: lines below the label
};

// Splits at newlines and keeps empty lines: `a\n\nb` gives three entries, and an empty text gives
// one empty entry.
void append_lines(std::vector<std::string>& lines, std::string_view text) {
    size_t pos = 0;
    for (;;) {
        size_t nl = text.find('\n', pos);
        lines.emplace_back(text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos));
        if (nl == std::string_view::npos) break;
        pos = nl + 1;
    }
}

void render_section(std::string& out, std::string_view title, const std::vector<Row>& rows, bool long_form) {
    // With no rows the title is dropped too, so a command without positionals shows no Arguments
    // heading.
    if (rows.empty()) return;
    out += fmt::format("\n{}:\n", title);
    if (!long_form) {
        size_t width = 0;
        // The longest label sets the column: beside `create`, `serve` is padded to six characters,
        // then two spaces and the text follow.
        for (const auto& r : rows) width = std::max(width, r.label.size());
        for (const auto& r : rows) {
            if (r.text.empty()) {
                out += fmt::format("  {}\n", r.label);
            } else {
                out += fmt::format("  {:<{}}  {}\n", r.label, width, r.text);
            }
        }
        return;
    }
    for (size_t i = 0; i < rows.size(); ++i) {
        if (i) out += '\n';
        out += fmt::format("  {}\n", rows[i].label);
        for (const auto& line : rows[i].long_lines) {
            // Empty lines are written without the indent, which avoids trailing spaces.
            out += line.empty() ? std::string("\n") : fmt::format("          {}\n", line);
        }
    }
}

Row arg_row(const ArgSpec& a, bool long_form) {
    Row r{option_label(a), a.help + decorations(a), {}};
    if (long_form) {
        append_lines(r.long_lines, a.long_help.empty() ? a.help : a.long_help);
        // A blank line sets the notes on variable and default apart from the description, and is
        // added only if at least one note follows.
        if (a.env || (a.default_value && !a.default_value->empty())) r.long_lines.emplace_back();
        if (a.env) r.long_lines.push_back(fmt::format("[env: {}]", *a.env));
        if (a.default_value && !a.default_value->empty())
            r.long_lines.push_back(fmt::format("[default: {}]", *a.default_value));
    }
    return r;
}

Row plain_row(std::string label, std::string text) {
    Row r{std::move(label), text, {}};
    // The text is needed twice, so it is copied into the row first and moved only here.
    r.long_lines.push_back(std::move(text));
    return r;
}

}  // namespace

std::string render_usage(const std::vector<const CommandSpec*>& chain) {
    const CommandSpec& cmd = *chain.back();
    std::string out = command_path(chain);
    // Only declared options count, not the built-in help: `theme` gives `sorvik-publish theme
    // <COMMAND>`, while `create` gives `sorvik-publish create [OPTIONS] <BASE>`.
    bool has_options = std::any_of(cmd.args.begin(), cmd.args.end(),
                                   [](const ArgSpec& a) { return a.kind != ArgKind::Positional; });
    if (has_options) out += " [OPTIONS]";
    for (const auto& a : cmd.args) {
        if (a.kind != ArgKind::Positional) continue;
        out += a.required ? fmt::format(" <{}>", a.value_name) : fmt::format(" [{}]", a.value_name);
    }
    if (!cmd.subcommands.empty()) out += cmd.subcommand_required ? " <COMMAND>" : " [COMMAND]";
    return out;
}

std::string render_help(const std::vector<const CommandSpec*>& chain, bool long_form) {
    const CommandSpec& cmd = *chain.back();
    std::string out;
    // The long form falls back to the short description when a command has no long one.
    const std::string& about = long_form && !cmd.long_about.empty() ? cmd.long_about : cmd.about;
    if (!about.empty()) out += about + "\n";
    if (!cmd.author.empty()) out += cmd.author + "\n";
    // Separates the header from the usage line, and is skipped when there is no header.
    if (!out.empty()) out += '\n';
    out += fmt::format("Usage: {}\n", render_usage(chain));

    if (!cmd.subcommands.empty()) {
        std::vector<Row> rows;
        for (const auto& sub : cmd.subcommands) rows.push_back(plain_row(sub.name, sub.about));
        rows.push_back(plain_row("help", std::string(kHelpSubAbout)));
        // Subcommands are listed in the short layout even on a long help page.
        render_section(out, "Commands", rows, false);
    }

    std::vector<Row> positionals, options;
    for (const auto& a : cmd.args)
        (a.kind == ArgKind::Positional ? positionals : options).push_back(arg_row(a, long_form));
    // Added for every command, since the parser handles help itself and no command declares it.
    // The Options section is therefore never empty.
    options.push_back(plain_row("-h, --help",
                                long_form ? "Print help (see a summary with '-h')" : "Print help (see more with '--help')"));
    if (cmd.version) options.push_back(plain_row("-V, --version", "Print version"));
    render_section(out, "Arguments", positionals, long_form);
    render_section(out, "Options", options, long_form);
    return out;
}

}  // namespace cli
