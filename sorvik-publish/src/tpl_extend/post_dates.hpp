#pragma once
// Front-matter dates: "2024-03-09" and "2024-03-09 08:30" are completed to whole times,
// then the text is read by the common-formats reader in the configured time zone.
#include <chrono>
#include <optional>
#include <string_view>

namespace tpl_extend {

// The instant, or nothing when the text does not parse or the configured zone name is
// not a known zone.
std::optional<std::chrono::sys_seconds> try_parse_datetime(std::string_view text);

}  // namespace tpl_extend
