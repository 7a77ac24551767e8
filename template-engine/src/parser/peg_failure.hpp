#pragma once
// The failure record of a PEG run that did not match: the farthest position reached and
// the rules expected (failed attempts) and unexpected (matches inside a negative
// look-ahead) there, or the reason the run was stopped early.
#include <cstddef>
#include <vector>

namespace temra::peg {

enum class FailureCause {
    NoMatch,   // the entry rule did not match; `expected` / `unexpected` say why
    TooDeep,   // rule calls nested deeper than the runtime's depth limit at `pos`
    StackFull, // rule calls nested until the thread's stack was nearly used up, at `pos`
};

template <class R>
struct Failure {
    std::size_t pos = 0;       // byte offset into the source, at a character boundary
    std::vector<R> expected;   // ascending rule id, each id once
    std::vector<R> unexpected; // ascending rule id, each id once
    FailureCause cause = FailureCause::NoMatch;
    std::size_t depth_limit = 0;  // the limit in force (for the TooDeep message)

    bool operator==(const Failure&) const = default;
};

}  // namespace temra::peg
