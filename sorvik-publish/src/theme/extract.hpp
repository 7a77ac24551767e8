#pragma once
// Unpacking a theme archive into a directory with libarchive. The kind comes from the
// file name; every entry is checked before the first one is written.
#include <filesystem>
#include <optional>
#include <string_view>

#include "base/src/error.hpp"

namespace theme {

enum class ArchiveKind { Zip, TarGz, Tar };

// By the name's ending, case-insensitively: ".zip", then ".tar.gz" or ".tgz", then ".tar".
std::optional<ArchiveKind> archive_kind_of(std::string_view file_name);

// Writes every entry of `archive` below `into` (an existing directory), directories
// included, replacing files of the same path and keeping the recorded permission bits
// (masked to 0777). An archive holding an entry that is absolute, climbs with "..", or
// is a link or special file fails with "Invalid file path" before anything is written.
utils::Result<void> extract_archive(const std::filesystem::path& archive, const std::filesystem::path& into);

}  // namespace theme
