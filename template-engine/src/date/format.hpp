#pragma once
// The strftime-style date formatter. A pattern is compiled once into items and then
// applied to a DateTime. Accepted conversions (English names throughout):
//
//   %Y year, at least 4 digits; years outside 0..9999 carry a sign (+10000, -0001)
//   %C year / 100 (floored), 2 digits     %y year mod 100, 2 digits
//   %m month 01-12     %b %h Jan      %B January
//   %d day 01-31       %e day, space-padded " 5"
//   %a Sun   %A Sunday   %w weekday 0-6 from Sunday   %u weekday 1-7 from Monday
//   %U week of year 00-53, weeks from Sunday   %W the same, weeks from Monday
//   %G ISO week-based year (as %Y)   %g its last 2 digits   %V ISO week 01-53
//   %j day of year 001-366
//   %H hour 00-23   %k hour, space-padded   %I hour 01-12   %l hour 1-12, space-padded
//   %P am/pm        %p AM/PM                %M minute 00-59  %S second 00-59
//   %f nanoseconds, 9 digits
//   %.f  "." and the fraction in the fewest groups of 3 digits, nothing when zero
//   %.3f %.6f %.9f  "." and exactly 3, 6 or 9 digits
//   %Z zone abbreviation   %z offset +0800   %:z offset +08:00
//   %s seconds since 1970-01-01T00:00:00 UTC
//   %D %x "%m/%d/%y"   %F "%Y-%m-%d"   %v "%e-%b-%Y"   %R "%H:%M"   %T %X "%H:%M:%S"
//   %r "%I:%M:%S %p"   %c "%a %b %e %H:%M:%S %Y"   %+ "%Y-%m-%dT%H:%M:%S%.f%:z"
//   %t tab   %n newline   %% percent sign
//
// A numeric conversion may carry one padding modifier between "%" and its letter:
// "-" no padding, "_" pad with spaces, "0" pad with zeros. Anything else after a "%"
// (an unknown letter, a modifier on a non-numeric or composite conversion, a lone "%"
// at the end) makes the whole pattern invalid.
#include <string>
#include <string_view>
#include <vector>

#include "template-engine/src/date/date_time.hpp"

namespace temra::date {

struct FormatItem;

class Format {
public:
    Format();
    ~Format();
    Format(const Format&);
    Format(Format&&) noexcept;
    Format& operator=(const Format&);
    Format& operator=(Format&&) noexcept;

    const std::string& pattern() const { return pattern_; }

private:
    friend Result<Format> parse_format(std::string_view pattern);
    friend Result<std::string> format(const DateTime& when, const Format& pattern);
    std::string pattern_;
    std::vector<FormatItem> items_;
};

// Compiles a pattern, or fails with "Invalid date format `{pattern}`".
Result<Format> parse_format(std::string_view pattern);

// Formats `when`. Fails when `when` is not valid (kOutOfRange), and when the pattern
// asks for an offset or zone name (%Z, %z, %:z, %+) and `when` has no zone.
Result<std::string> format(const DateTime& when, const Format& pattern);

}  // namespace temra::date
