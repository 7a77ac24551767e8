#pragma once
// The registration lists of the engine's built-in filters, tests and functions;
// Temra::default_ runs them, in this order, on a new set.
namespace temra {
class Temra;
}

namespace temra::builtins {

// Every built-in filter, in registration order.
void register_builtin_filters(Temra& temra);
// Every built-in test, in registration order.
void register_builtin_testers(Temra& temra);
// Every built-in function, in registration order.
void register_builtin_functions(Temra& temra);

}  // namespace temra::builtins
