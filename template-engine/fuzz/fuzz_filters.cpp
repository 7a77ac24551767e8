// libFuzzer target: the built-in filters called directly. The input is three lines:
// the filter's name, the value as JSON text (a plain string when it is not JSON) and
// the named arguments as a JSON object (none when it is not one).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "template-engine/src/temra.hpp"
#include "template-engine/src/value/value.hpp"

namespace {

std::string_view next_line(std::string_view& rest) {
    size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    return line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const temra::Temra set = temra::Temra::default_();
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    std::string_view name = next_line(rest);
    const temra::Filter* filter = set.get_filter(name);
    if (!filter) return 0;
    std::string_view value_text = next_line(rest);
    auto value = temra::value::parse_json(value_text);
    temra::Json input = value ? std::move(*value.value) : temra::Json(std::string(value_text));
    temra::Args args;
    auto named = temra::value::parse_json(rest);
    if (named && named.value->is_object())
        for (const auto& [key, arg] : named.value->items()) args.set(key, arg);
    (void)filter->filter(input, args);
    return 0;
}
