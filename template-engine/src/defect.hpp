#pragma once
// The end of the process at a defect of the engine itself (never at bad input): one
// "internal error: <what>" line on stderr, then abort.
#include <string_view>

namespace temra {

[[noreturn]] void defect(std::string_view what);

}  // namespace temra
