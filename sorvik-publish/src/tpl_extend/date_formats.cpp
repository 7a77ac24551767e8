/*
 * Turns a date written in one of several common forms into a UTC instant. parse_common_date takes
 * a long run of digits as seconds since the epoch; other text goes to the form readers in turn.
 * Each reader gets its own Cursor copy and fresh Fields, so a failed one leaves no trace for the
 * next. Readers check only the shape of the text; to_instant then checks the ranges and applies
 * the written offset or, without one, the caller's zone.
 */
#include "sorvik-publish/src/tpl_extend/date_formats.hpp"

#include <date/tz.h>

#include <array>
#include <cstdint>
#include <string>

namespace tpl_extend {

namespace {

using std::chrono::seconds;

struct Fields {
    int year = 0, month = 0, day = 0;
    int hour = 0, minute = 0, second = 0;
    std::int64_t nanos = 0;
    std::optional<seconds> offset;  // east of UTC; none: local time of the zone
};

char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Reads the text from left to right. `p_` never passes the end, which keeps the substr calls
// valid. `number` and the `eat` calls leave the position alone when they fail; `word` and `blanks`
// may read nothing.
class Cursor {
public:
    explicit Cursor(std::string_view s) : s_(s) {}
    bool done() const { return p_ == s_.size(); }
    char peek() const { return done() ? '\0' : s_[p_]; }
    size_t pos() const { return p_; }
    void reset(size_t p) { p_ = p; }

    bool eat(char c) {
        // At the end peek() gives '\0', so done() is tested too: eating '\0' there would move past
        // the end.
        if (peek() != c || done()) return false;
        ++p_;
        return true;
    }
    bool eat_text(std::string_view t) {
        if (s_.substr(p_, t.size()) != t) return false;
        p_ += t.size();
        return true;
    }
    // Skips blanks; true when there was at least one.
    bool blanks() {
        size_t start = p_;
        while (!done() && (s_[p_] == ' ' || s_[p_] == '\t')) ++p_;
        return p_ > start;
    }
    // A run of `min`..`max` ASCII digits, not followed by a further digit.
    std::optional<std::int64_t> number(size_t min, size_t max, size_t* count = nullptr) {
        size_t start = p_;
        std::int64_t v = 0;
        while (!done() && is_digit(s_[p_]) && p_ - start < max) v = v * 10 + (s_[p_++] - '0');
        size_t n = p_ - start;
        // A longer run is refused rather than split: with max 2, "2024" reads "20", sees another
        // digit, goes back to the start and fails.
        if (n < min || (!done() && is_digit(s_[p_]))) {
            p_ = start;
            return std::nullopt;
        }
        if (count) *count = n;
        return v;
    }
    std::string word() {
        size_t start = p_;
        while (!done() && is_letter(s_[p_])) ++p_;
        std::string w(s_.substr(start, p_ - start));
        for (char& c : w) c = lower(c);
        return w;
    }

private:
    std::string_view s_;
    size_t p_ = 0;
};

// "jan".."december" (three letters at least, a start of the full name) to 1..12.
std::optional<int> month_of(const std::string& w) {
    static constexpr std::array<std::string_view, 12> kNames = {
        "january", "february", "march", "april", "may", "june", "july", "august", "september", "october",
        "november", "december"};
    // Two letters would be ambiguous, as "ma" starts both march and may. From three on a start is
    // unique: "sept" gives 9.
    if (w.size() < 3) return std::nullopt;
    for (size_t i = 0; i < kNames.size(); ++i)
        if (kNames[i].starts_with(w)) return int(i) + 1;
    return std::nullopt;
}

std::optional<int> month_name(Cursor& c) {
    size_t at = c.pos();
    auto m = month_of(c.word());
    if (!m) c.reset(at);
    return m;
}

// A zone: "Z", an offset (+08:00, +0800, +08) or a name of the common ones.
std::optional<seconds> zone(Cursor& c) {
    size_t at = c.pos();
    char sign = c.peek();
    if (sign == '+' || sign == '-') {
        c.eat(sign);
        // `n` tells the spellings apart: "+0800" has four digits and splits into 800 / 100 = 8 and
        // 800 % 100 = 0, "+08" has two and may go on with ":30". Three digits are refused.
        size_t n = 0;
        auto hh = c.number(2, 4, &n);
        if (!hh) return c.reset(at), std::nullopt;
        std::int64_t h = *hh, m = 0;
        if (n == 4) {
            h = *hh / 100;
            m = *hh % 100;
        } else if (n == 2 && c.eat(':')) {
            auto mm = c.number(2, 2);
            if (!mm) return c.reset(at), std::nullopt;
            m = *mm;
        } else if (n != 2) {
            return c.reset(at), std::nullopt;
        }
        if (h > 23 || m > 59) return c.reset(at), std::nullopt;
        // "-0530" gives 5 * 3600 + 30 * 60 = 19800 seconds, returned as -19800.
        seconds off{h * 3600 + m * 60};
        return sign == '-' ? -off : off;
    }
    if (c.eat('Z') || c.eat('z')) return seconds{0};
    std::string w = c.word();
    static const std::array<std::pair<std::string_view, int>, 11> kNames = {{
        {"utc", 0}, {"gmt", 0}, {"ut", 0}, {"est", -5}, {"edt", -4}, {"cst", -6}, {"cdt", -5},
        {"mst", -7}, {"mdt", -6}, {"pst", -8}, {"pdt", -7}}};
    for (const auto& [name, hours] : kNames)
        if (w == name) return seconds{hours * 3600};
    c.reset(at);
    return std::nullopt;
}

// "HH:MM[:SS[.fraction]]", then optionally am/pm and a zone, each after optional blanks.
bool time_of_day(Cursor& c, Fields& f) {
    auto h = c.number(1, 2);
    if (!h || !c.eat(':')) return false;
    auto m = c.number(2, 2);
    if (!m) return false;
    f.hour = int(*h);
    f.minute = int(*m);
    if (c.eat(':')) {
        auto s = c.number(2, 2);
        if (!s) return false;
        f.second = int(*s);
        if (c.eat('.')) {
            size_t n = 0;
            auto frac = c.number(1, 9, &n);
            if (!frac) return false;
            f.nanos = *frac;
            // Scales the digits to nanoseconds: ".25" is 25 with n = 2, multiplied by ten seven
            // times to 250000000.
            for (size_t i = n; i < 9; ++i) f.nanos *= 10;
        }
    }
    // `at` marks the end of what was surely read. Without a zone the cursor returns there, so
    // trailing blanks or an unknown word stay unread and the done() test in date_tail refuses the
    // text.
    size_t at = c.pos();
    c.blanks();
    std::string w;
    size_t before_word = c.pos();
    w = c.word();
    if (w == "am" || w == "pm") {
        if (f.hour < 1 || f.hour > 12) return false;
        // Twelve counts as zero before the half day is added: 12:05 am is hour 0, 12:05 pm is 12
        // and 1:00 pm is 13.
        f.hour = f.hour % 12 + (w == "pm" ? 12 : 0);
        at = c.pos();
        c.blanks();
    } else {
        c.reset(before_word);
    }
    if (auto z = zone(c)) {
        f.offset = *z;
    } else {
        c.reset(at);
    }
    return true;
}

// After a date: the end, or blanks (or "T") and a time, or blanks and a zone.
bool date_tail(Cursor& c, Fields& f, bool allow_t) {
    if (c.done()) return true;
    if (allow_t && (c.eat('T') || c.eat('t'))) return time_of_day(c, f) && c.done();
    if (!c.blanks()) return false;
    size_t at = c.pos();
    if (time_of_day(c, f) && c.done()) return true;
    c.reset(at);
    // The failed attempt may have filled some fields. They are cleared so that a date with only a
    // zone, such as "2024-03-09 +08:00", means midnight at that offset.
    f.hour = f.minute = f.second = 0;
    f.nanos = 0;
    f.offset.reset();
    if (auto z = zone(c)) {
        f.offset = *z;
        return c.done();
    }
    return false;
}

// Stores the numbers unchecked; a month 13 or a 30 February is refused later in to_instant.
bool set_ymd(Fields& f, std::int64_t y, std::int64_t m, std::int64_t d) {
    f.year = int(y);
    f.month = int(m);
    f.day = int(d);
    return true;
}

// 2024-03-09…, 2024-Mar-09…, 2024/03/09…, 2024.03.09…
bool year_first(Cursor c, Fields& f) {
    auto y = c.number(4, 4);
    if (!y) return false;
    char sep = c.peek();
    if (sep != '-' && sep != '/' && sep != '.') return false;
    c.eat(sep);
    std::optional<std::int64_t> m = c.number(1, 2);
    if (!m && sep == '-') {
        if (auto named = month_name(c)) m = *named;
    }
    // The second separator must equal the first, so "2024-03/09" is refused.
    if (!m || !c.eat(sep)) return false;
    auto d = c.number(1, 2);
    if (!d) return false;
    set_ymd(f, *y, *m, *d);
    return date_tail(c, f, sep == '-');
}

// 03/09/2024… (month first) and 09.03.2024… (day first).
bool year_last(Cursor c, Fields& f) {
    auto a = c.number(1, 2);
    if (!a) return false;
    char sep = c.peek();
    if (sep != '/' && sep != '.') return false;
    c.eat(sep);
    auto b = c.number(1, 2);
    if (!b || !c.eat(sep)) return false;
    auto y = c.number(4, 4);
    if (!y) return false;
    if (sep == '/') {
        set_ymd(f, *y, *a, *b);
    } else {
        set_ymd(f, *y, *b, *a);
    }
    return date_tail(c, f, false);
}

// [Weekday,] 9 Mar 2024 [time] — RFC 2822 and the day-first written form.
bool day_month_year(Cursor c, Fields& f) {
    size_t at = c.pos();
    std::string w = c.word();
    if (!w.empty()) {
        c.eat(',');
        // The leading word must be followed by a comma, blanks or both: "Sat, 9 Mar" and "Sat 9
        // Mar" pass, "Sat9 Mar" fails. The word is not compared with weekday names or with the
        // date.
        if (!c.blanks() && c.pos() == at + w.size()) return false;
    }
    auto d = c.number(1, 2);
    if (!d || !c.blanks()) return false;
    auto m = month_name(c);
    if (!m || !c.blanks()) return false;
    auto y = c.number(4, 4);
    if (!y) return false;
    set_ymd(f, *y, *m, *d);
    return date_tail(c, f, false);
}

// Mar 9 2024, March 9, 2024 [time]
bool month_day_year(Cursor c, Fields& f) {
    auto m = month_name(c);
    if (!m || !c.blanks()) return false;
    auto d = c.number(1, 2);
    if (!d) return false;
    c.eat(',');
    // Blanks are needed even after the comma, so "March 9,2024" is refused.
    if (!c.blanks()) return false;
    auto y = c.number(4, 4);
    if (!y) return false;
    set_ymd(f, *y, *m, *d);
    return date_tail(c, f, false);
}

// 2024年03月09日 [08时30分00秒]
bool chinese(Cursor c, Fields& f) {
    auto y = c.number(4, 4);
    if (!y || !c.eat_text("年")) return false;
    auto m = c.number(2, 2);
    if (!m || !c.eat_text("月")) return false;
    auto d = c.number(2, 2);
    if (!d || !c.eat_text("日")) return false;
    set_ymd(f, *y, *m, *d);
    // Blanks between date and time are optional here. A time needs all three parts, and no zone is
    // read, so the result is local time of the caller's zone.
    c.blanks();
    if (c.done()) return true;
    auto h = c.number(1, 2);
    if (!h || !c.eat_text("时")) return false;
    auto mi = c.number(1, 2);
    if (!mi || !c.eat_text("分")) return false;
    auto s = c.number(1, 2);
    if (!s || !c.eat_text("秒")) return false;
    f.hour = int(*h);
    f.minute = int(*mi);
    f.second = int(*s);
    return c.done();
}

std::optional<std::chrono::sys_seconds> to_instant(const Fields& f, const ::date::time_zone& zone) {
    ::date::year_month_day ymd{::date::year{f.year}, ::date::month{unsigned(f.month)}, ::date::day{unsigned(f.day)}};
    if (!ymd.ok() || f.hour > 23 || f.minute > 59 || f.second > 59) return std::nullopt;
    // Fractions of a second are dropped: posts keep whole seconds.
    auto tod = std::chrono::hours{f.hour} + std::chrono::minutes{f.minute} + seconds{f.second};
    // Local time minus the offset is UTC: 08:30 at +08:00 becomes 00:30.
    if (f.offset) return std::chrono::sys_seconds{(::date::sys_days(ymd) + tod - *f.offset).time_since_epoch()};
    ::date::local_seconds local{::date::local_days{ymd}.time_since_epoch() + tod};
    try {
        // A local time that occurs twice when clocks go back gives the earlier instant; one
        // skipped when they go forward gives the moment of the change.
        return zone.to_sys(local, ::date::choose::earliest);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace

std::optional<std::chrono::sys_seconds> parse_common_date(std::string_view text,
                                                                     const ::date::time_zone& zone) {
    // "1710000000" is 2024-03-09 16:00:00 UTC. Shorter runs such as "20240309" go on to the forms,
    // where none accepts them.
    if (text.size() >= 10 && text.size() <= 19 && text.find_first_not_of("0123456789") == std::string_view::npos) {
        std::int64_t v = 0;
        for (char c : text) {
            // Tests before multiplying, so `v` cannot overflow: INT64_MAX itself passes, while
            // nineteen nines are refused.
            if (v > (INT64_MAX - (c - '0')) / 10) return std::nullopt;
            v = v * 10 + (c - '0');
        }
        return std::chrono::sys_seconds{seconds{v}};
    }
    using Form = bool (*)(Cursor, Fields&);
    for (Form form : {year_first, year_last, chinese, day_month_year, month_day_year}) {
        Fields f;
        // The first form that reads the whole text decides, even if its numbers are then out of
        // range: "13/09/2024" is month 13 and gives no date, without another form being tried.
        if (form(Cursor(text), f)) return to_instant(f, zone);
    }
    return std::nullopt;
}

}  // namespace tpl_extend
