#pragma once
// Where language packs come from: a tree of directories, each of which may hold one
// Markdown file per language code ("en.md", "zh.md", "default.md").
#include <filesystem>
#include <string>
#include <vector>

#include "base/src/error.hpp"

namespace i18n {

// One directory of a source that may hold packs.
struct LangSourceMeta {
    // Relative to the root, "/"-separated, no leading or trailing "/"; "" for the root.
    std::string path;
    // The language codes found there, in file-name order.
    std::vector<std::string> codes;

    // LangSourceMeta { path: "blog", codes: ["en", "zh"] }
    std::string debug() const;
};

class LangSource {
public:
    virtual ~LangSource() = default;
    // Every directory that may hold packs: the root first, then the ones below it.
    virtual utils::Result<std::vector<LangSourceMeta>> all_language() const = 0;
    // The text of the pack file of `code` in the directory `path`.
    virtual utils::Result<std::string> get_data(const std::string& path, const std::string& code) const = 0;
};

// A pack tree on disk. Directory links are followed, but a directory already open
// higher up is not entered again, so a cycle of links cannot make the walk endless.
class LangSourceDirectory final : public LangSource {
public:
    // Checks nothing; the tree is read by the operations below.
    static LangSourceDirectory create(std::string root);

    utils::Result<std::vector<LangSourceMeta>> all_language() const override;
    utils::Result<std::string> get_data(const std::string& path, const std::string& code) const override;

private:
    LangSourceDirectory(std::filesystem::path root, std::string text) : root_(std::move(root)), root_text_(std::move(text)) {}
    std::filesystem::path root_;
    std::string root_text_;
};

// The language code of a pack file name: ".md" removed as often as the name ends
// with it ("en.md.md" gives "en", ".md" gives "").
std::string code_of_file_name(std::string_view name);

}  // namespace i18n
