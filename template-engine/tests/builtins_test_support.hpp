#pragma once
// Helpers of the built-in tests: JSON values written as JSON text, named arguments
// written as a JSON object text, call outcomes as comparable texts, and table runners.
//
// Table runners for the built-in filter tests. A filter case is rendered through a
// default template set: the piped value and every argument come from the context, and
// the result is printed with json_encode, so
//   {"truncate", R"("Hello")", R"({"length": 4})", R"("Hell…")"}
// renders `{{ v | truncate(length=a_length) | json_encode }}` with v = "Hello" and
// a_length = 4. An argument named "__" is written as the unnamed first argument.
//
// Outcomes are one comparable text: the output, or "error: " followed by the texts of
// the error chain below the renderer's "Filter call '<name>' failed" (joined by ": ").
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "template-engine/src/builtins/filter_utils.hpp"
#include "template-engine/src/context.hpp"
#include "template-engine/src/temra.hpp"
#include "template-engine/src/value/value.hpp"

namespace builtins_test {

using temra::Args;
using temra::Json;

struct FilterCase {
    std::string filter;
    std::string value;     // JSON text of the piped value
    std::string args;      // JSON object text of the named arguments
    std::string expected;  // JSON text of the result, or "error: " and the message
};

struct TemplateCase {
    std::string source;    // template text, rendered without automatic escaping
    std::string context;   // JSON object text
    std::string expected;  // output, or "error: " and the texts below the call error
};

// A JSON value from its text; a malformed text is a fault of the test itself.
inline Json json(std::string_view text) {
    auto parsed = temra::value::parse_json(text);
    EXPECT_TRUE(parsed) << "bad JSON in test: " << text << ": " << parsed.error.message;
    return parsed ? *parsed.value : Json();
}

// Named arguments of a filter or function call written as a JSON object text.
inline temra::Args args(std::string_view object_text) {
    temra::Args out;
    const Json object = json(object_text);
    for (const auto& [name, value] : object.items()) out.set(name, value);
    return out;
}

// The outcome of a direct call as one comparable text: the compact JSON of the value
// (true or false for a test), or "error: " and the message.
template <class R>
std::string outcome(const R& result) {
    if (!result) return "error: " + result.error().display();
    if constexpr (std::is_same_v<std::decay_t<decltype(*result)>, bool>) return *result ? "true" : "false";
    else return temra::value::to_json(*result);
}

// The chain below the first error whose text is a renderer call error, or the whole chain.
inline std::string error_outcome(const temra::Error& error) {
    std::vector<std::string> texts;
    for (const temra::ErrorCause* node = &error; node; node = node->source().get()) texts.push_back(node->display());
    size_t from = 0;
    for (size_t i = 0; i < texts.size(); ++i) {
        if (texts[i].starts_with("Filter call '") || texts[i].starts_with("Function call '") ||
            texts[i].starts_with("Test call '")) {
            from = i + 1;
            break;
        }
    }
    std::string out = "error: ";
    for (size_t i = from; i < texts.size(); ++i) {
        if (i > from) out += ": ";
        out += texts[i];
    }
    return out;
}

// Renders `source` as the template `name` of a new default set.
inline std::string render_outcome(std::string_view source, std::string_view context_json,
                                  std::string_view name = "case.txt") {
    temra::Temra set = temra::Temra::default_();
    if (auto added = set.add_raw_template(name, source); !added) return "parse " + error_outcome(added.error());
    temra::Context context;
    const Json values = json(context_json);
    for (const auto& [key, value] : values.items()) context.insert(key, value);
    auto rendered = set.render(name, context);
    if (!rendered) return error_outcome(rendered.error());
    return *rendered;
}

inline std::string filter_source(const FilterCase& c) {
    std::vector<std::string> written;
    const Json args = json(c.args);
    for (const auto& [name, value] : args.items()) {
        if (name == "__")
            written.insert(written.begin(), "a___");
        else
            written.push_back(name + "=a_" + name);
    }
    std::string call = c.filter;
    if (!written.empty()) {
        call += "(";
        for (size_t i = 0; i < written.size(); ++i) call += (i ? ", " : "") + written[i];
        call += ")";
    }
    return "{{ v | " + call + " | json_encode }}";
}

inline std::string filter_outcome(const FilterCase& c) {
    Json context = Json::object();
    context["v"] = json(c.value);
    const Json args = json(c.args);
    for (const auto& [name, value] : args.items()) context[name == "__" ? "a___" : "a_" + name] = value;
    return render_outcome(filter_source(c), temra::value::to_json(context));
}

// The expected text in canonical form: JSON results are re-printed compactly.
inline std::string canonical(const std::string& expected) {
    if (expected.starts_with("error: ")) return expected;
    return temra::value::to_json(json(expected));
}

inline void run_filter_cases(const std::vector<FilterCase>& cases) {
    for (const FilterCase& c : cases)
        EXPECT_EQ(filter_outcome(c), canonical(c.expected))
            << c.filter << " on " << c.value << " with " << c.args << "\n  template: " << filter_source(c);
}

inline void run_template_cases(const std::vector<TemplateCase>& cases) {
    for (const TemplateCase& c : cases)
        EXPECT_EQ(render_outcome(c.source, c.context), c.expected) << c.source << " with " << c.context;
}

}  // namespace builtins_test
