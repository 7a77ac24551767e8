// Copying the referenced images under fingerprinted names and writing the manifest.
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include <nlohmann/json.hpp>

#include "base/src/log.hpp"
#include "base/src/utf8.hpp"
#include "img-assets/src/release.hpp"
#include "tavlon-utils/src/sha256_file.hpp"

namespace img_assets {

namespace fs = std::filesystem;

namespace {

constexpr const char* kTarget = "sorvik_publish::img_assets";

// A reference that could name a file outside the image directory, or write one outside
// the destination, is refused.
bool is_safe_reference(const std::string& r) {
    // A leading "/" must go because joining an absolute path to a directory with fs::path discards
    // the directory.
    if (r.starts_with("/") || r.find('\\') != std::string::npos) return false;
    // Looks at the text between slashes one segment at a time; the last segment ends at the end of
    // the string.
    for (size_t at = 0; at <= r.size();) {
        size_t slash = r.find('/', at);
        if (slash == std::string::npos) slash = r.size();
        // Only a segment that is exactly ".." is refused: "icons/../x.png" fails, while "a..b.png"
        // passes.
        if (r.compare(at, slash - at, "..") == 0 && slash - at == 2) return false;
        at = slash + 1;
    }
    return true;
}

// "icons/logo.png" -> "icons/logo.1a2b3c4d.png"
std::string published_name(const std::string& rel, const std::string& fingerprint) {
    // The last dot is the one before the extension, so "2023.05/a.png" changes in the file name
    // and not in the directory. The path must contain a dot, or the second substr throws; scanned
    // references end in an extension, and their variants share the part up to its dot.
    size_t dot = rel.rfind('.');
    return rel.substr(0, dot) + "." + fingerprint + rel.substr(dot);
}

// The referenced file and its variants: the files of its directory whose names begin
// with the name's part before its last "." followed by "." and end with its extension.
utils::Result<std::vector<fs::path>> variants(const fs::path& file) {
    // For "logo.png" the head is "logo." and the tail "png". "logo.dark.png" matches both,
    // "logo.jpg" fails on the tail, and "logo2.png" fails on the head.
    std::string name = file.filename().string();
    size_t dot = name.rfind('.');
    std::string head = name.substr(0, dot + 1), tail = name.substr(dot + 1);
    std::vector<fs::path> out;
    std::error_code ec;
    fs::directory_iterator it(file.parent_path(), ec), end;
    if (ec) return utils::fail(utils::Error(ec.message()).context("read direcory failed: " + file.string()));
    for (; it != end; it.increment(ec)) {
        if (ec) return utils::fail(utils::Error(ec.message()).context("read direcory failed: " + file.string()));
        std::string n = it->path().filename().string();
        if (n.size() >= head.size() + tail.size() && n.starts_with(head) && n.ends_with(tail)) out.push_back(it->path());
    }
    // Directory order is undefined; sorting makes copies and errors come in the same order on each
    // run.
    std::sort(out.begin(), out.end());
    return out;
}

// "{}" when empty, else one member per line indented by two spaces.
std::string manifest_text(const std::map<std::string, std::string>& manifest) {
    if (manifest.empty()) return "{}";
    std::string out = "{\n";
    bool first = true;
    // The map iterates in byte order of its keys, so equal manifests give identical text. The
    // comma is written before each member except the first, which leaves none after the last.
    for (const auto& [k, v] : manifest) {
        if (!first) out += ",\n";
        first = false;
        out += "  " + nlohmann::json(k).dump() + ": " + nlohmann::json(v).dump();
    }
    return out + "\n}";
}

}  // namespace

// canonical fails on a path that does not exist, which is why callers must create all three
// directories beforehand. The root "/" keeps its slash.
utils::Result<std::string> normalize_path_no_tail(std::string_view path) {
    std::error_code ec;
    fs::path canonical = fs::canonical(fs::path(path), ec);
    if (ec) return utils::fail(utils::Error(ec.message()).context("invalid path: " + std::string(path)));
    std::string text = canonical.native();
    if (!utils::is_valid_utf8(text)) return utils::fail("invalid utf-8 path");
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

// Runs in a fixed order: resolve the directories, collect references, copy images, write the
// manifest. An error while copying returns before the manifest is opened, so the previous one
// stays, although images copied up to then remain in the destination.
utils::Result<void> dist(std::string_view scan_dir, std::string_view image_dir, std::string_view dest_dir) {
    std::string scan = TRY(normalize_path_no_tail(scan_dir));
    std::string images = TRY(normalize_path_no_tail(image_dir));
    std::string dest = TRY(normalize_path_no_tail(dest_dir));
    auto refs = TRY(scan_image_reference(scan));
    std::string listed = "{";
    for (const auto& r : refs) listed += (listed.size() > 1 ? ", " : "") + nlohmann::json(r).dump();
    // The doubled brace in the format prints the "}" that the list itself lacks. The line is
    // logged before anything is copied.
    LOG_INFO(kTarget, "images released: {}}}", listed);

    std::map<std::string, std::string> manifest;
    std::set<fs::path> made_dirs;
    for (const auto& r : refs) {
        // Must come before the reference is joined to the image directory and looked up on disk.
        if (!is_safe_reference(r)) return utils::fail("invalid image reference: " + r);
        fs::path file = fs::path(images) / r;
        std::error_code ec;
        // The referenced file itself has to exist; finding only variants of it is not enough.
        if (!fs::exists(file, ec)) return utils::fail("not found file " + file.string());
        for (const fs::path& found : TRY(variants(file))) {
            // The name depends on the content alone: an unchanged image keeps its published name,
            // and a changed one gets a new name.
            std::string fingerprint = TRY(tavlon_utils::sha256_file(found)).substr(0, 8);
            std::string rel = found.lexically_relative(images).generic_string();
            if (!utils::is_valid_utf8(rel)) return utils::fail("invalid path \"" + found.string() + "\"");
            std::string published = published_name(rel, fingerprint);
            // Keyed by the file found, not by the reference, so variants get entries too. When
            // "logo.png" and "logo.dark.png" are both referenced, each is found twice and its
            // entry is simply set again.
            manifest[rel] = published;
            fs::path target = fs::path(dest) / published;
            fs::path parent = target.parent_path();
            if (!made_dirs.contains(parent) && !fs::exists(parent, ec)) {
                fs::create_directories(parent, ec);
                if (ec) return utils::fail(utils::Error(ec.message()).context("dist dist \"" + parent.string() + "\""));
                made_dirs.insert(parent);
            }
            // The fingerprint is part of the name, so an existing target counts as the same image
            // and is not copied again.
            if (fs::exists(target, ec)) continue;
            fs::copy_file(found, target, ec);
            if (ec)
                return utils::fail(utils::Error(ec.message())
                                       .context("copy file failed, source: \"" + found.string() + "\", dist: " +
                                                target.string()));
        }
    }
    // Written last, so that a new manifest names only images already in place.
    fs::path manifest_path = fs::path(dest) / "img-manifest.json";
    std::ofstream out(manifest_path, std::ios::binary | std::ios::trunc);
    out << manifest_text(manifest);
    out.close();
    // Checked after close, because buffered output may fail only when it is flushed there.
    if (!out) return utils::fail("write image manifest failed: " + manifest_path.string());
    return {};
}

}  // namespace img_assets
