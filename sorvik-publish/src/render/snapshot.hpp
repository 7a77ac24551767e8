#pragma once
// What one page request reads of the published state, loaded once at its start and kept
// to its end: the serve settings, both configurations, the site's template set and the
// error pages' settings. A reload that swaps any of them while the request runs shows
// in the next request, never halfway through this one.
#include <memory>

#include "sorvik-publish/src/config/serve_args.hpp"
#include "sorvik-publish/src/config/slots.hpp"
#include "sorvik-publish/src/render/view_error.hpp"
#include "tpls/src/setup.hpp"
#include "tpls/src/shared_temra.hpp"

namespace render {

using TemplateSet = tpls::SharedTemra::Snapshot;

struct Snapshot {
    std::shared_ptr<const config::ServeArgs> serve_args;
    config::ConfigSnapshot configs;
    // The current set of TPLS, or why there is none.
    ViewResult<TemplateSet> set;
    // The template-service settings and their set, which the error page renders with;
    // the same set as `set` when both come from one reload.
    std::shared_ptr<const tpls::setup::SetupConf> settings;
    TemplateSet error_set;

    static Snapshot load(std::shared_ptr<const config::ServeArgs> serve_args);
};

// The current set of TPLS: TplEngineNotSetup while TPLS is empty, the set's own error
// while it holds none.
ViewResult<TemplateSet> load_template_set();

}  // namespace render
