#pragma once
// Loading the two configuration files into their slots.
#include <filesystem>

#include "base/src/error.hpp"

namespace config {

// Reads the site configuration file, parses it and publishes it in PROJECT_CONFIG.
// A read error is returned unchanged; a parse error as "parse config file failed" over
// the YAML reader's error. On failure the slot keeps what it held.
utils::Result<void> load_config(const std::filesystem::path& path);

// The same for the theme configuration file and THEME_CONFIG.
utils::Result<void> load_theme_config(const std::filesystem::path& path);

}  // namespace config
