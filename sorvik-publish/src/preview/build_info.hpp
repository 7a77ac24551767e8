#pragma once
// The program's version and the build metadata fixed when it was built.
#include <string>
#include <string_view>

namespace preview {

// The project version of the build.
inline constexpr std::string_view kVersion = SORVIK_VERSION;

// 40 lower-case hexadecimal digits of the source revision.
std::string_view commit_hash();
// Seconds since the Unix epoch as decimal text, as recorded by the build.
std::string_view build_time();

// The UTC calendar date ("%Y-%m-%d") of a build time text, or "unknown" when the text
// is not a signed 64-bit integer or the instant has no calendar date.
std::string build_date(std::string_view build_time_text);

// "version: …\ncommit-hash: …\nbuild-date: …", no final newline.
std::string build_info_text();

}  // namespace preview
