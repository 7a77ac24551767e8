#pragma once
// The load of the language packs: reads the pack tree below `dir` into a new bundle and
// publishes it as the process-wide language settings. On an error the previous
// settings stay in force.
#include <string>

#include "base/src/error.hpp"

namespace preview {

utils::Result<void> reload_lang(const std::string& dir);

}  // namespace preview
