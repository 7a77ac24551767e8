#pragma once
// A theme directory as a file source: the templates directory the loader reads, and
// the manifest directory the asset and image manifests are read from.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/src/embed.hpp"
#include "tpls/src/load_tpls.hpp"

namespace tpls {

class TplDirSource : public embed::Embed, public LoadTpls {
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

    // Loads every template file (*.html, *.sql, *.svg, *.md at any depth; the name is
    // the "/"-separated path below the canonical dir) with the two text rewrites into a
    // new set with the built-ins, then equips it with register_fn; the manifests come
    // from `assets`, or from this directory when null. Any failure ends the whole load.
    utils::Result<temra::Temra> load_with_assets(const embed::Embed* assets) override;

private:
    std::string dir_;
};

}  // namespace tpls
