#pragma once
// Matchers from which rule definitions are built. Each is a small constexpr value with
// `bool operator()(State&) const`; on failure it leaves position and spans untouched.
//
//   seq(a, b, ...)    a ~ b ~ ...   (implicit whitespace between items in non-atomic context)
//   choice(a, b, ...) a | b | ...   (ordered; first match wins)
//   opt(a) a?   star(a) a*   plus(a) a+   (greedy; whitespace before repetitions after the first)
//   not_(a) !a
//   lit("x") fixed text, ch('x') one character, range('a', 'z'), set("a-zA-Z_") a class
//   any  one UTF-8 character     soi / at_end   start / end of input
//   call<fn>  the rule implemented by `bool fn(State&)`
//   until_char<'"'>  (!'"' ~ ANY)* as one search for the delimiter
//   scan_not_any<P>(starts, min)  (!P ~ ANY)* / + where P can only begin with a byte of
//                     `starts`: other bytes are stepped over without running P
#include <array>
#include <cstring>
#include <string_view>
#include <tuple>
#include <utility>

#include "template-engine/src/parser/peg_state.hpp"

namespace temra::peg {

struct Lit {
    std::string_view text;
    bool operator()(State& s) const {
        const std::string_view src = s.source();
        if (src.size() - s.pos() < text.size()) return false;
        if (std::memcmp(src.data() + s.pos(), text.data(), text.size()) != 0) return false;
        s.advance(text.size());
        return true;
    }
};
constexpr Lit lit(std::string_view text) { return Lit{text}; }

struct Ch {
    char c;
    bool operator()(State& s) const {
        if (s.at_end() || s.peek() != static_cast<unsigned char>(c)) return false;
        s.advance(1);
        return true;
    }
};
constexpr Ch ch(char c) { return Ch{c}; }

struct Range {
    char lo, hi;
    bool operator()(State& s) const {
        if (s.at_end()) return false;
        const unsigned char b = s.peek();
        if (b < static_cast<unsigned char>(lo) || b > static_cast<unsigned char>(hi)) return false;
        s.advance(1);
        return true;
    }
};
constexpr Range range(char lo, char hi) { return Range{lo, hi}; }

// A class of ASCII characters written like "a-zA-Z_" (ranges and single characters).
struct Set {
    std::array<bool, 256> in{};
    bool operator()(State& s) const {
        if (s.at_end() || !in[s.peek()]) return false;
        s.advance(1);
        return true;
    }
};
constexpr Set set(std::string_view spec) {
    Set out{};
    for (std::size_t i = 0; i < spec.size(); ++i) {
        if (i + 2 < spec.size() && spec[i + 1] == '-') {
            for (int c = static_cast<unsigned char>(spec[i]); c <= static_cast<unsigned char>(spec[i + 2]); ++c)
                out.in[static_cast<std::size_t>(c)] = true;
            i += 2;
        } else {
            out.in[static_cast<unsigned char>(spec[i])] = true;
        }
    }
    return out;
}

// Byte length of the UTF-8 character starting with `lead` (1 for a stray byte).
constexpr std::size_t utf8_length(unsigned char lead) {
    if (lead < 0xC0) return 1;
    if (lead < 0xE0) return 2;
    if (lead < 0xF0) return 3;
    return 4;
}

struct Any {
    bool operator()(State& s) const {
        if (s.at_end()) return false;
        const std::size_t left = s.source().size() - s.pos();
        s.advance(std::min(utf8_length(s.peek()), left));
        return true;
    }
};
inline constexpr Any any{};

struct Soi {
    bool operator()(State& s) const { return s.pos() == 0; }
};
inline constexpr Soi soi{};

struct AtEnd {
    bool operator()(State& s) const { return s.at_end(); }
};
inline constexpr AtEnd at_end{};

template <class... P>
struct Seq {
    std::tuple<P...> parts;
    bool operator()(State& s) const {
        const State::Mark m = s.mark();
        if (!run<0>(s)) {
            s.reset(m);
            return false;
        }
        return true;
    }
    template <std::size_t I>
    bool run(State& s) const {
        if constexpr (I == sizeof...(P)) {
            return true;
        } else {
            if constexpr (I > 0) s.skip();
            if (!std::get<I>(parts)(s)) return false;
            return run<I + 1>(s);
        }
    }
};
template <class... P>
constexpr Seq<P...> seq(P... parts) {
    return Seq<P...>{std::tuple<P...>(parts...)};
}

template <class... P>
struct Choice {
    std::tuple<P...> alts;
    bool operator()(State& s) const {
        return std::apply([&s](const auto&... a) { return (a(s) || ...); }, alts);
    }
};
template <class... P>
constexpr Choice<P...> choice(P... alts) {
    return Choice<P...>{std::tuple<P...>(alts...)};
}

template <class P>
struct Opt {
    P p;
    bool operator()(State& s) const {
        p(s);
        return true;
    }
};
template <class P>
constexpr Opt<P> opt(P p) {
    return Opt<P>{p};
}

// Further repetitions after a first one; whitespace before each is given back when the
// repetition fails. A repetition that consumes nothing ends the loop.
template <class P>
inline void repeat_more(State& s, const P& p) {
    for (;;) {
        const State::Mark m = s.mark();
        s.skip();
        if (!p(s) || s.pos() == m.pos) {
            s.reset(m);
            return;
        }
    }
}

template <class P>
struct Star {
    P p;
    bool operator()(State& s) const {
        const std::size_t start = s.pos();
        if (p(s) && s.pos() != start) repeat_more(s, p);
        return true;
    }
};
template <class P>
constexpr Star<P> star(P p) {
    return Star<P>{p};
}

template <class P>
struct Plus {
    P p;
    bool operator()(State& s) const {
        const std::size_t start = s.pos();
        if (!p(s)) return false;
        if (s.pos() != start) repeat_more(s, p);
        return true;
    }
};
template <class P>
constexpr Plus<P> plus(P p) {
    return Plus<P>{p};
}

template <class P>
struct Not {
    P p;
    bool operator()(State& s) const { return s.look(false, p); }
};
template <class P>
constexpr Not<P> not_(P p) {
    return Not<P>{p};
}

template <bool (*F)(State&)>
struct Call {
    bool operator()(State& s) const { return F(s); }
};
template <bool (*F)(State&)>
inline constexpr Call<F> call{};

// (!C ~ ANY)* for an ASCII character C: one search for the next C.
template <char C>
struct UntilChar {
    bool operator()(State& s) const {
        const std::string_view src = s.source();
        const void* hit = std::memchr(src.data() + s.pos(), C, src.size() - s.pos());
        const std::size_t stop = hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - src.data()) : src.size();
        s.advance(stop - s.pos());
        return true;
    }
};
template <char C>
inline constexpr UntilChar<C> until_char{};

// (!P ~ ANY)* (min 0) or (!P ~ ANY)+ (min 1), for a P that can only match where the
// current byte is one of `starts`. P is run at the first position, at every such byte
// and at the end of input, exactly as the plain form would; the bytes in between are
// stepped over directly, which the plain form would do too, since P fails there without
// leaving a record (failures inside a negative look-ahead are not recorded). Only for
// contexts without implicit whitespace; elsewhere it runs the plain form.
template <class P>
struct ScanNotAny {
    P p;
    std::string_view starts;
    int min;
    bool operator()(State& s) const {
        if (s.context() == Context::NonAtomic) {
            constexpr auto step = [](const P& pp) { return seq(not_(pp), any); };
            return min == 0 ? star(step(p))(s) : plus(step(p))(s);
        }
        const std::string_view src = s.source();
        const std::size_t start = s.pos();
        bool first = true;
        for (;;) {
            if (first || s.at_end() || starts.find(static_cast<char>(s.peek())) != std::string_view::npos) {
                first = false;
                if (!s.look(false, p)) break;
                if (!any(s)) break;
                continue;
            }
            // Step to the next candidate byte or the end.
            const std::size_t next = src.find_first_of(starts, s.pos());
            s.advance((next == std::string_view::npos ? src.size() : next) - s.pos());
        }
        if (min > 0 && s.pos() == start) return false;
        return true;
    }
};
template <class P>
constexpr ScanNotAny<P> scan_not_any(P p, std::string_view starts, int min) {
    return ScanNotAny<P>{p, starts, min};
}

}  // namespace temra::peg
