#pragma once
// Debug quoting of texts for log lines: "a \"b\"\n" with quotes, backslashes and control
// characters escaped.
#include <string>
#include <string_view>

namespace sorvik_markdown {

std::string debug_quote(std::string_view text);

}  // namespace sorvik_markdown
