/*
 * Judges an archive entry by its name and mode bits alone, without looking at the disk.
 */
#include "sorvik-publish/src/theme/entry_check.hpp"

#include <sys/stat.h>

namespace theme {

bool entry_path_allowed(std::string_view path, bool is_dir) {
    if (path.empty() || path.front() == '/') return false;
    bool names_something = false;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        std::string_view part = path.substr(start, end - start);
        // Whole components are compared, so "a/../b" is refused while "a..b" and "..a/b" pass. The
        // `<=` above also visits the empty part after a final "/", which names nothing.
        if (part == "..") return false;
        if (!part.empty() && part != ".") names_something = true;
        start = end + 1;
    }
    return names_something || is_dir;
}

bool entry_type_allowed(mode_t file_type, bool has_hardlink) {
    if (has_hardlink) return false;
    return S_ISREG(file_type) || S_ISDIR(file_type);
}

}  // namespace theme
