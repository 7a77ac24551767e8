// libFuzzer target: the template parser, tree builder and renderer. The input is one
// template source; when it parses it is rendered over a small context. Renders are
// held to a short time limit so slow inputs do not read as hangs.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "template-engine/src/temra.hpp"
#include "template-engine/src/value/value.hpp"

namespace {

const temra::Context& context() {
    static const temra::Context ctx = [] {
        auto parsed = temra::value::parse_json(
            R"({"a": 1, "f": 2.5, "s": "text <b>", "b": true, "n": null, "items": [3, 1, 2],)"
            R"( "o": {"k": "v", "list": [{"name": "x", "v": 1}, {"name": "y", "v": 2}]}})");
        auto made = temra::Context::from_value(std::move(*parsed.value));
        return std::move(*made);
    }();
    return ctx;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view source(reinterpret_cast<const char*>(data), size);
    temra::Temra set = temra::Temra::default_();
    set.set_time_limit_for_tests(std::chrono::milliseconds(200));
    if (!set.add_raw_template("t.html", source)) return 0;
    (void)set.render("t.html", context());
    return 0;
}
