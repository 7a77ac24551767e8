#pragma once
// What a post's HTML was made from besides its own file and the published state (posts,
// configurations, serve settings, base prefix, templates): the files its inner links
// and the content directory named, as found then, and whether anything else went in
// that cannot be checked again cheaply — data cards, includes, images and other media, a
// collection other than the one the HTML is kept by, or a logged line (which a kept HTML
// would no longer repeat). A rendering records into its thread's innermost recorder;
// without one, recording does nothing.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace tpl_extend {

class Posts;

// A path as a look finds it: there or not, and which file (device and inode).
struct FileCheck {
    std::string path;
    bool exists = false;
    std::uint64_t device = 0, inode = 0;

    static FileCheck of(std::string path);
    static FileCheck of(const std::filesystem::path& path) { return of(path.string()); }
    // Whether a look now finds the same.
    bool holds() const;
    bool operator==(const FileCheck&) const = default;
};

class ContentInputs {
public:
    // Records for HTML kept by `posts`; the thread's innermost recorder until it ends.
    explicit ContentInputs(const Posts* posts);
    ~ContentInputs();
    ContentInputs(const ContentInputs&) = delete;
    ContentInputs& operator=(const ContentInputs&) = delete;

    // The HTML may come out differently from the same recorded inputs.
    static void not_repeatable();
    // The rendering looked at `path` (an inner link's file, the content directory).
    static void file_looked_at(const std::filesystem::path& path);
    // The rendering read `posts`.
    static void posts_read(const Posts* posts);

    // Nothing unrepeatable went in and no line was logged on this thread since the start.
    bool repeatable() const;
    std::vector<FileCheck> take_checks() { return std::move(checks_); }

private:
    const Posts* posts_;
    ContentInputs* outer_;
    std::uint64_t lines_at_start_;
    bool unrepeatable_ = false;
    std::vector<FileCheck> checks_;
};

}  // namespace tpl_extend
