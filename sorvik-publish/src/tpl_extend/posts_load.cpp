// Building the collection: a walk in a fixed order, then the files read in parallel.
#include <algorithm>
#include <atomic>
#include <thread>

#include "base/src/log.hpp"
#include "base/src/utf8.hpp"
#include "sorvik-publish/src/tpl_extend/posts.hpp"

namespace tpl_extend {

namespace fs = std::filesystem;

namespace {

constexpr const char* kTarget = "sorvik_publish::tpl_extend";

// The entry's type comes from the directory listing; only symbolic links cost a stat.
bool is_post_file(const fs::directory_entry& entry) {
    std::error_code ec;
    if (entry.is_directory(ec)) return false;  // follows symbolic links
    return entry.path().extension() == ".md";
}

// Depth first, a directory before its contents, names in byte order; entries that
// cannot be read are skipped.
void walk(const fs::path& dir, std::vector<fs::path>& out) {
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    if (ec) return;
    std::vector<std::pair<std::string, fs::directory_entry>> entries;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        entries.emplace_back(it->path().filename().native(), *it);
    }
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [name, entry] : entries) {
        if (is_post_file(entry)) out.push_back(entry.path());
        std::error_code type_ec;
        if (entry.is_directory(type_ec) && !entry.is_symlink(type_ec)) walk(entry.path(), out);
    }
}

}  // namespace

utils::Result<Posts> Posts::create_from_dir(std::string_view dir) {
    std::error_code ec;
    fs::path canonical = fs::canonical(fs::path(dir), ec);
    if (ec) return utils::fail_code(ec);
    const std::string root = utils::utf8_lossy(canonical.native());

    std::vector<fs::path> files;
    walk(fs::path(dir), files);
    for (const auto& file : files) LOG_TRACE(kTarget, "load post file: {}", utils::utf8_lossy(file.native()));

    // The files are independent: workers take the next index until none is left.
    std::vector<std::optional<utils::Result<PostItem>>> read(files.size());
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t i = next++; i < files.size(); i = next++) read[i] = PostItem::create_from_file(root, files[i]);
    };
    size_t workers = std::max(1u, std::thread::hardware_concurrency());
    workers = std::min(workers, (files.size() + 63) / 64);
    std::vector<std::jthread> pool;
    for (size_t i = 1; i < workers; ++i) pool.emplace_back(work);
    work();
    pool.clear();

    std::vector<PostItem> items;
    items.reserve(files.size());
    for (size_t i = 0; i < files.size(); ++i) {
        if (!*read[i])
            return utils::fail(std::move(read[i]->error()).context("load file failed, path: " + utils::utf8_lossy(files[i].native())));
        items.push_back(std::move(**read[i]));
    }
    return Posts(std::move(items));
}

utils::Slot<Posts> POSTS;

utils::Result<void> load_posts(std::string_view dir) {
    auto posts = TRY(Posts::create_from_dir(dir));
    POSTS.store(std::move(posts));
    return {};
}

}  // namespace tpl_extend
