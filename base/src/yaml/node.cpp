/*
 * Error messages get their source position here; a node without one leaves them unchanged.
 */
#include "base/src/yaml/node.hpp"

#include <fmt/format.h>

namespace utils::yaml {

std::string located(std::string message, const Node& node) {
    if (!node.mark) return message;
    return fmt::format("{} at line {} column {}", message, node.mark->line, node.mark->column);
}

}  // namespace utils::yaml
