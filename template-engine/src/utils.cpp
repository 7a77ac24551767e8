/*
 * Builds the conversion error from the caller's context, with the offset of the bad byte in its
 * cause, and forwards HTML escaping to the value layer.
 */
#include "template-engine/src/utils.hpp"

#include <fmt/format.h>

#include "template-engine/src/value/value.hpp"

namespace temra {


Error utf8_error(std::string context, std::string_view bytes, size_t bad) {
    (void)bytes;
    return Error(error_kind::Utf8Conversion{std::move(context)},
                 text_cause(fmt::format("invalid utf-8 sequence from index {}", bad)));
}

std::string escape_html(std::string_view text) { return value::escape_html(text); }

}  // namespace temra
