#include "template-engine/src/renderer/renderer.hpp"

#include "template-engine/src/renderer/processor.hpp"
#include "template-engine/src/utils.hpp"

namespace temra {

Result<std::string> Renderer::render() const {
    std::string out;
    out.reserve(2000);
    {
        Processor processor(template_, temra_, context_, should_escape_);
        if (Result<void> r = processor.render(out); !r) return std::unexpected(std::move(r.error()));
    }
    return buffer_to_string([] { return "converting rendered buffer to string"; }, std::move(out));
}

}  // namespace temra
