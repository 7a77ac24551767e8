/*
 * Reads text files below the templates directory by trying candidate names in order, and fills the
 * two manifests. read_text_within first drops the candidates that resolve outside a folder and
 * hands the rest to read_text, so both read and check text alike. A candidate that cannot be read
 * is no error in itself; the call fails when none is left.
 */
#include "tpls/src/shared_context.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "base/src/file_path.hpp"
#include "base/src/utf8.hpp"
#include "template-engine/src/debug_text.hpp"

namespace tpls {

namespace {

// Every failure gives the same empty answer, which makes the caller go on to the next candidate.
std::optional<std::string> read_utf8_file(const std::filesystem::path& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    // One allocation of the file's size; a file that grows meanwhile is read to its end.
    std::string text;
    text.resize(std::filesystem::file_size(path, ec));
    if (ec) return std::nullopt;
    in.read(text.data(), std::streamsize(text.size()));
    // Cuts the unused tail when the file shrank after its size was taken.
    text.resize(size_t(in.gcount()));
    // Reading exactly the expected size does not set eof, so this normally runs and appends
    // nothing.
    if (!in.eof()) text.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad() || !utils::is_valid_utf8(text)) return std::nullopt;
    return text;
}

}  // namespace

utils::Result<void> SharedContext::update_assets(const embed::Embed& source) {
    image_manifest = TRY(image_manifest_from_embed(source));
    assets_manifest = TRY(assets_manifest_from_embed(source));
    return {};
}

utils::Result<std::string> SharedContext::read_text(const std::vector<std::string>& candidates) const {
    for (const std::string& candidate : candidates) {
        // Joining an absolute path would discard root_dir, so "/a.html" has to become "a.html"
        // first.
        std::string_view relative = candidate;
        while (relative.starts_with('/')) relative.remove_prefix(1);
        if (auto text = read_utf8_file(std::filesystem::path(root_dir) / relative)) return std::move(*text);
    }
    return utils::fail("not found target file: " + temra::debug::quote_list(candidates));
}

utils::Result<std::string> SharedContext::read_text_within(const std::vector<std::string>& candidates,
                                                          std::string_view folder) const {
    namespace fs = std::filesystem;
    std::error_code ec;
    // The folder itself may be missing. If resolving fails, the allowed list stays empty and the
    // call ends as not found.
    const fs::path inside = fs::weakly_canonical(fs::path(root_dir) / folder, ec);
    std::vector<std::string> allowed;
    if (!ec) {
        for (const std::string& candidate : candidates) {
            std::string_view relative = candidate;
            while (relative.starts_with('/')) relative.remove_prefix(1);
            // Links and "../" are resolved before the comparison; a file that does not exist sets
            // ec and is skipped.
            const fs::path resolved = fs::canonical(fs::path(root_dir) / relative, ec);
            if (!ec && utils::is_within(resolved, inside)) allowed.push_back(candidate);
        }
    }
    auto text = read_text(allowed);
    // Names all the candidates asked for, not just the allowed ones.
    if (!text) return utils::fail("not found target file: " + temra::debug::quote_list(candidates));
    return text;
}

}  // namespace tpls
