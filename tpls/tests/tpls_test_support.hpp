/*
 * Gives the tests controlled input and readable failures. MemEmbed stands in where code takes an
 * embed::Embed, ScratchDir where it needs real files on disk, and fixture points at the stored
 * test data. args_of and error_chain serve direct calls of template functions.
 */
#pragma once
// Helpers shared by the template-service tests: an in-memory file source and scratch
// directories that remove themselves.
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "base/src/embed.hpp"
#include "template-engine/src/extension/args.hpp"
#include "tpls/src/engine_error.hpp"

namespace tpls_test {

class MemEmbed : public embed::Embed {
public:
    MemEmbed() = default;
    explicit MemEmbed(std::map<std::string, std::string> files) : files_(std::move(files)) {}
    std::optional<std::string> get(std::string_view path) const override {
        // Keys are matched exactly, so "/a.json" does not find "a.json". An empty file gives an
        // empty string, which differs from the nullopt for a missing one.
        auto found = files_.find(std::string(path));
        if (found == files_.end()) return std::nullopt;
        return found->second;
    }
    std::vector<std::string> iter() const override {
        std::vector<std::string> names;
        for (const auto& [name, _] : files_) names.push_back(name);
        return names;
    }

private:
    std::map<std::string, std::string> files_;
};

// Owns one directory under the system's temp path for as long as the object lives. The two random
// numbers in the name keep tests that run at the same time apart.
class ScratchDir {
public:
    ScratchDir() {
        std::random_device rd;
        path_ = std::filesystem::temp_directory_path() / ("tpls-test-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(path_);
    }
    ~ScratchDir() {
        // With an error code, remove_all reports failure without throwing; an exception leaving a
        // destructor would end the test program.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    // A copy would remove the directory while the original still uses it.
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return path_.string(); }

    // Writes a file below the directory, creating its parents.
    void write(const std::string& relative, std::string_view content) const {
        // The name must be relative, because joining an absolute path would replace the scratch
        // directory.
        auto file = path_ / relative;
        std::filesystem::create_directories(file.parent_path());
        // Binary mode keeps bytes and line ends as given, which the invalid UTF-8 cases and exact
        // output comparisons rely on.
        std::ofstream out(file, std::ios::binary);
        out << content;
    }

private:
    std::filesystem::path path_;
};

inline std::string fixture(std::string_view relative) {
    return (std::filesystem::path(SORVIK_TEST_DATA) / "fixtures" / relative).string();
}

// Named call arguments made of (name, value) pairs.
inline temra::Args args_of(std::initializer_list<std::pair<const char*, nlohmann::json>> items) {
    temra::Args args;
    for (const auto& [name, value] : items) args.set(name, value);
    return args;
}

// An engine error with its causes: "outer: inner: cause".
inline std::string error_chain(const temra::Error& error) { return tpls::from_engine_error(error).to_string(); }

}  // namespace tpls_test
