#pragma once
// The site's own template functions and filters, on a fresh default set that is laid
// over the theme's loaded set (its names win there).
#include "template-engine/src/temra.hpp"

namespace render {

// A default set (built-ins) with the site functions registered in their fixed order.
// The post, navigation, media and date functions join here as they are built.
temra::Temra site_functions();

}  // namespace render
