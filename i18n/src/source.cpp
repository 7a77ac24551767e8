/*
 * Turns a directory tree of Markdown packs into a list of directories with their language codes,
 * and reads a single pack's text on request. A listing takes the root first and then the
 * directories gathered by a tree walk, passing them through the same loader; the first failure
 * ends the whole listing. Nothing is cached, so a file can change or vanish between being listed
 * and being read.
 */
#include "i18n/src/source.hpp"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "base/src/dir_walk.hpp"
#include "base/src/log.hpp"
#include "base/src/read_text_file.hpp"
#include "base/src/utf8.hpp"

namespace i18n {

namespace fs = std::filesystem;

namespace {

std::string quoted(const std::string& text) { return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace); }

// The meta of one directory: its pack files' codes in file-name order.
utils::Result<LangSourceMeta> load_lang(const fs::path& dir, std::string relative) {
    std::error_code ec;
    const std::string text = dir.string();
    // A missing path and a plain file both end here, since is_directory is false for either.
    if (!fs::is_directory(dir, ec))
        return utils::fail("language path not a directory: " + (utils::is_valid_utf8(text) ? text : "[empty]"));
    if (!utils::is_valid_utf8(text)) return utils::fail("language path is empty");

    std::vector<std::string> names;
    fs::directory_iterator it(dir, ec), end;
    // A failed increment sets ec and ends the loop, so the error is reported once, after it.
    for (; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (name.ends_with(".md")) names.push_back(std::move(name));
    }
    if (ec) return utils::fail("load language failed " + text + ": " + ec.message());
    // Directory iteration has no defined order; sorting makes the codes come out the same on every
    // system.
    std::sort(names.begin(), names.end());

    LangSourceMeta meta{std::move(relative), {}};
    for (const std::string& name : names) {
        if (!utils::is_valid_utf8(name)) return utils::fail("invalid language config filename");
        // Codes may repeat: "en.md" and "en.md.md" both add "en".
        meta.codes.push_back(code_of_file_name(name));
    }
    LOG_DEBUG("i18n::source", "lang bundle: {}", meta.debug());
    return meta;
}

}  // namespace

std::string LangSourceMeta::debug() const {
    std::string out = "LangSourceMeta { path: " + quoted(path) + ", codes: [";
    for (size_t i = 0; i < codes.size(); ++i) out += (i ? ", " : "") + quoted(codes[i]);
    return out + "] }";
}

std::string code_of_file_name(std::string_view name) {
    while (name.ends_with(".md")) name.remove_suffix(3);
    return std::string(name);
}

LangSourceDirectory LangSourceDirectory::create(std::string root) {
    // The path must be built before the next line moves the string away.
    fs::path path(root);
    return LangSourceDirectory(std::move(path), std::move(root));
}

utils::Result<std::vector<LangSourceMeta>> LangSourceDirectory::all_language() const {
    std::vector<LangSourceMeta> metas;
    // The root is loaded by itself, because the walk reports only what lies below it.
    metas.push_back(TRY(load_lang(root_, "")));

    std::vector<utils::WalkEntry> dirs;
    auto walked = utils::walk_tree(root_, utils::WalkErrors::Fail, [&](const utils::WalkEntry& entry) {
        // Only collected here: the callback returns nothing, so a load error could not leave the
        // walk through it.
        if (entry.is_dir) dirs.push_back(entry);
    });
    if (!walked) return utils::fail("load language failed " + walked.error().to_string());
    for (const utils::WalkEntry& dir : dirs) metas.push_back(TRY(load_lang(dir.path, dir.relative)));
    return metas;
}

utils::Result<std::string> LangSourceDirectory::get_data(const std::string& path, const std::string& code) const {
    fs::path file = root_ / path / (code + ".md");
    auto text = utils::read_text_file(file);
    if (!text) return utils::fail(text.error().to_string() + ", path: " + file.string());
    return text;
}

}  // namespace i18n
