#include "tpls/src/functions/translate.hpp"

#include "i18n/src/setup.hpp"

namespace tpls {

temra::Result<temra::Json> FuncTranslate::call(const temra::Args& args) const {
    const temra::Json* text = args.contains("text") ? args.get("text") : args.get("__");
    if (text && text->is_string()) {
        auto settings = i18n::setup::SetupConf::shared();
        if (!settings || !settings->bundle) return std::unexpected(temra::Error::msg("not setup i18n module"));
        const temra::Json* lang = args.get("__lang");
        std::string code = lang && lang->is_string() ? lang->get<std::string>() : "default";
        return temra::Json(i18n::lang(*settings->bundle, text->get_ref<const std::string&>(), code));
    }
    if (const temra::Json* file = args.get("file")) {
        if (file->is_string()) return *file;
        return std::unexpected(temra::Error::msg("not assign translate message"));
    }
    return std::unexpected(temra::Error::msg("not given translate message"));
}

}  // namespace tpls
