#pragma once
// One parsed macro call: the interface between the renderer and a caller's macro handler.
#include <nlohmann/json.hpp>

#include <string>

namespace sorvik_markdown::macros {

struct MacroContext {
    std::string namespace_;  // the identifier before "::"
    std::string name;        // the identifier after "::"
    nlohmann::json args = nlohmann::json::object();  // keyword arguments (int, float, bool, string, null)

    // "namespace::name", e.g. "sorvik::include".
    std::string fullname() const { return namespace_ + "::" + name; }
};

}  // namespace sorvik_markdown::macros
