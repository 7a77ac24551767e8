// libFuzzer target: the YAML reader (document tree, core-schema typing, the JSON value).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/src/yaml/json.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    (void)utils::yaml::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
