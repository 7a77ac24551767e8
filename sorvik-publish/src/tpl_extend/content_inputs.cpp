/*
 * Records what a rendering depended on, so that its HTML can be judged for reuse. Recorders on a
 * thread form a stack linked through `outer_`: the constructor puts one on top and the destructor
 * restores the one below, so they must end in the reverse order of their start. The static calls
 * write to the top one alone.
 */
#include "sorvik-publish/src/tpl_extend/content_inputs.hpp"

#include <sys/stat.h>

#include <algorithm>

#include "base/src/log.hpp"

namespace tpl_extend {

namespace {

thread_local ContentInputs* innermost = nullptr;

}  // namespace

FileCheck FileCheck::of(std::string path) {
    FileCheck check{std::move(path)};
    struct stat st;
    if (::stat(check.path.c_str(), &st) == 0) {
        check.exists = true;
        check.device = st.st_dev;
        check.inode = st.st_ino;
    }
    return check;
}

bool FileCheck::holds() const {
    struct stat st;
    // A path that cannot be looked up now holds exactly when it could not be looked up then.
    if (::stat(path.c_str(), &st) != 0) return !exists;
    return exists && device == std::uint64_t(st.st_dev) && inode == std::uint64_t(st.st_ino);
}

ContentInputs::ContentInputs(const Posts* posts)
    : posts_(posts), outer_(innermost), lines_at_start_(utils::log::lines_written_here()) {
    innermost = this;
}

ContentInputs::~ContentInputs() { innermost = outer_; }

void ContentInputs::not_repeatable() {
    if (innermost) innermost->unrepeatable_ = true;
}

void ContentInputs::file_looked_at(const std::filesystem::path& path) {
    if (!innermost) return;
    FileCheck check = FileCheck::of(path);
    auto& checks = innermost->checks_;
    // A path looked at twice is kept once, unless its file changed in between; then both findings
    // stay and cannot both hold later.
    if (std::find(checks.begin(), checks.end(), check) == checks.end()) checks.push_back(std::move(check));
}

void ContentInputs::posts_read(const Posts* posts) {
    if (innermost && innermost->posts_ != posts) innermost->unrepeatable_ = true;
}

bool ContentInputs::repeatable() const {
    return !unrepeatable_ && utils::log::lines_written_here() == lines_at_start_;
}

}  // namespace tpl_extend
