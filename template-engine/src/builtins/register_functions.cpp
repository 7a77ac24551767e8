// Registers the built-in functions of every new template set. The built-in implementations
// add themselves here as they are written.
#include "template-engine/src/builtins/register.hpp"
#include "template-engine/src/temra.hpp"

namespace temra {

void register_temra_functions(Temra& temra) { (void)temra; }

}  // namespace temra
