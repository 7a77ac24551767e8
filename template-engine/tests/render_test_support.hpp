#pragma once
// Shared fixtures of the renderer tests: a template set with a few test filters, tests
// and functions, and a render helper that gives the output or the error chain.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "template-engine/src/temra.hpp"
#include "template-engine/src/value/value.hpp"

namespace temra::render_test {

using Templates = std::vector<std::pair<std::string, std::string>>;

// The display texts of an error and its causes, joined with " | ".
inline std::string chain_text(const ErrorCause& e) {
    std::string out = e.display();
    for (auto c = e.source(); c; c = c->source()) out += " | " + c->display();
    return out;
}

inline Json parse(std::string_view json) {
    auto r = value::parse_json(json);
    EXPECT_TRUE(r) << "bad test JSON: " << json;
    return r ? *r.value : Json();
}

inline Context context_of(std::string_view json) {
    auto c = Context::from_value(parse(json));
    EXPECT_TRUE(c);
    return c ? std::move(*c) : Context();
}

inline std::string ascii_upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// Filters: upper, length, wrap (safe: "<b>" + v + "</b>"), args (the JSON text of its
// arguments), fail. Functions: html (safe, "<b>hi</b>"), text ("<i>"), yes ("yes"),
// value (returns argument v), args, boom. Tests: defined, odd, failing.
inline void register_test_extensions(Temra& t) {
    t.register_filter("upper", make_filter([](const Json& v, const Args&) -> Result<Json> {
        if (!v.is_string()) return v;
        return Json(ascii_upper(v.get<std::string>()));
    }));
    t.register_filter("length", make_filter([](const Json& v, const Args&) -> Result<Json> {
        if (v.is_string()) return Json(static_cast<std::uint64_t>(v.get_ref<const std::string&>().size()));
        if (v.is_array() || v.is_object()) return Json(static_cast<std::uint64_t>(v.size()));
        return std::unexpected(Error::msg("length of a scalar"));
    }));
    t.register_filter("wrap", make_filter(
                                  [](const Json& v, const Args&) -> Result<Json> {
                                      return Json("<b>" + value::output_text(v) + "</b>");
                                  },
                                  true));
    t.register_filter("args", make_filter([](const Json&, const Args& a) -> Result<Json> {
        Json o = Json::object();
        for (const auto& e : a) o[std::string(e.name())] = e.value();
        return Json(value::to_json(o));
    }));
    t.register_filter("fail", make_filter([](const Json&, const Args&) -> Result<Json> {
        return std::unexpected(Error::msg("the filter failed"));
    }));
    t.register_function("html", make_function([](const Args&) -> Result<Json> { return Json("<b>hi</b>"); }, true));
    t.register_function("text", make_function([](const Args&) -> Result<Json> { return Json("<i>"); }));
    t.register_function("yes", make_function([](const Args&) -> Result<Json> { return Json("yes"); }));
    t.register_function("value", make_function([](const Args& a) -> Result<Json> {
        const Json* v = a.get("v");
        return v ? *v : Json();
    }));
    t.register_function("args", make_function([](const Args& a) -> Result<Json> {
        Json o = Json::object();
        for (const auto& e : a) o[std::string(e.name())] = e.value();
        return Json(value::to_json(o));
    }));
    t.register_function("boom", make_function([](const Args&) -> Result<Json> {
        return std::unexpected(Error::msg("the function failed"));
    }));
    t.register_test("defined", make_test([](const Json* v, const ArgList&) -> Result<bool> { return v != nullptr; }));
    t.register_test("odd", make_test([](const Json* v, const ArgList&) -> Result<bool> {
        auto n = v ? value::as_i64(*v) : std::nullopt;
        if (!n) return std::unexpected(Error::msg("odd needs an integer"));
        return *n % 2 != 0;
    }));
    t.register_test("divisibleby", make_test([](const Json* v, const ArgList& args) -> Result<bool> {
        auto n = v ? value::as_i64(*v) : std::nullopt;
        auto d = args.empty() ? std::nullopt : value::as_i64(args[0]);
        if (!n || !d || *d == 0) return std::unexpected(Error::msg("divisibleby needs integers"));
        return *n % *d == 0;
    }));
}

inline Temra test_set() {
    Temra t;
    register_test_extensions(t);
    return t;
}

// Renders `name` from the templates; the output, or "ERR: " and the error chain.
inline std::string render(const Templates& templates, std::string_view name, std::string_view context = "{}") {
    Temra t = test_set();
    if (auto r = t.add_raw_templates(templates); !r) return "ERR: " + chain_text(r.error());
    auto out = t.render(name, context_of(context));
    if (!out) return "ERR: " + chain_text(out.error());
    return *out;
}

// One template named `name` (default: an escaping one).
inline std::string render_one(std::string_view source, std::string_view context = "{}",
                              std::string name = "t.html") {
    return render({{name, std::string(source)}}, name, context);
}

struct Case {
    const char* source;
    const char* context;
    const char* expected;
};

// Runs a table of single-template cases under one template name.
inline void run_cases(const std::vector<Case>& cases, const std::string& name = "t.html") {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        EXPECT_EQ(render_one(c.source, c.context, name), c.expected);
    }
}

}  // namespace temra::render_test
