#pragma once
// Binding the calls of a template to the filters, functions and tests of a set, so that
// a render finds each callable through its call instead of by name. A binding only
// saves the lookup: a call left unbound (or bound at another stamp) is looked up by
// name, with the same result.
#include <cstdint>

#include "template-engine/src/template.hpp"

namespace temra {

class Temra;

// Binds every call of the template (its tree, macros, blocks and block chains) at the
// set's current registry stamp.
void bind_calls(Template& tpl, const Temra& set);

}  // namespace temra
