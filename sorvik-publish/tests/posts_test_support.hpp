/*
 * Gives each test its own directory on disk, in which post files lie below "post" and the site
 * configuration beside it, out of reach of the walk. A test first writes posts and publishes
 * settings through the helpers, then calls load(), which reads the tree into a new collection;
 * settings changed afterwards do not alter a collection already read. The configuration, serve
 * settings and published posts are process-wide, so tests sharing this fixture must not run at the
 * same time within one process.
 */
#pragma once
// A scratch content tree for the post tests, with the configuration, serve settings and
// post slots emptied around every test.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "sorvik-publish/src/config/config.hpp"
#include "sorvik-publish/src/tpl_extend/posts.hpp"
#include "sorvik-publish/src/tpl_extend/site_settings.hpp"

namespace posts_test {

class PostsTest : public ::testing::Test {
protected:
    void SetUp() override {
        clear_slots();
        // The counter separates tests within a process, the process id separates test programs
        // running side by side.
        static std::atomic<int> counter{0};
        root_ = std::filesystem::temp_directory_path() /
                ("sorvik-posts-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::create_directories(root_ / "post");
        // Resolved only after the directory exists, as canonical() requires. Tests compare paths
        // for equality, and the temporary directory may itself be reached through a link.
        post_dir_ = std::filesystem::canonical(root_ / "post");
    }
    void TearDown() override {
        std::error_code ec;
        // The overload with an error code keeps a failed removal from throwing during teardown.
        std::filesystem::remove_all(root_, ec);
        clear_slots();
        ::unsetenv("SORVIK_DRAFT");
    }
    static void clear_slots() {
        config::PROJECT_CONFIG.reset();
        config::THEME_CONFIG.reset();
        tpl_extend::SERVE_ARGS.reset();
        tpl_extend::BASE_URL_PREFIX.reset();
        tpl_extend::POSTS.reset();
    }

    // Writes a post file (or any file) below the post directory.
    std::filesystem::path post(const std::string& rel, const std::string& text) {
        auto path = post_dir_ / rel;
        std::filesystem::create_directories(path.parent_path());
        // Binary mode keeps the bytes as given, and the temporary stream is closed at the end of
        // the statement, so the text is on disk before the path is returned.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    void site_config(const std::string& yaml) {
        auto path = root_ / "sorvik.yaml";
        std::ofstream(path, std::ios::binary) << yaml;
        auto r = config::load_config(path);
        // A failure here leaves only this helper; the calling test goes on.
        ASSERT_TRUE(r) << r.error().to_string();
    }
    void base_prefix(const std::string& prefix) {
        config::ServeArgs args;
        args.base_prefix = prefix;
        // Must come before the store() below, which moves args away.
        tpl_extend::set_base_url_prefix(args.get_base_prefix());
        tpl_extend::SERVE_ARGS.store(std::move(args));
    }
    tpl_extend::Posts load() {
        auto r = tpl_extend::Posts::create_from_dir(post_dir_.string());
        // ASSERT cannot be used in a function that returns a value, so a failed load is recorded
        // and an empty collection handed back.
        EXPECT_TRUE(r) << r.error().to_string();
        return r ? std::move(*r) : tpl_extend::Posts();
    }
    std::vector<std::string> paths(const std::vector<tpl_extend::PostItem>& items) {
        std::vector<std::string> out;
        for (const auto& p : items) out.push_back(p.path);
        return out;
    }

    std::filesystem::path root_, post_dir_;
};

}  // namespace posts_test
