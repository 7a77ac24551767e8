#pragma once
// The adapters between the template engine's error and the program's error: the
// engine's error as an application error (its display text followed by the display
// texts of its causes, outermost first), and an application error as a cause in an
// engine error's chain.
#include "base/src/error.hpp"
#include "template-engine/src/errors.hpp"

namespace tpls {

utils::Error from_engine_error(const temra::Error& error);

// Each level of the chain, outermost first, as one cause of the next.
temra::CausePtr engine_cause(const utils::Error& error);

}  // namespace tpls
