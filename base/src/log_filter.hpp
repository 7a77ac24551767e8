#pragma once
// The log filter: a default level plus target=level directives. A directive covers its
// target and every "::" sub-target; the longest matching target wins.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/src/log.hpp"

namespace utils::log {

class Filter {
public:
    // Builds a filter from "info,sorvik_publish=debug". Directives that cannot be
    // parsed are skipped; one "ignoring `{}`: {}" text per skipped directive is
    // appended to `warnings` when given.
    static Filter parse(std::string_view directives, std::vector<std::string>* warnings = nullptr);

    // The most verbose level enabled for `target`.
    Level level_for(std::string_view target) const;
    // The most verbose level any target can reach (a quick reject before matching).
    Level max_level() const { return max_; }

private:
    struct Directive {
        std::string target;
        Level level;
    };
    std::optional<Level> default_;
    std::vector<Directive> targets_;  // longest target first
    Level max_ = Level::Off;
};

std::optional<Level> parse_level(std::string_view text);

}  // namespace utils::log
