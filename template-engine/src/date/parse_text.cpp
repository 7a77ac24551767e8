/*
 * Turns a date string into a DateTime, choosing the grammar by whether the text holds a capital T.
 * `from_text` tries a `DateTimeReader` with an offset, then a second one without; other strings go
 * to the date library's stream parser. The readers yield the fields as written, as days since 1970
 * plus nanoseconds of the day, and `from_text` alone deals with offsets and zones. A failed
 * attempt is an empty optional, which becomes an error text only once no reading is left to try.
 */
#include "template-engine/src/date/parse_text.hpp"

#include <date/date.h>
#include <fmt/format.h>

#include <charconv>
#include <cstdlib>
#include <exception>
#include <locale>
#include <optional>
#include <sstream>

#include "template-engine/src/date/date_time.hpp"
#include "template-engine/src/debug_text.hpp"

namespace temra::date {
namespace {

constexpr std::int64_t kSecondsPerDay = 86'400;
constexpr std::int64_t kNanosPerSecond = 1'000'000'000;

// The date and time as written, with no offset applied. `days` is negative before 1970, while
// `nanos_of_day` stays within 0 to 86,399,999,999,999.
struct Reading {
    std::int64_t days = 0;
    std::int64_t nanos_of_day = 0;
    // Set by each successful `read(true)`, left empty by `read(false)`.
    std::optional<std::int64_t> offset_seconds;
};

// Reads "YYYY-MM-DDTHH:MM:SS[.fraction]" and, when `with_offset`, "Z" or "+HH:MM" /
// "-HH:MM" after it; the whole text must be used. Fraction digits beyond nine
// (nanoseconds) are dropped.
class DateTimeReader {
public:
    explicit DateTimeReader(std::string_view text) : text_(text) {}

    // One reader serves one attempt: `pos_` stays where a failed step left it, so another try
    // needs a new reader.
    std::optional<Reading> read(bool with_offset) {
        int year, month, day, hour, minute, second;
        if (!number(4, year) || !expect('-') || !number(2, month) || !expect('-') ||
            !number(2, day) || !expect('T') || !number(2, hour) ||
            !expect(':') || !number(2, minute) || !expect(':') || !number(2, second))
            return std::nullopt;
        ::date::year_month_day ymd{::date::year{year}, ::date::month{static_cast<unsigned>(month)},
                                   ::date::day{static_cast<unsigned>(day)}};
        // Two digits allow values up to 99, so the ranges are checked here: 2023-02-29, hour 24
        // and second 60 are refused.
        if (!ymd.ok() || hour > 23 || minute > 59 || second > 59) return std::nullopt;

        std::int64_t nanos = 0;
        if (expect('.')) {
            int digits = 0;
            while (pos_ < text_.size() && is_digit(text_[pos_])) {
                if (digits < 9) {
                    nanos = nanos * 10 + (text_[pos_] - '0');
                    ++digits;
                }
                ++pos_;
            }
            if (digits == 0) return std::nullopt;
            // Scales a short fraction to nanoseconds: ".25" leaves 25 after two digits, and seven
            // more factors of ten make 250,000,000.
            for (; digits < 9; ++digits) nanos *= 10;
        }

        Reading reading;
        reading.days = ::date::sys_days{ymd}.time_since_epoch().count();
        reading.nanos_of_day = ((hour * 60 + minute) * 60 + second) * kNanosPerSecond + nanos;
        if (with_offset) {
            if (expect('Z') || expect('z')) {
                reading.offset_seconds = 0;
            } else {
                // The sign is noted before `expect` consumes it. "-05:30" gives -(5 * 60 + 30) *
                // 60 = -19800.
                bool negative = pos_ < text_.size() && text_[pos_] == '-';
                int offset_hours, offset_minutes;
                if (!(expect('+') || expect('-')) || !number(2, offset_hours) || !expect(':') ||
                    !number(2, offset_minutes) || offset_hours > 23 || offset_minutes > 59)
                    return std::nullopt;
                std::int64_t seconds = (offset_hours * 60 + offset_minutes) * 60;
                reading.offset_seconds = negative ? -seconds : seconds;
            }
        }
        // Without `with_offset` this also refuses a text that does carry an offset.
        if (pos_ != text_.size()) return std::nullopt;
        return reading;
    }

private:
    static bool is_digit(char c) { return c >= '0' && c <= '9'; }

    bool expect(char c) {
        if (pos_ < text_.size() && text_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }

    bool number(int width, int& out) {
        out = 0;
        for (int k = 0; k < width; ++k) {
            if (pos_ >= text_.size() || !is_digit(text_[pos_])) return false;
            out = out * 10 + (text_[pos_++] - '0');
        }
        return true;
    }

    std::string_view text_;
    size_t pos_ = 0;
};

// At least two digits, as "{:02}" writes a number that is not negative.
void append_two_digits(std::string& out, std::int64_t value) {
    if (value < 10) out += '0';
    char buffer[24];
    out.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

// Works on the magnitude so that the minutes cannot come out negative: -19800 gives 5 and 330 % 60
// = 30, hence "-05:30". Zero gives "+00:00".
std::string offset_text(std::int64_t seconds) {
    std::int64_t magnitude = std::llabs(seconds);
    std::string out(1, seconds < 0 ? '-' : '+');
    append_two_digits(out, magnitude / 3600);
    out += ':';
    append_two_digits(out, magnitude / 60 % 60);
    return out;
}

ZoneLabel utc() { return ZoneLabel{std::chrono::seconds{0}, "UTC"}; }

// The date library's own reader of "%Y-%m-%d"; the whole text must be consumed.
std::optional<std::int64_t> read_date_only(std::string_view text) {
    try {
        std::istringstream in{std::string(text)};
        // Keeps the program's global locale from influencing the parse.
        in.imbue(std::locale::classic());
        ::date::sys_days day;
        in >> ::date::parse("%Y-%m-%d", day);
        // `fail()` is asked first, because `peek()` on a stream already at its end can itself set
        // the fail bit.
        if (in.fail() || in.peek() != std::char_traits<char>::eof()) return std::nullopt;
        return day.time_since_epoch().count();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace

Result<DateTime> from_text(std::string_view text, const ::date::time_zone* zone) {
    if (text.find('T') != std::string_view::npos) {
        if (auto rfc = DateTimeReader(text).read(true)) {
            std::int64_t offset = *rfc->offset_seconds;
            if (zone) {
                // Subtracting the offset turns the written time into UTC:
                // "1970-01-02T01:00:00+02:00" is 86400 + 3600 = 90000 local seconds, less 7200
                // makes 82800, which is 23:00 UTC the day before.
                std::int64_t local_seconds = rfc->days * kSecondsPerDay + rfc->nanos_of_day / kNanosPerSecond;
                return in_zone(local_seconds - offset, rfc->nanos_of_day % kNanosPerSecond, *zone);
            }
            return labelled(rfc->days, rfc->nanos_of_day,
                            ZoneLabel{std::chrono::seconds{offset}, offset_text(offset)});
        }
        if (auto naive = DateTimeReader(text).read(false))
            return labelled(naive->days, naive->nanos_of_day, utc());
        return std::unexpected(fmt::format("Error parsing `{}` as rfc3339 date or naive datetime",
                                           debug::quote(text)));
    }
    if (auto day = read_date_only(text)) return labelled(*day, 0, utc());
    return std::unexpected(fmt::format("Error parsing `{}` as YYYY-MM-DD date", debug::quote(text)));
}

}  // namespace temra::date
