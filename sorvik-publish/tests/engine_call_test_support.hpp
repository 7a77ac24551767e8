#pragma once
// Calling template functions and filters directly in tests: an argument map from a JSON
// object, and an engine error with its causes as one line.
#include <string>

#include "template-engine/src/errors.hpp"
#include "template-engine/src/extension/args.hpp"

namespace engine_call {

inline temra::Args args_of(const temra::Json& object) {
    temra::Args args;
    for (const auto& [k, v] : object.items()) args.set(k, v);
    return args;
}

// The display texts of an engine error and its causes, joined by " / ".
inline std::string chain(const temra::Error& e) {
    std::string out = e.display();
    for (auto c = e.source(); c; c = c->source()) out += " / " + c->display();
    return out;
}

}  // namespace engine_call
