#include "template-engine/src/renderer/renderer.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <new>

#include "template-engine/src/renderer/processor.hpp"
#include "template-engine/src/temra.hpp"
#include "template-engine/src/utils.hpp"

namespace temra {

Result<std::string> Renderer::render() const {
    // Chains are built when templates are added; one that names a template no longer in
    // the set (the one-off template of render_str is removed again) fails here instead
    // of stopping the program.
    for (const std::string& ancestor : template_.ancestors) {
        if (!temra_.get_template(ancestor)) return std::unexpected(Error::template_not_found(ancestor));
    }
    try {
        std::string out;
        // The last output's length plus a little, at most 16 MiB ahead of need.
        const size_t hint = template_.output_size.get();
        out.reserve(std::clamp<size_t>(hint + hint / 16, 2000, size_t(16) << 20));
        {
            Processor processor(template_, temra_, context_, should_escape_);
            if (Result<void> r = processor.render(out); !r) return std::unexpected(std::move(r.error()));
        }
        template_.output_size.set(out.size());
        return buffer_to_string([] { return "converting rendered buffer to string"; }, std::move(out));
    } catch (const std::bad_alloc&) {
        // A render that asks for more memory than there is fails alone; what it had
        // built is freed on the way out.
        return std::unexpected(Error::msg(fmt::format("Rendering '{}' ran out of memory", template_.name)));
    }
}

}  // namespace temra
