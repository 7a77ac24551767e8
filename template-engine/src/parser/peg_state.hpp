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
#include <utility>
#include <vector>

#include "template-engine/src/parser/peg_failure.hpp"
#include "template-engine/src/parser/peg_spans.hpp"
#include "template-engine/src/stack_room.hpp"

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

    // `memoize` switches the result memo of `memo_rule` on (off: every call runs).
    State(std::string_view source, WhitespaceFn whitespace, std::size_t max_depth, bool memoize = true)
        : src_(source), whitespace_(whitespace), max_depth_(max_depth), stack_floor_(stack_room::floor()),
          memoize_(memoize) {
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
        if (depth_ >= max_depth_ || stack_room::below(stack_floor_)) {
            stop_too_deep();
            return false;
        }
        ++depth_;
        if (depth_ > peak_) peak_ = depth_;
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

    // `rule` for a compound-atomic or non-atomic rule whose result is kept per position:
    // a second call at the same position reuses the span subtree and end position, and
    // applies the same change to the failure record that running it again would make.
    // When that change cannot be derived from the first run, the rule simply runs again.
    //
    // Why the change can be derived: every record the rule's run makes lies at or after
    // its start. Records below the farthest position are dropped, so only the records at
    // q, the farthest position any of them reached, survive. While the farthest position
    // is q, every operation on the lists there (truncating to the length a rule saw when
    // it began, appending) is relative, so the run appends the same suffix S whatever was
    // there before; when the farthest position was below q, the first record at q
    // cleared the lists and S is all of them. Hence: farthest > q: no change; == q:
    // append S; < q: farthest = q, lists = S.
    template <Kind K, class P>
    bool memo_rule(std::uint16_t id, const P& body) {
        static_assert(K == Kind::CompoundAtomic || K == Kind::NonAtomic, "the memo needs a context-free rule");
        if (!memoize_ || look_ != Lookahead::None || stopped_) return rule<K>(id, body);
        if (const std::uint32_t at = memo_slots(id)[pos_]; at != 0 && replay(memo_[at - 1])) return memo_[at - 1].ok;
        const std::size_t key_pos = pos_;

        const std::size_t saved_max_track = max_track_;
        const bool saved_any_track = any_track_;
        const std::size_t saved_peak = peak_;
        max_track_ = 0;
        any_track_ = false;
        peak_ = depth_;
        const std::size_t entry_depth = depth_;
        const std::size_t entry_pos = pos_;
        const std::size_t entry_attempt_pos = attempt_pos_;
        const std::size_t entry_pos_len = pos_attempts_.size();
        const std::size_t entry_neg_len = neg_attempts_.size();
        const std::size_t entry_spans = spans_.size();

        const bool ok = rule<K>(id, body);

        if (!stopped_) {
            MemoEntry e;
            e.ok = ok;
            e.end = pos_;
            e.spans_at = memo_spans_.size();
            memo_spans_.insert(memo_spans_.end(), spans_.begin() + static_cast<std::ptrdiff_t>(entry_spans),
                               spans_.end());
            e.spans_len = memo_spans_.size() - e.spans_at;
            e.has_records = any_track_;
            e.q = max_track_;
            e.rel_peak = peak_ - entry_depth;
            if (any_track_) {
                std::size_t from_pos = 0;
                std::size_t from_neg = 0;
                if (entry_attempt_pos > e.q) {
                    e.suffix_known = false;
                } else if (entry_attempt_pos == e.q) {
                    from_pos = entry_pos_len;
                    from_neg = entry_neg_len;
                    e.suffix_known = pos_attempts_.size() >= from_pos && neg_attempts_.size() >= from_neg;
                }
                if (e.suffix_known) {
                    // With q beyond the start, no rule that began at q is still running, so
                    // nothing will truncate or count these records again: only which ids
                    // they are matters, and S is kept without repeats (this keeps the lists
                    // from growing with every reuse).
                    const bool settled = entry_pos < e.q;
                    e.pos_at = memo_ids_.size();
                    e.pos_len = keep_suffix(pos_attempts_, from_pos, settled);
                    e.neg_at = memo_ids_.size();
                    e.neg_len = keep_suffix(neg_attempts_, from_neg, settled);
                }
            }
            memo_.push_back(e);
            // Looked up again: the body may have added the index of another rule.
            memo_slots(id)[key_pos] = static_cast<std::uint32_t>(memo_.size());
        }

        if (saved_any_track) {
            max_track_ = any_track_ ? std::max(saved_max_track, max_track_) : saved_max_track;
            any_track_ = true;
        }
        peak_ = std::max(saved_peak, peak_);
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
    // The run was stopped by the stack's room rather than by the depth limit.
    bool stopped_by_stack() const { return stopped_by_stack_; }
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
        note_record(p);
        if (p < attempt_pos_) return;  // behind the farthest position: dropped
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

    struct MemoEntry {
        bool ok = false;
        std::size_t end = 0;
        std::size_t spans_at = 0, spans_len = 0;  // in memo_spans_
        bool has_records = false;                  // the run recorded anything
        std::size_t q = 0;                         // farthest position it recorded at
        bool suffix_known = true;                  // S below is known
        std::size_t pos_at = 0, pos_len = 0;       // S of the expected list, in memo_ids_
        std::size_t neg_at = 0, neg_len = 0;       // S of the unexpected list, in memo_ids_
        std::size_t rel_peak = 0;                  // deepest nesting below the call
    };

    // Applies a kept result, or returns false when it must be run again.
    bool replay(const MemoEntry& e) {
        if (depth_ + e.rel_peak > max_depth_) return false;
        if (e.has_records) {
            if (attempt_pos_ < e.q || attempt_pos_ == e.q) {
                if (!e.suffix_known) return false;
                if (attempt_pos_ < e.q) {
                    attempt_pos_ = e.q;
                    pos_attempts_.clear();
                    neg_attempts_.clear();
                }
                pos_attempts_.insert(pos_attempts_.end(), memo_ids_.begin() + static_cast<std::ptrdiff_t>(e.pos_at),
                                     memo_ids_.begin() + static_cast<std::ptrdiff_t>(e.pos_at + e.pos_len));
                neg_attempts_.insert(neg_attempts_.end(), memo_ids_.begin() + static_cast<std::ptrdiff_t>(e.neg_at),
                                     memo_ids_.begin() + static_cast<std::ptrdiff_t>(e.neg_at + e.neg_len));
            }
            note_record(e.q);
        }
        peak_ = std::max(peak_, depth_ + e.rel_peak);
        if (e.ok) {
            pos_ = e.end;
            spans_.insert(spans_.end(), memo_spans_.begin() + static_cast<std::ptrdiff_t>(e.spans_at),
                          memo_spans_.begin() + static_cast<std::ptrdiff_t>(e.spans_at + e.spans_len));
        }
        return true;
    }

    std::vector<std::uint32_t>& memo_slots(std::uint16_t id) {
        for (auto& [rule_id, slots] : memo_index_)
            if (rule_id == id) return slots;
        memo_index_.emplace_back(id, std::vector<std::uint32_t>(src_.size() + 1, 0));
        return memo_index_.back().second;
    }

    // Appends list[from..] to memo_ids_ (sorted, without repeats when `as_set`); its length.
    std::size_t keep_suffix(const std::vector<std::uint16_t>& list, std::size_t from, bool as_set) {
        const std::size_t at = memo_ids_.size();
        memo_ids_.insert(memo_ids_.end(), list.begin() + static_cast<std::ptrdiff_t>(from), list.end());
        if (as_set) {
            std::sort(memo_ids_.begin() + static_cast<std::ptrdiff_t>(at), memo_ids_.end());
            memo_ids_.erase(std::unique(memo_ids_.begin() + static_cast<std::ptrdiff_t>(at), memo_ids_.end()),
                            memo_ids_.end());
        }
        return memo_ids_.size() - at;
    }

    void note_record(std::size_t p) {
        if (!any_track_ || p > max_track_) max_track_ = p;
        any_track_ = true;
    }

    void stop_too_deep() {
        stopped_ = true;
        stop_pos_ = pos_;
        stopped_by_stack_ = depth_ < max_depth_;
    }

    static std::vector<std::uint16_t> sorted_unique(std::vector<std::uint16_t> v) {
        std::sort(v.begin(), v.end());
        v.erase(std::unique(v.begin(), v.end()), v.end());
        return v;
    }

    std::string_view src_;
    WhitespaceFn whitespace_;
    std::size_t max_depth_;
    std::uintptr_t stack_floor_;
    std::size_t pos_ = 0;
    std::size_t depth_ = 0;
    Context ctx_ = Context::NonAtomic;
    Lookahead look_ = Lookahead::None;
    std::vector<SpanNode> spans_;
    std::size_t attempt_pos_ = 0;
    std::vector<std::uint16_t> pos_attempts_;
    std::vector<std::uint16_t> neg_attempts_;
    bool stopped_ = false;
    bool stopped_by_stack_ = false;
    std::size_t stop_pos_ = 0;

    // Result memo of memo_rule, and what the innermost memoized run did so far.
    bool memoize_;
    std::vector<MemoEntry> memo_;
    // Per memoized rule: by position, 1 + the index of its entry in memo_ (0: none).
    std::vector<std::pair<std::uint16_t, std::vector<std::uint32_t>>> memo_index_;
    std::vector<SpanNode> memo_spans_;
    std::vector<std::uint16_t> memo_ids_;
    std::size_t max_track_ = 0;
    bool any_track_ = false;
    std::size_t peak_ = 0;
};

}  // namespace temra::peg
