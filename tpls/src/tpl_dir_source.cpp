/*
 * Serves the files of a directory by name, going to the disk at each call and keeping nothing.
 * Failures show as absence: no bytes from get, a shorter or empty list from iter.
 */
#include "tpls/src/tpl_dir_source.hpp"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "tpls/src/dir_walk.hpp"

namespace tpls {

std::optional<std::string> TplDirSource::get(std::string_view path) const {
    std::filesystem::path file = std::filesystem::path(dir_) / path;
    std::error_code ec;
    // With ec a missing path or a directory gives nothing instead of throwing.
    if (!std::filesystem::is_regular_file(file, ec)) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return bytes;
}

std::vector<std::string> TplDirSource::iter() const {
    std::vector<std::string> names;
    auto walked = walk_regular_files(dir_, WalkErrors::Skip);
    // The walk as a whole can still fail, which gives an empty list.
    if (!walked) return names;
    names.reserve(walked->size());
    for (WalkedFile& file : *walked) names.push_back(std::move(file.relative));
    return names;
}

}  // namespace tpls
