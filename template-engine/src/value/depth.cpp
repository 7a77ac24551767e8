// Nesting depth of values, measured without recursion, and emptying values without
// allocating.
#include "template-engine/src/value/value.hpp"

#include <iterator>
#include <vector>

namespace temra::value {

bool deeper_than(const Json& value, std::size_t depth) {
    if (!value.is_structured()) return false;
    if (depth == 0) return true;
    // Each entry is a container being walked and the position of its next child; the
    // stack's size is the depth of the container on top.
    struct Frame {
        const Json* container;
        Json::const_iterator next;
    };
    std::vector<Frame> stack;
    stack.push_back({&value, value.cbegin()});
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next == top.container->cend()) {
            stack.pop_back();
            continue;
        }
        const Json& child = *top.next;
        ++top.next;
        if (!child.is_structured()) continue;
        if (stack.size() + 1 > depth) return true;
        stack.push_back({&child, child.cbegin()});
    }
    return false;
}

void release(Json& value) noexcept {
    if (auto* array = value.get_ptr<Json::array_t*>()) {
        while (!array->empty()) {
            release(array->back());
            array->pop_back();
        }
    } else if (auto* object = value.get_ptr<Json::object_t*>()) {
        while (!object->empty()) {
            auto last = std::prev(object->end());
            release(last->second);
            object->erase(last);
        }
    }
}

}  // namespace temra::value
