#pragma once
// The state of one PEG run: source, position, context, look-ahead mode, the spans made
// so far and the farthest-failure record; and `rule`, which runs a rule's definition with
// the behaviour its kind asks for. The matchers a definition is built from live in
// peg_combinators.hpp.
//
// Invariant every matcher keeps: when it fails, the position and the span vector are as
// they were before it was tried (only the failure record may have changed).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "template-engine/src/parser/peg_failure.hpp"
#include "template-engine/src/parser/peg_spans.hpp"

namespace temra::peg {

// How a rule treats the context it is called in.
enum class Kind : std::uint8_t {
    Normal,          // caller's context; span unless that context is atomic
    Atomic,          // span unless caller is atomic; body atomic (no skipping, no inner spans)
    CompoundAtomic,  // body compound-atomic (no skipping, inner spans); always a span
    NonAtomic,       // body non-atomic (implicit whitespace); always a span
    Silent,          // caller's context; no span, never recorded
};

enum class Context : std::uint8_t { NonAtomic, CompoundAtomic, Atomic };
enum class Lookahead : std::uint8_t { None, Positive, Negative };

class State {
public:
    // Matches one character of the grammar's WHITESPACE rule (a silent rule).
    using WhitespaceFn = bool (*)(State&);

    struct Mark {
        std::size_t pos;
        std::size_t spans;
    };

    State(std::string_view source, WhitespaceFn whitespace, std::size_t max_depth)
        : src_(source), whitespace_(whitespace), max_depth_(max_depth) {
        spans_.reserve(source.size() / 4 + 16);
    }

    // ---- position and text ----
    std::string_view source() const { return src_; }
    std::size_t pos() const { return pos_; }
    bool at_end() const { return pos_ >= src_.size(); }
    unsigned char peek() const { return static_cast<unsigned char>(src_[pos_]); }  // !at_end()
    void advance(std::size_t n) { pos_ += n; }
    Mark mark() const { return {pos_, spans_.size()}; }
    void reset(Mark m) {
        pos_ = m.pos;
        spans_.resize(m.spans);
    }

    Context context() const { return ctx_; }
    Lookahead lookahead() const { return look_; }
    std::size_t depth() const { return depth_; }

    // Implicit whitespace: WHITESPACE zero or more times, only in non-atomic context.
    void skip() {
        if (ctx_ == Context::NonAtomic)
            while (whitespace_(*this)) {
            }
    }

    // Runs `body` (a matcher) as the rule `id` of kind K.
    template <Kind K, class P>
    bool rule(std::uint16_t id, const P& body) {
        if (stopped_) return false;
        if (depth_ >= max_depth_) {
            stop_too_deep();
            return false;
        }
        ++depth_;
        bool ok;
        if constexpr (K == Kind::Silent) {
            ok = body(*this);
        } else if constexpr (K == Kind::Normal) {
            ok = core(id, body);
        } else if constexpr (K == Kind::Atomic) {
            ok = core(id, [&body](State& s) { return s.in_context(Context::Atomic, body); });
        } else if constexpr (K == Kind::CompoundAtomic) {
            ok = in_context(Context::CompoundAtomic, [id, &body](State& s) { return s.core(id, body); });
        } else {
            ok = in_context(Context::NonAtomic, [id, &body](State& s) { return s.core(id, body); });
        }
        --depth_;
        return ok;
    }

    // &body (positive) or !body (negative): consumes nothing, leaves no spans.
    template <class P>
    bool look(bool positive, const P& body) {
        const Lookahead saved = look_;
        if (positive)
            look_ = saved == Lookahead::Negative ? Lookahead::Negative : Lookahead::Positive;
        else
            look_ = saved == Lookahead::Negative ? Lookahead::Positive : Lookahead::Negative;
        const Mark m = mark();
        const bool ok = body(*this);
        look_ = saved;
        reset(m);
        return positive ? ok : !ok;
    }

    template <class P>
    bool in_context(Context c, const P& body) {
        const Context saved = ctx_;
        ctx_ = c;
        const bool ok = body(*this);
        ctx_ = saved;
        return ok;
    }

    // ---- results ----
    bool stopped() const { return stopped_; }
    std::size_t stop_pos() const { return stop_pos_; }
    std::size_t max_depth() const { return max_depth_; }
    std::vector<SpanNode> take_spans() { return std::move(spans_); }
    std::size_t failure_pos() const { return attempt_pos_; }
    // The ids recorded at the farthest position, sorted, each once.
    std::vector<std::uint16_t> expected() const { return sorted_unique(pos_attempts_); }
    std::vector<std::uint16_t> unexpected() const { return sorted_unique(neg_attempts_); }

private:
    template <class P>
    bool core(std::uint16_t id, const P& body) {
        const std::size_t start = pos_;
        std::size_t pos_index = 0;
        std::size_t neg_index = 0;
        if (start == attempt_pos_) {
            pos_index = pos_attempts_.size();
            neg_index = neg_attempts_.size();
        }
        const bool emit = look_ == Lookahead::None && ctx_ != Context::Atomic;
        const std::size_t index = spans_.size();
        if (emit) spans_.push_back(SpanNode{start, start, 0, id});
        const std::size_t prev_attempts = attempts_at(start);
        const bool ok = body(*this);
        if (ok) {
            if (look_ == Lookahead::Negative) track(id, start, pos_index, neg_index, prev_attempts);
            if (emit) {
                SpanNode& node = spans_[index];
                node.end = pos_;
                node.descendants = static_cast<std::uint32_t>(spans_.size() - index - 1);
            }
        } else {
            if (look_ != Lookahead::Negative) track(id, start, pos_index, neg_index, prev_attempts);
            pos_ = start;
            spans_.resize(index);
        }
        return ok;
    }

    std::size_t attempts_at(std::size_t p) const {
        return p == attempt_pos_ ? pos_attempts_.size() + neg_attempts_.size() : 0;
    }

    // The farthest-failure record: a record beyond the farthest position empties both
    // lists; one at an earlier position is dropped; at the farthest position a rule's
    // record replaces what the rules inside it recorded there, unless exactly one inner
    // record was made, which then stays in place of the rule's own.
    void track(std::uint16_t id, std::size_t p, std::size_t pos_index, std::size_t neg_index,
               std::size_t prev_attempts) {
        if (ctx_ == Context::Atomic || stopped_) return;
        const std::size_t curr = attempts_at(p);
        if (curr > prev_attempts && curr - prev_attempts == 1) return;
        if (p == attempt_pos_) {
            pos_attempts_.resize(std::min(pos_index, pos_attempts_.size()));
            neg_attempts_.resize(std::min(neg_index, neg_attempts_.size()));
        }
        if (p > attempt_pos_) {
            pos_attempts_.clear();
            neg_attempts_.clear();
            attempt_pos_ = p;
        }
        if (p == attempt_pos_) (look_ != Lookahead::Negative ? pos_attempts_ : neg_attempts_).push_back(id);
    }

    void stop_too_deep() {
        stopped_ = true;
        stop_pos_ = pos_;
    }

    static std::vector<std::uint16_t> sorted_unique(std::vector<std::uint16_t> v) {
        std::sort(v.begin(), v.end());
        v.erase(std::unique(v.begin(), v.end()), v.end());
        return v;
    }

    std::string_view src_;
    WhitespaceFn whitespace_;
    std::size_t max_depth_;
    std::size_t pos_ = 0;
    std::size_t depth_ = 0;
    Context ctx_ = Context::NonAtomic;
    Lookahead look_ = Lookahead::None;
    std::vector<SpanNode> spans_;
    std::size_t attempt_pos_ = 0;
    std::vector<std::uint16_t> pos_attempts_;
    std::vector<std::uint16_t> neg_attempts_;
    bool stopped_ = false;
    std::size_t stop_pos_ = 0;
};

}  // namespace temra::peg
