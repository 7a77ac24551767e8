#pragma once
// Shared helpers of the array, test, function and date built-in tables: JSON values
// written as JSON text and call outcomes as comparable texts.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <type_traits>

#include "template-engine/src/value/value.hpp"

namespace builtins2 {

using Json = temra::value::Json;

// A JSON value from its text; a malformed text is a fault of the test itself.
inline Json json(std::string_view text) {
    auto parsed = temra::value::parse_json(text);
    EXPECT_TRUE(parsed) << "bad JSON in test: " << text << ": " << parsed.error.message;
    return parsed ? *parsed.value : Json();
}

// The outcome of a call as one comparable text: the compact JSON of the value (true or
// false for a test), or "error: " and the message.
template <class R>
std::string outcome(const R& result) {
    if (!result) return "error: " + result.error().display();
    if constexpr (std::is_same_v<std::decay_t<decltype(*result)>, bool>) return *result ? "true" : "false";
    else return temra::value::to_json(*result);
}

}  // namespace builtins2
