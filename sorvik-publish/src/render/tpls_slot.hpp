#pragma once
// The process-wide slot of the site's shared template set.
#include "base/src/slot.hpp"
#include "tpls/src/shared_temra.hpp"

namespace render {

// Empty until the first successful template reload; each successful reload stores a
// newly built set whole. Renders take a snapshot and keep it to their end.
extern utils::Slot<tpls::SharedTemra> TPLS;

}  // namespace render
