/*
 * Gives each test a fresh directory under /tmp as its current path, so relative paths land there,
 * and goes back to the earlier path before deleting it.
 */
#pragma once
// A scratch directory for one test, made current while the test runs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdlib.h>

class TempWorkspace : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X characters in place, so the template has to be a writable
        // array rather than a string literal.
        char tmpl[] = "/tmp/sorvik_test_XXXXXX";
        dir_ = mkdtemp(tmpl);
        old_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_);
    }
    void TearDown() override {
        std::filesystem::current_path(old_);
        std::filesystem::remove_all(dir_);
    }
    void mkdirs(const std::filesystem::path& p) { std::filesystem::create_directories(p); }
    void touch(const std::filesystem::path& p, std::string_view text = "") {
        if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
    }
    std::filesystem::path dir_, old_;
};
