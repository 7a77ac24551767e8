/*
 * Hands the path to utils::sha256_file, so no hashing code lives here.
 */
#include "tavlon-utils/src/sha256_file.hpp"

#include "base/src/sha256.hpp"

namespace tavlon_utils {

utils::Result<std::string> sha256_file(const std::filesystem::path& path) { return utils::sha256_file(path); }

}  // namespace tavlon_utils
