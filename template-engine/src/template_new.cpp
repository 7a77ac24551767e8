// Template::new_ lives apart from the collection so that the collection can be used
// (and tested) without the parser.
#include "template-engine/src/template.hpp"
#include "template-engine/src/tree/builder.hpp"
#include "template-engine/src/try.hpp"

namespace temra {

Result<Template> Template::new_(std::string_view name, std::optional<std::string> path, std::string_view source) {
    auto nodes = TEMRA_TRY(parser::parse(source));
    return from_nodes(name, std::move(path), std::move(nodes));
}

}  // namespace temra
