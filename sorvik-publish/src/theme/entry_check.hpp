#pragma once
// The rules an archive entry must pass before anything of the archive is written:
// a relative path that stays inside the target directory, and a plain kind.
#include <string_view>
#include <sys/types.h>

namespace theme {

// A relative path without ".." components; "." components and repeated "/" are allowed.
// `is_dir`: only a directory may name the target directory itself ("./").
bool entry_path_allowed(std::string_view path, bool is_dir);

// Regular files and directories only: links, devices, fifos and sockets are refused.
bool entry_type_allowed(mode_t file_type, bool has_hardlink);

// The permission bits kept on a written entry: setuid, setgid and sticky dropped.
constexpr mode_t kept_mode_bits(mode_t perm) { return perm & 0777; }

}  // namespace theme
