#pragma once
// The options of one post rendering, made by the template function that asks for the
// content and shared, unchanged, with the rendering's link and macro callbacks.
#include <optional>
#include <string>
#include <vector>

#include "template-engine/src/context.hpp"

namespace tpl_extend {

struct ContentOptions {
    std::optional<temra::Context> context;  // the page's "__" entries, seen by data cards
    std::optional<std::vector<std::string>> exclude_tags;  // absent: no exclusion pass
    bool lazy_img = false;
};

}  // namespace tpl_extend
