/*
 * Passes the path to the base library's text reader and returns its result unchanged.
 */
#include "sorvik-publish/src/config/read_text_file.hpp"

#include "base/src/read_text_file.hpp"

namespace config {

utils::Result<std::string> read_text_file(const std::filesystem::path& path) { return utils::read_text_file(path); }

}  // namespace config
