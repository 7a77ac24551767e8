/*
 * Builds the new bundle completely before registering it: TRY returns early when creation fails,
 * so register_ is reached only with a usable bundle.
 */
#include "sorvik-publish/src/preview/reload_lang.hpp"

#include <memory>

#include "i18n/src/lang.hpp"
#include "i18n/src/setup.hpp"

namespace preview {

utils::Result<void> reload_lang(const std::string& dir) {
    auto source = i18n::LangSourceDirectory::create(dir);
    auto bundle = TRY(i18n::LangBundle::create(source));
    i18n::setup::SetupConf::register_(i18n::setup::SetupConf{std::make_shared<const i18n::LangBundle>(std::move(bundle))});
    return {};
}

}  // namespace preview
