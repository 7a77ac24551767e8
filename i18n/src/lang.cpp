/*
 * Builds the language bundle from a source and answers lookups in it. Creation goes through each
 * directory and its language codes, parses each text into messages and stores them by directory,
 * then code. A lookup takes the reverse path: the key path is split into directory and key, then
 * directory, code and key are tried in turn, and the free function falls back to the key path.
 */
#include "i18n/src/lang.hpp"

#include "base/src/log.hpp"
#include "template-engine/src/unicode/unicode.hpp"

namespace i18n {

std::optional<std::string> LangPack::lang(const std::string& key, const std::string& code) const {
    auto pack = packs.find(code);
    if (pack == packs.end()) return std::nullopt;
    auto message = pack->second.find(key);
    if (message == pack->second.end()) return std::nullopt;
    return message->second;
}

utils::Result<LangBundle> LangBundle::create(const LangSource& source) {
    LangBundle bundle;
    for (const LangSourceMeta& meta : TRY(source.all_language())) {
        LangPack pack;
        for (const std::string& code : meta.codes) {
            LangMessage messages = load_pack(TRY(source.get_data(meta.path, code)));
            // Logged before the next line moves the messages away. If a code is listed twice in
            // one directory, the later pack replaces the earlier one.
            LOG_DEBUG("i18n::lang", "langs:{}/ {}", meta.path, debug_text(messages));
            pack.packs.insert_or_assign(code, std::move(messages));
        }
        bundle.dirs.insert_or_assign(meta.path, std::move(pack));
    }
    return bundle;
}

std::optional<std::string> LangBundle::lang(std::string_view key_path, const std::string& code) const {
    std::string_view trimmed = temra::unicode::trim(key_path);
    size_t slash = trimmed.rfind('/');
    // Only the last slash splits, so directories may be nested. "Title" and "/Title" both give an
    // empty directory name.
    std::string dir = slash == std::string_view::npos ? std::string() : std::string(trimmed.substr(0, slash));
    std::string key(slash == std::string_view::npos ? trimmed : trimmed.substr(slash + 1));
    auto found = dirs.find(dir);
    if (found == dirs.end()) return std::nullopt;
    return found->second.lang(key, code);
}

std::string lang(const LangBundle& bundle, std::string_view key_path, std::string_view code) {
    std::string language = code.empty() ? std::string("default") : std::string(code);
    if (auto message = bundle.lang(key_path, language)) return std::move(*message);
    return std::string(key_path);
}

}  // namespace i18n
