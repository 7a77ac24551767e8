/*
 * Turns a comma-separated directive text into a filter and answers which level a target gets.
 * parse() collects the default and the per-target levels, sorts the targets longest first and
 * records the highest level among them. level_for() relies on that order, as it returns the first
 * directive that covers the target. A bad directive costs only itself: it is skipped with a
 * warning and parsing goes on.
 */
#include "base/src/log_filter.hpp"

#include <algorithm>
#include <fmt/format.h>

namespace utils::log {

namespace {

constexpr std::string_view kBadLevel =
    "error parsing level filter: expected one of \"off\", \"error\", \"warn\", \"info\", \"debug\", or \"trace\"";

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

bool valid_target(std::string_view t) {
    if (t.empty()) return false;
    return std::all_of(t.begin(), t.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
               c == ':' || c == '-' || c == '.' || static_cast<unsigned char>(c) >= 0x80;
    });
}

// A match must end at a "::" boundary or at the end of the target: "net" covers "net" and
// "net::http" but not "network".
bool covers(std::string_view directive, std::string_view target) {
    if (!target.starts_with(directive)) return false;
    return target.size() == directive.size() || target.substr(directive.size()).starts_with("::");
}

}  // namespace

std::optional<Level> parse_level(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    if (lower == "off") return Level::Off;
    if (lower == "error") return Level::Error;
    if (lower == "warn") return Level::Warn;
    if (lower == "info") return Level::Info;
    if (lower == "debug") return Level::Debug;
    if (lower == "trace") return Level::Trace;
    return std::nullopt;
}

Filter Filter::parse(std::string_view directives, std::vector<std::string>* warnings) {
    Filter f;
    auto warn = [&](std::string_view item, std::string_view reason) {
        if (warnings) warnings->push_back(fmt::format("ignoring `{}`: {}", item, reason));
    };
    size_t pos = 0;
    // After the last item comma is the size and pos one more, which ends the loop. "info,a=debug"
    // has 12 characters: items start at 0 and 5, then pos is 13. An empty text gives one empty
    // item, which is skipped.
    while (pos <= directives.size()) {
        size_t comma = directives.find(',', pos);
        if (comma == std::string_view::npos) comma = directives.size();
        std::string_view item = trim(directives.substr(pos, comma - pos));
        pos = comma + 1;
        if (item.empty()) continue;

        size_t eq = item.find('=');
        if (eq == std::string_view::npos) {
            if (auto level = parse_level(item)) {
                // A later bare level overwrites an earlier one, so "info,warn" leaves Warn.
                f.default_ = *level;
            } else {
                warn(item, kBadLevel);
            }
            continue;
        }
        std::string_view target = trim(item.substr(0, eq));
        std::string_view level_text = trim(item.substr(eq + 1));
        // The item is split at its first '=', so a second one lands in the level text: "a=b=info"
        // is rejected here.
        if (!valid_target(target) || level_text.find('=') != std::string_view::npos) {
            warn(item, "invalid filter directive");
            continue;
        }
        auto level = parse_level(level_text);
        if (!level) {
            warn(item, kBadLevel);
            continue;
        }
        // A later directive for the same target replaces the earlier one.
        auto same = std::find_if(f.targets_.begin(), f.targets_.end(),
                                 [&](const Directive& d) { return d.target == target; });
        if (same != f.targets_.end()) {
            same->level = *level;
        } else {
            f.targets_.push_back({std::string(target), *level});
        }
    }
    std::stable_sort(f.targets_.begin(), f.targets_.end(),
                     [](const Directive& a, const Directive& b) { return a.target.size() > b.target.size(); });
    // Without any directive at all only errors are shown, so a failure is never silent.
    if (!f.default_ && f.targets_.empty()) f.default_ = Level::Error;
    // Levels grow with verbosity. With "warn,db=trace" the maximum starts at Warn and ends at
    // Trace, so the quick reject by max_level() lets db lines through.
    f.max_ = f.default_.value_or(Level::Off);
    for (const auto& d : f.targets_) f.max_ = std::max(f.max_, d.level);
    return f;
}

Level Filter::level_for(std::string_view target) const {
    for (const auto& d : targets_)
        if (covers(d.target, target)) return d.level;
    // Reached when no directive covers the target: with "db=debug" alone there is no default, and
    // other targets get Off.
    return default_.value_or(Level::Off);
}

}  // namespace utils::log
