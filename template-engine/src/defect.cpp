/*
 * Prints by explicit length, since the view need not end in NUL.
 */
#include "template-engine/src/defect.hpp"

#include <cstdio>
#include <cstdlib>

namespace temra {

void defect(std::string_view what) {
    std::fprintf(stderr, "internal error: %.*s\n", static_cast<int>(what.size()), what.data());
    std::abort();
}

}  // namespace temra
