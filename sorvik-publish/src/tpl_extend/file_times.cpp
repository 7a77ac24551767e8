/*
 * Reads a file's modification and birth times through one statx call on Linux.
 */
#include "sorvik-publish/src/tpl_extend/file_times.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

namespace tpl_extend {

utils::Result<FileTimes> read_file_times(const std::filesystem::path& path) {
    struct statx sx {};
    if (::statx(AT_FDCWD, path.c_str(), 0, STATX_MTIME | STATX_BTIME, &sx) != 0) return utils::fail(utils::Error::from_errno(errno));
    FileTimes times;
    times.modified = sx.stx_mtime.tv_sec;
    // The call can succeed without a birth time, so the returned mask decides, not the field's
    // value.
    times.created = (sx.stx_mask & STATX_BTIME) ? std::int64_t(sx.stx_btime.tv_sec) : times.modified;
    return times;
}

}  // namespace tpl_extend
