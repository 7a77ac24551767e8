/*
 * Looks up a message by key path and language and hands it out as a shared JSON value. call_shared
 * does the work and call copies its result. Without a usable key the `file` argument answers
 * instead, before any i18n settings are needed. Found messages go into a per-thread table tied to
 * the current bundle, so repeated lookups need no lock on it.
 */
#include "tpls/src/functions/translate.hpp"

#include <string>
#include <unordered_map>

#include "i18n/src/setup.hpp"

namespace tpls {

namespace {

// Messages kept per thread before the table starts over.
constexpr size_t kKeptMessages = 1024;

const temra::Json* message_key(const temra::Args& args) {
    const temra::Json* text = args.get("text");
    // "__" holds the unnamed argument. It is tried only when `text` is absent: a `text` that is
    // not a string gives no key, even if "__" has one.
    if (!text) text = args.get("__");
    return text && text->is_string() ? text : nullptr;
}

// The view may point into `args`, so it must not outlive them.
std::string_view language_of(const temra::Args& args) {
    const temra::Json* lang = args.get("__lang");
    return lang && lang->is_string() ? std::string_view(lang->get_ref<const std::string&>()) : "default";
}

temra::Result<temra::Json> without_key(const temra::Args& args) {
    if (const temra::Json* file = args.get("file")) {
        if (file->is_string()) return *file;
        return std::unexpected(temra::Error::msg("not assign translate message"));
    }
    return std::unexpected(temra::Error::msg("not given translate message"));
}

}  // namespace

temra::Result<temra::Json> FuncTranslate::call(const temra::Args& args) const {
    auto shared = call_shared(args);
    if (!shared) return std::unexpected(std::move(shared.error()));
    return **shared;
}

temra::Result<temra::SharedJson> FuncTranslate::call_shared(const temra::Args& args) const {
    const temra::Json* text = message_key(args);
    if (!text) {
        auto r = without_key(args);
        if (!r) return std::unexpected(std::move(r.error()));
        return std::make_shared<const temra::Json>(std::move(*r));
    }
    auto settings = i18n::setup::SetupConf::shared();
    if (!settings || !settings->bundle) return std::unexpected(temra::Error::msg("not setup i18n module"));
    const std::string& key_path = text->get_ref<const std::string&>();
    const std::string_view code = language_of(args);

    // The bundle is held, so a replaced one is never taken for its successor.
    struct Kept {
        std::shared_ptr<const i18n::LangBundle> bundle;
        std::unordered_map<std::string, temra::SharedJson> messages;  // code "\0" key path
    };
    thread_local Kept kept;
    thread_local std::string key;
    // A new bundle or a full table empties everything at once: with 1024 entries kept, the next
    // call clears them before its lookup, even if its message was among them.
    if (kept.bundle != settings->bundle || kept.messages.size() >= kKeptMessages) {
        kept.messages.clear();
        kept.bundle = settings->bundle;
    }
    key.assign(code);
    // The NUL keeps the two parts apart: without it, code "en" with path "ab" and code "ena" with
    // path "b" would share one entry.
    key += '\0';
    key += key_path;
    if (auto it = kept.messages.find(key); it != kept.messages.end()) return it->second;
    auto message = std::make_shared<const temra::Json>(i18n::lang(*settings->bundle, key_path, code));
    kept.messages.emplace(key, message);
    return message;
}

}  // namespace tpls
