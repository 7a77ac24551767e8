#pragma once
// Named arguments of a filter or function call written as a JSON object text.
#include <string_view>

#include "template-engine/src/builtins/filter_utils.hpp"
#include "template-engine/tests/builtins2_helpers.hpp"

namespace builtins2 {

using temra::builtins::Args;

inline Args args(std::string_view object_text) {
    Args out;
    const Json object = json(object_text);
    for (const auto& [name, value] : object.items()) out.set(name, value);
    return out;
}

}  // namespace builtins2
