/*
 * Saves repeated reads of media files by keeping a computed value beside the file's stamp and
 * computing again when the stamp differs. The two public functions each own one table that lives
 * as long as the process; its entries are replaced, not removed.
 */
#include "sorvik-publish/src/tpl_extend/media_cache.hpp"

#include <sys/stat.h>

#include <mutex>
#include <optional>
#include <unordered_map>

#include "base/src/sha256.hpp"

namespace tpl_extend {

namespace {

// The change time is compared as well because a program can set the modification time back after
// an edit, while the change time still moves.
struct Stamp {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    timespec mtime{};
    timespec ctime{};

    bool operator==(const Stamp& o) const {
        return dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
               mtime.tv_nsec == o.mtime.tv_nsec && ctime.tv_sec == o.ctime.tv_sec && ctime.tv_nsec == o.ctime.tv_nsec;
    }
};

// A failed stat gives none, and FactTable then computes the value without keeping it.
std::optional<Stamp> stamp_of(const std::filesystem::path& file) {
    struct stat st;
    if (::stat(file.c_str(), &st) != 0) return std::nullopt;
    return Stamp{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
}

// Path -> (stamp, value); shared by every rendering thread.
template <class T>
class FactTable {
public:
    // The lock is not held during `compute`, so a slow read does not block lookups of other files.
    // Two threads may therefore compute the same value, and the one stored last stays.
    template <class Compute>
    utils::Result<T> get(const std::filesystem::path& file, Compute compute) {
        auto before = stamp_of(file);
        if (before) {
            std::lock_guard lock(mutex_);
            auto found = table_.find(file.native());
            if (found != table_.end() && found->second.first == *before) return found->second.second;
        }
        auto value = compute(file);
        if (!value || !before) return value;
        // Kept only when the file did not change while it was read.
        if (auto after = stamp_of(file); after && *after == *before) {
            std::lock_guard lock(mutex_);
            table_.insert_or_assign(file.native(), std::pair{*before, *value});
        }
        return value;
    }

private:
    std::mutex mutex_;
    std::unordered_map<std::string, std::pair<Stamp, T>> table_;
};

}  // namespace

utils::Result<std::string> cached_sha256_file(const std::filesystem::path& file) {
    static FactTable<std::string> digests;
    return digests.get(file, [](const std::filesystem::path& f) { return utils::sha256_file(f); });
}

utils::Result<image::Size> cached_image_size(const std::filesystem::path& file) {
    static FactTable<image::Size> sizes;
    return sizes.get(file, [](const std::filesystem::path& f) { return image::read_size(f); });
}

}  // namespace tpl_extend
