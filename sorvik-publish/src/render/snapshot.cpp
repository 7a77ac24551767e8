/*
 * Gathers the published state one request works with, turning an empty slot or an unavailable set
 * into a failure value.
 */
#include "sorvik-publish/src/render/snapshot.hpp"

#include "sorvik-publish/src/render/tpls_slot.hpp"

namespace render {

namespace {

ViewResult<TemplateSet> set_of(const std::shared_ptr<const tpls::SharedTemra>& shared) {
    if (!shared) return std::unexpected(ViewFailure(ViewError::tpl_engine_not_setup()));
    auto set = shared->try_temra();
    if (!set) return std::unexpected(ViewFailure(std::move(set.error())));
    return std::move(*set);
}

}  // namespace

ViewResult<TemplateSet> load_template_set() { return set_of(TPLS.load()); }

Snapshot Snapshot::load(std::shared_ptr<const config::ServeArgs> serve_args) {
    // Loaded once because the pointer is used twice: for the set and for the comparison with the
    // settings' templates below.
    auto shared = TPLS.load();
    Snapshot s{std::move(serve_args), config::ConfigSnapshot::load(), set_of(shared), tpls::setup::SetupConf::shared(),
               nullptr};
    if (s.settings && s.settings->templates) {
        // For the same object the set already taken is reused, so page and error page agree;
        // otherwise error_set comes from the settings or stays null.
        if (s.settings->templates == shared && s.set) {
            s.error_set = *s.set;
        } else if (auto set = s.settings->templates->try_temra()) {
            s.error_set = std::move(*set);
        }
    }
    return s;
}

}  // namespace render
