#pragma once
// All language packs of a source and the lookups over them.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "base/src/error.hpp"
#include "i18n/src/pack.hpp"
#include "i18n/src/source.hpp"

namespace i18n {

// The packs of one directory: language code to messages.
struct LangPack {
    std::unordered_map<std::string, LangMessage> packs;

    std::optional<std::string> lang(const std::string& key, const std::string& code) const;
};

// Directory path (as LangSourceMeta::path) to its packs; immutable once built.
struct LangBundle {
    std::unordered_map<std::string, LangPack> dirs;

    // Reads every pack of the source; the first error ends it and is returned.
    static utils::Result<LangBundle> create(const LangSource& source);

    // "blog/2023/Title" looks up "Title" in the packs of "blog/2023"; the path is
    // trimmed before it is split at "/". Nothing when the directory, code or key is
    // unknown.
    std::optional<std::string> lang(std::string_view key_path, const std::string& code) const;
};

// The message, or the key path itself (unchanged, untrimmed) when there is none; an
// empty code looks in "default". No fallback to another language or directory.
std::string lang(const LangBundle& bundle, std::string_view key_path, std::string_view code);

}  // namespace i18n
