// TplDirSource as a template loader.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

#include "base/src/utf8.hpp"
#include "tpls/src/dir_walk.hpp"
#include "tpls/src/engine_error.hpp"
#include "tpls/src/register_fn.hpp"
#include "tpls/src/shared_context.hpp"
#include "tpls/src/text/rewrite.hpp"
#include "tpls/src/tpl_dir_source.hpp"

namespace tpls {

namespace {

// Compares the end of the name with case, so "a.html" is loaded and "a.HTML" is not.
bool is_template_name(std::string_view name) {
    for (std::string_view suffix : {".html", ".sql", ".svg", ".md"})
        if (name.ends_with(suffix)) return true;
    return false;
}

// Open and read errors name the path, while the UTF-8 error is a fixed text without it.
utils::Result<std::string> read_utf8_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return utils::fail(path.string() + ": cannot be opened");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return utils::fail(path.string() + ": read error");
    if (!utils::is_valid_utf8(text)) return utils::fail("stream did not contain valid UTF-8");
    return text;
}

}  // namespace

utils::Result<temra::Temra> TplDirSource::load_with_assets(const embed::Embed* assets) {
    std::error_code ec;
    // Resolving needs an existing directory, so a missing one fails here, before any file is read.
    std::filesystem::path canonical = std::filesystem::canonical(dir_, ec);
    if (ec) return utils::fail(utils::Error::from_code(ec).context("invalid templates dir"));
    std::string base = canonical.string();
    if (!utils::is_valid_utf8(base)) return utils::fail("invalid utf-8 templates path");
    while (base.ends_with('/')) base.pop_back();

    // Fail makes an unreadable entry end the load, where iter uses Skip and goes on without it.
    auto files = TRY_CTX(walk_regular_files(canonical, WalkErrors::Fail), "read template failed");

    std::vector<std::pair<std::string, std::string>> sources;
    for (WalkedFile& file : files) {
        // Checked before the suffix, so a badly encoded name ends the load even when the file is
        // no template.
        if (!utils::is_valid_utf8(file.relative)) return utils::fail("invalid template path");
        if (!is_template_name(file.relative)) continue;
        std::string text = TRY_CTX(read_utf8_text(file.path), "read template content failed");
        // Rewriting comes before parsing, so the engine sees the t(...) and imgsrc(...) calls and
        // not the markers they replace.
        std::string rewritten = TRY_CTX(text::rewrite_template(text), "read template content failed");
        // The name is moved out of the walk's entry, which must not be asked for it afterwards.
        sources.emplace_back(std::move(file.relative), std::move(rewritten));
    }

    temra::Temra set = temra::Temra::default_();
    SharedContext context;
    context.root_dir = base;
    // A directory without templates is no error: parsing is skipped and the set still goes through
    // register_fn.
    if (!sources.empty()) {
        if (auto added = set.add_raw_templates(sources); !added)
            return utils::fail(from_engine_error(added.error()).context("parse templates failed"));
    }
    // The context carries just root_dir at this point, both manifests being unset. This object is
    // itself an asset source, so it can stand in when the caller gives none.
    return register_fn(std::move(set), std::move(context), assets ? assets : this);
}

}  // namespace tpls
