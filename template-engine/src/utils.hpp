#pragma once
// Turning a render step that writes into a byte buffer into a text, and the default
// HTML escaping routine of a template set.
#include <string>
#include <string_view>
#include <utility>

#include "template-engine/src/errors.hpp"
#include "template-engine/src/unicode/utf8.hpp"

namespace temra {

// The buffer as a text; invalid UTF-8 gives Utf8Conversion with the producer's text
// (the producer runs only then).
template <class Producer>
Result<std::string> buffer_to_string(Producer&& context, std::string buffer);

// Gives `step` a new empty buffer, runs it and returns the buffer as a text.
template <class Producer, class Step>
Result<std::string> render_to_string(Producer&& context, Step&& step) {
    std::string buffer;
    if (Result<void> r = step(buffer); !r) return std::unexpected(std::move(r.error()));
    return buffer_to_string(std::forward<Producer>(context), std::move(buffer));
}

Error utf8_error(std::string context, std::string_view bytes, size_t bad);

template <class Producer>
Result<std::string> buffer_to_string(Producer&& context, std::string buffer) {
    size_t bad = find_invalid_utf8(buffer);
    if (bad != std::string_view::npos) return std::unexpected(utf8_error(std::string(context()), buffer, bad));
    return buffer;
}

// & < > " ' / become &amp; &lt; &gt; &quot; &#x27; &#x2F;.
std::string escape_html(std::string_view text);

}  // namespace temra
