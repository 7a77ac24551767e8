/*
 * Turns a client error into text in three forms, each by visiting the variant in `kind` with one
 * lambda per alternative. The display form is a short sentence, the cause is the bare message, and
 * the debug form names the kind and shows its content. None of them changes the error, so they can
 * be called in any order. A new alternative in the variant stops all three from compiling until
 * each handles it.
 */
#include "notegate/src/apis/error.hpp"

#include "base/src/http_client/reason_phrase.hpp"

namespace notegate::apis {

namespace {

// Merges several lambdas into one callable: the using line puts each base's operator() into one
// overload set, so std::visit picks the lambda by the alternative's type.
template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

// Dumping the text as a JSON string adds the quotes and escapes, so a line break inside it shows
// as \n.
std::string quoted(const std::string& text) { return nlohmann::json(text).dump(); }

}  // namespace

std::string Error::display() const {
    return std::visit(Overloaded{
                          [](const Http& e) { return "error in http: " + e.message; },
                          [](const Middleware& e) { return "error in middleware: " + e.message; },
                          [](const Json& e) { return "error in json: " + e.message; },
                          [](const ResponseContent& r) {
                              // A status without a known phrase still gives a full sentence: 599
                              // ends in "<unknown status code>".
                              auto phrase = utils::http::reason_phrase(r.status);
                              return "error in response: status code " + std::to_string(r.status) + " " +
                                     std::string(phrase.value_or("<unknown status code>"));
                          },
                      },
                      kind);
}

std::optional<std::string> Error::cause() const {
    // std::visit needs the same return type from all four lambdas, and a string and nullopt would
    // deduce different ones, so it is spelled out.
    return std::visit(Overloaded{
                          [](const Http& e) -> std::optional<std::string> { return e.message; },
                          [](const Middleware& e) -> std::optional<std::string> { return e.message; },
                          [](const Json& e) -> std::optional<std::string> { return e.message; },
                          [](const ResponseContent&) -> std::optional<std::string> { return std::nullopt; },
                      },
                      kind);
}

std::string Error::debug() const {
    return std::visit(Overloaded{
                          [](const Http& e) { return "Http(" + quoted(e.message) + ")"; },
                          [](const Middleware& e) { return "Middleware(" + quoted(e.message) + ")"; },
                          [](const Json& e) { return "Json(" + quoted(e.message) + ")"; },
                          [](const ResponseContent& r) {
                              std::string entity =
                                  r.entity ? "Some(UnknownValue(" + r.entity->value.dump() + "))" : "None";
                              return "ResponseError(ResponseContent { status: " + std::to_string(r.status) +
                                     ", content: " + quoted(r.content) + ", entity: " + entity + " })";
                          },
                      },
                      kind);
}

}  // namespace notegate::apis
