// Registers the built-in functions of every new template set. The built-in implementations
// are listed, in registration order, in register_builtins.cpp.
#include "template-engine/src/builtins/register.hpp"
#include "template-engine/src/builtins/register_builtins.hpp"
#include "template-engine/src/temra.hpp"

namespace temra {

void register_temra_functions(Temra& temra) { builtins::register_builtin_functions(temra); }

}  // namespace temra
