#pragma once
// MIME types from file names, by extension, from a compiled-in table.
#include <optional>
#include <string_view>

namespace http {

// The type for the file name's extension (case-insensitive), or nullopt when the name
// has no extension or the table does not know it.
std::optional<std::string_view> mime_from_name(std::string_view file_name);

}  // namespace http
