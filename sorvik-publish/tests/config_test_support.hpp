#pragma once
// Shared set-up of the configuration tests: fixture paths, scratch files and empty slots.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "sorvik-publish/src/config/config.hpp"

namespace config_test {

inline std::filesystem::path fixture(const std::string& name) {
    return std::filesystem::path(SORVIK_TEST_DATA) / "fixtures" / "config" / name;
}

// Starts every test with both slots empty and a scratch directory of its own.
class ConfigTest : public ::testing::Test {
protected:
    void SetUp() override {
        config::PROJECT_CONFIG.reset();
        config::THEME_CONFIG.reset();
        static std::atomic<int> counter{0};
        dir_ = std::filesystem::temp_directory_path() /
               ("sorvik-config-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
        config::PROJECT_CONFIG.reset();
        config::THEME_CONFIG.reset();
    }

    // Writes `text` to a scratch file and returns its path.
    std::filesystem::path write(const std::string& name, const std::string& text) {
        auto path = dir_ / name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    void load_site(const std::string& text) {
        auto r = config::load_config(write("sorvik.yaml", text));
        ASSERT_TRUE(r) << r.error().to_string();
    }
    void load_theme(const std::string& text) {
        auto r = config::load_theme_config(write("sorvik-theme.yaml", text));
        ASSERT_TRUE(r) << r.error().to_string();
    }

    std::filesystem::path dir_;
};

}  // namespace config_test
