/*
 * Turns a document tree into JSON depth first, giving up at the first error, and chains that to
 * the parser for callers that start from text; the parser's depth limit bounds the recursion here.
 */
#include "base/src/yaml/json.hpp"

#include <fmt/format.h>

#include "base/src/yaml/parse.hpp"
#include "base/src/yaml/scalar.hpp"

namespace utils::yaml {

Result<nlohmann::json> to_json(const Node& node) {
    switch (node.kind) {
        case Node::Kind::Scalar:
            return resolve_scalar(node);
        case Node::Kind::Sequence: {
            nlohmann::json array = nlohmann::json::array();
            for (const NodePtr& item : node.items) array.push_back(TRY(to_json(*item)));
            return array;
        }
        case Node::Kind::Mapping: {
            nlohmann::json object = nlohmann::json::object();
            for (const auto& [key, value] : node.entries) {
                if (!key->is_scalar()) return fail(invalid_type(*key, "a string"));
                // Checked before the store because `operator[]` would overwrite silently. Only the
                // text counts, so the keys 1 and "1" in one mapping clash.
                if (object.contains(key->text))
                    return fail(located(fmt::format("duplicate entry with key {:?}", key->text), *key));
                object[key->text] = TRY(to_json(*value));
            }
            return object;
        }
    }
    return nlohmann::json();
}

Result<nlohmann::json> parse(std::string_view text) {
    NodePtr root = TRY(parse_document(text));
    return to_json(*root);
}

}  // namespace utils::yaml
