#include "sorvik-publish/src/render/site_functions.hpp"

namespace render {

temra::Temra site_functions() { return temra::Temra::default_(); }

}  // namespace render
