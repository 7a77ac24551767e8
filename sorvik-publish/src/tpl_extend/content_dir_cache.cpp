#include "sorvik-publish/src/tpl_extend/content_dir_cache.hpp"

#include <sys/stat.h>

namespace tpl_extend {

namespace {

struct Resolved {
    std::shared_ptr<const config::ServeArgs> args;  // held, so its address names it alone
    std::string dir;
    dev_t dev = 0;
    ino_t ino = 0;
};

bool same_directory(const Resolved& r) {
    struct stat st;
    return ::stat(r.dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_dev == r.dev && st.st_ino == r.ino;
}

}  // namespace

std::optional<std::string> content_post_dir(const std::shared_ptr<const config::ServeArgs>& args) {
    // One entry per rendering thread: no lock on the render path.
    thread_local Resolved cached;
    if (cached.args == args && same_directory(cached)) return cached.dir;
    auto dir = args->get_content_post_dir();
    if (!dir) return dir;
    struct stat st;
    if (::stat(dir->c_str(), &st) == 0) cached = Resolved{args, *dir, st.st_dev, st.st_ino};
    return dir;
}

}  // namespace tpl_extend
