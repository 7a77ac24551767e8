/*
 * Defines the two process-wide settings slots; the reader turns an unset slot into an error, so
 * its callers get no null pointer.
 */
#include "sorvik-publish/src/tpl_extend/site_settings.hpp"

namespace tpl_extend {

utils::Slot<config::ServeArgs> SERVE_ARGS;
utils::Slot<std::string> BASE_URL_PREFIX;

utils::Result<std::shared_ptr<const config::ServeArgs>> shared_serve_args() {
    auto args = SERVE_ARGS.load();
    if (!args) return utils::fail("not initialize global serve args");
    return args;
}

void set_base_url_prefix(std::string prefix) { BASE_URL_PREFIX.store(std::move(prefix)); }

}  // namespace tpl_extend
