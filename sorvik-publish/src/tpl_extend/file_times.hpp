#pragma once
// The creation and modification times of a file in whole Unix seconds.
#include <cstdint>
#include <filesystem>

#include "base/src/error.hpp"

namespace tpl_extend {

struct FileTimes {
    std::int64_t created = 0;   // the modification time where the file system records no birth time
    std::int64_t modified = 0;
};

// Follows symbolic links. Fails with the system's error when the file cannot be queried.
utils::Result<FileTimes> read_file_times(const std::filesystem::path& path);

}  // namespace tpl_extend
