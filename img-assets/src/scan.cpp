// Finding the "@/" image references of a theme.
#include <algorithm>
#include <array>
#include <filesystem>
#include <vector>

#include "base/src/log.hpp"
#include "base/src/read_text_file.hpp"
#include "base/src/utf8.hpp"
#include "img-assets/src/release.hpp"

namespace img_assets {

namespace fs = std::filesystem;

namespace {

constexpr const char* kTarget = "sorvik_publish::img_assets";
constexpr std::array<std::string_view, 9> kScanned = {".html", ".vue", ".js", ".ts", ".json", ".toml", ".yaml", ".md", ".csv"};
// Searched for anywhere in a file's path text, not compared with whole directory names.
constexpr std::array<std::string_view, 5> kSkipped = {"node_modules", ".git", ".svn", "target/debug", "target/release"};
// Compared exactly, so only lower-case extensions count; the dot is matched separately.
constexpr std::array<std::string_view, 6> kImageExts = {"png", "jpeg", "jpg", "gif", "svg", "webp"};

// Either kind counts at both ends, so a reference may open with one quote and close with the
// other.
bool is_quote(char c) { return c == '"' || c == '\''; }

}  // namespace

// Scans for a quote followed by "@/", then searches forward for an image extension directly before
// the next quote. Text that does not fit is passed over without an error.
std::set<std::string> references_in(std::string_view text) {
    std::set<std::string> found;
    size_t i = 0;
    while (i + 3 < text.size()) {
        if (!is_quote(text[i]) || text.compare(i + 1, 2, "@/") != 0) {
            ++i;
            continue;
        }
        size_t start = i + 3;
        size_t end = std::string_view::npos;  // just after the closing quote
        // The shortest path (no quotes inside) that ends in "." + extension + a quote.
        for (size_t k = start + 1; k < text.size() && !is_quote(text[k]) && end == std::string_view::npos; ++k) {
            // The search starts one character into the path, so a bare ".png" has no name and
            // gives nothing.
            if (text[k] != '.') continue;
            for (std::string_view ext : kImageExts) {
                size_t q = k + 1 + ext.size();
                // The quote must follow the extension at once: "x.png?v=1" is no reference, and in
                // "a.b.png.png" the first ".png" is passed over for the last.
                if (q < text.size() && text.compare(k + 1, ext.size(), ext) == 0 && is_quote(text[q])) {
                    end = q + 1;
                    break;
                }
            }
        }
        if (end == std::string_view::npos) {
            // Moves on by a single character, because the quote that ended this attempt may open a
            // real reference: in "@/a.png "@/b.png" the second one is still found.
            ++i;
            continue;
        }
        found.emplace(text.substr(start, end - 1 - start));
        // Continues behind the closing quote, so that it is not taken for the opening quote of
        // another reference.
        i = end;
    }
    return found;
}

utils::Result<std::set<std::string>> scan_image_reference(std::string_view dir) {
    LOG_DEBUG(kTarget, "scan directory {}/**/*.html", dir);
    // One list per scanned extension. Files are read in the order of kScanned and by path within
    // it, which keeps the log and the first reported error stable.
    std::vector<std::vector<fs::path>> by_ext(kScanned.size());
    std::error_code ec;
    fs::recursive_directory_iterator it(fs::path(dir), ec), end;
    if (ec) return utils::fail("error: " + ec.message());
    for (; it != end; it.increment(ec)) {
        if (ec) return utils::fail("error: " + ec.message());
        // A separate error code: a failed type query yields false, and the entry is then treated
        // as a file instead of ending the walk.
        std::error_code type_ec;
        if (it->is_directory(type_ec)) continue;
        std::string name = it->path().filename().string();
        // The name must be longer than the extension, so a file called just ".js" is not scanned.
        for (size_t e = 0; e < kScanned.size(); ++e)
            if (name.size() > kScanned[e].size() && name.ends_with(kScanned[e])) by_ext[e].push_back(it->path());
    }
    std::set<std::string> refs;
    for (auto& files : by_ext) {
        std::sort(files.begin(), files.end());
        for (const auto& file : files) {
            // The converted text serves only for matching and logging; the file is opened through
            // its original path.
            std::string text_path = utils::utf8_lossy(file.native());
            if (std::any_of(kSkipped.begin(), kSkipped.end(), [&](auto s) { return text_path.find(s) != std::string::npos; }))
                continue;
            LOG_TRACE(kTarget, "scan file: {}", text_path);
            auto text = utils::read_text_file(file);
            // One unreadable file fails the whole scan, rather than quietly leaving its images
            // out.
            if (!text) return utils::fail(std::move(text.error()).context("read text file for scaning image failed"));
            auto found = references_in(*text);
            if (found.empty()) continue;
            LOG_DEBUG(kTarget, "image scan: {}", text_path);
            for (const auto& r : found) LOG_DEBUG(kTarget, "image hit: {}", r);
            refs.insert(found.begin(), found.end());
        }
    }
    return refs;
}

}  // namespace img_assets
