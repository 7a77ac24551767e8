#include "tpls/src/data_source/json_read.hpp"

#include <simdjson.h>

namespace tpls {

namespace {

using temra::value::Json;
namespace dom = simdjson::dom;

// Builds the value in canonical form: non-negative integers as the unsigned kind.
// Nesting is bounded by simdjson's depth limit, so the recursion is too.
Json build(dom::element e) {
    switch (e.type()) {
        case dom::element_type::ARRAY: {
            Json out = Json::array();
            dom::array array = e.get_array().value_unsafe();
            auto& elements = out.get_ref<Json::array_t&>();
            elements.reserve(array.size());
            for (dom::element child : array) elements.push_back(build(child));
            return out;
        }
        case dom::element_type::OBJECT: {
            Json out = Json::object();
            auto& members = out.get_ref<Json::object_t&>();
            // A repeated key keeps its last value, as the value layer's reader does.
            dom::object object = e.get_object().value_unsafe();  // a copy: the result is a temporary
            for (dom::key_value_pair member : object)
                members.insert_or_assign(std::string(member.key), build(member.value));
            return out;
        }
        case dom::element_type::INT64: {
            const std::int64_t v = e.get_int64().value_unsafe();
            return v >= 0 ? Json(std::uint64_t(v)) : Json(v);
        }
        case dom::element_type::UINT64: return Json(e.get_uint64().value_unsafe());
        case dom::element_type::DOUBLE: return Json(e.get_double().value_unsafe());
        case dom::element_type::STRING: return Json(std::string(e.get_string().value_unsafe()));
        case dom::element_type::BOOL: return Json(e.get_bool().value_unsafe());
        case dom::element_type::NULL_VALUE: return Json(nullptr);
    }
    return Json(nullptr);
}

}  // namespace

temra::value::ParseResult read_json_text(std::string_view text) {
    // Both the parser and the padded copy of the text keep their memory for the next call.
    thread_local dom::parser parser;
    thread_local std::string padded;
    padded.assign(text);
    padded.append(simdjson::SIMDJSON_PADDING, '\0');
    dom::element root;
    if (parser.parse(padded.data(), text.size(), false).get(root) != simdjson::SUCCESS)
        return temra::value::parse_json(text);
    temra::value::ParseResult result;
    result.value = build(root);
    // simdjson admits deeper nesting than template data may have; the value layer's
    // reader refuses it with the position.
    if (temra::value::deeper_than(*result.value, temra::value::kMaxDepth)) return temra::value::parse_json(text);
    return result;
}

}  // namespace tpls
