#pragma once
// Registration of the engine's built-in filters, tests and functions, as
// Temra::default_ calls them (in this order) on a new set.
namespace temra {

class Temra;

void register_temra_filters(Temra& temra);
void register_temra_testers(Temra& temra);
void register_temra_functions(Temra& temra);

}  // namespace temra
