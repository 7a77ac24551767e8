#pragma once
// A theme directory as a file source: the templates directory the loader reads, and
// the manifest directory the asset and image manifests are read from.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/src/embed.hpp"

namespace tpls {

class TplDirSource : public embed::Embed {
public:
    // Keeps the path as given; the directory need not exist yet.
    static TplDirSource new_(std::string dir) { return TplDirSource(std::move(dir)); }
    explicit TplDirSource(std::string dir) : dir_(std::move(dir)) {}

    const std::string& dir() const { return dir_; }

    // The bytes of dir/path when that is a regular file that reads whole; else nothing.
    std::optional<std::string> get(std::string_view path) const override;
    // The "/"-separated names of all regular files below dir, links followed (link
    // cycles end), each directory in name order; unreadable entries are left out.
    std::vector<std::string> iter() const override;

private:
    std::string dir_;
};

}  // namespace tpls
