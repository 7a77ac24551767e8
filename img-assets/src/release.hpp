#pragma once
// Theme image release: the "@/path.png" references in a theme's text files, each image
// and its variants ("logo.png", "logo.dark.png") copied to the destination under a name
// with a content fingerprint ("logo.1a2b3c4d.png"), and "img-manifest.json" mapping each
// source path to its published path.
#include <set>
#include <string>
#include <string_view>

#include "base/src/error.hpp"

namespace img_assets {

// Releases the images referenced below `scan_dir` from `image_dir` into `dest_dir`
// (all three must exist). References holding "..", a backslash or a leading "/" are
// refused, so nothing is read or written outside the two directories.
utils::Result<void> dist(std::string_view scan_dir, std::string_view image_dir, std::string_view dest_dir);

// The distinct references in the .html, .vue, .js, .ts, .json, .toml, .yaml, .md and
// .csv files below `dir` (paths holding node_modules, .git, .svn, target/debug or
// target/release are skipped).
utils::Result<std::set<std::string>> scan_image_reference(std::string_view dir);

// The references of one text: a quote, "@/", a path ending in .png, .jpeg, .jpg, .gif,
// .svg or .webp, a quote.
std::set<std::string> references_in(std::string_view text);

// The existing path made absolute with links resolved, without trailing "/".
utils::Result<std::string> normalize_path_no_tail(std::string_view path);

}  // namespace img_assets
