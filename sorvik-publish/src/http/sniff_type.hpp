#pragma once
// File types from a file's leading bytes, by a table of binary signatures. Text formats
// (HTML, CSS, JSON, SVG, plain text) have no signature and yield no type.
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/src/error.hpp"

namespace http {

// How many leading bytes the signatures look at.
inline constexpr size_t kSniffLength = 512;

// The MIME type whose signature the bytes start with, or nullopt.
std::optional<std::string_view> sniff_mime(std::span<const unsigned char> head);

// Reads the first kSniffLength bytes of the file at `path` and sniffs them. A file that
// cannot be read (missing, a directory, no permission) is an error.
utils::Result<std::optional<std::string>> detect_mime(const std::filesystem::path& path);

}  // namespace http
