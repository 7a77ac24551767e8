#include "sorvik-publish/src/preview/init_serve_args.hpp"

#include "sorvik-publish/src/tpl_extend/site_settings.hpp"

namespace preview {

void init_serve_args(config::ServeArgs args) {
    // get_base_prefix gives "" or "/" + the option without its outer slashes.
    tpl_extend::set_base_url_prefix(args.get_base_prefix());
    tpl_extend::SERVE_ARGS.store(std::make_shared<const config::ServeArgs>(std::move(args)));
}

}  // namespace preview
