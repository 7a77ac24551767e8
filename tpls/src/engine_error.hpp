#pragma once
// The template engine's error as an application error: its display text followed by
// the display texts of its causes, outermost first.
#include "base/src/error.hpp"
#include "template-engine/src/errors.hpp"

namespace tpls {

utils::Error from_engine_error(const temra::Error& error);

}  // namespace tpls
