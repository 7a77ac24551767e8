#pragma once
// A small HTML minifier over the DOM: comments are dropped and runs of white space in
// text collapse to one space, except inside pre, textarea, script and style, whose
// content stays as written.
#include <string>
#include <string_view>

namespace tpl_extend {

std::string minify_html(std::string_view html);

}  // namespace tpl_extend
