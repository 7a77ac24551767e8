#pragma once
// Finding the index variables of a variable path: the texts between "[" and the
// matching "]" that name variables (neither an unsigned integer nor a quoted key).
#include <string>
#include <string_view>
#include <vector>

namespace temra {

std::vector<std::string> pull_out_square_bracket(std::string_view path);

// The working key after the index values were written in, turned into dotted form
// (slashes as "~1", brackets as dots, quoted keys in double quotes).
std::string brackets_to_dots(std::string_view key);

}  // namespace temra
