/*
 * Sets up a workspace in a fixed order: the name and target path are checked, the post directory
 * is made, the theme is installed into the target, and the starting commands are printed last. A
 * failed step ends the run with its error, and what earlier steps made stays in place.
 */
#include "sorvik-publish/src/theme/create_base.hpp"

#include <cstdio>
#include <filesystem>

#include "sorvik-publish/src/theme/install.hpp"

namespace theme {

namespace fs = std::filesystem;

namespace {

std::string start_block(const fs::path& target, const std::string& theme) {
    return "create base success, at " + target.string() + ", you can run below commands to starting: \n\n```\ncd " +
           target.string() + "\nsorvik-publish serve --theme " + theme + "\n```\n\nfor more details, visit " +
           kOnlineGuide + ", enjoy!\n\n";
}

}  // namespace

utils::Result<void> create_base_struct(const std::string& base, const std::string& work_dir, const std::string& theme) {
    if (base.find('/') != std::string::npos) return utils::fail("invalid base name");
    fs::path target = fs::path(work_dir) / base;
    std::error_code ec;
    // A dangling link counts as something in the way too.
    auto in_the_way = fs::symlink_status(target, ec).type();
    // `none` means the look itself failed. That case goes on to create_directories, so the error
    // code it meets there is what the caller gets.
    if (in_the_way != fs::file_type::not_found && in_the_way != fs::file_type::none)
        return utils::fail("target directory exists: " + target.string());

    fs::create_directories(target / "content" / "post", ec);
    if (ec) return utils::fail(utils::Error::from_code(ec).context("create base directory failed"));

    if (auto installed = install(target, theme); !installed) return installed;

    std::string block = start_block(target, theme);
    std::fwrite(block.data(), 1, block.size(), stdout);
    std::fflush(stdout);
    return {};
}

}  // namespace theme
