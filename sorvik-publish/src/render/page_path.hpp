#pragma once
// The texts a page request derives from its path: the page path value of the render
// context, its base, and the template names a lookup tries.
#include <string>
#include <string_view>
#include <vector>

namespace render {

// The captured page path with "index.html" appended when it ends in "/".
std::string with_index(std::string_view page_path);

// "/" + the path without its leading slashes.
std::string page_path_value(std::string_view page_path);

// The page path value with its last "/"-separated piece cut before that piece's first
// ".": /blog/post.en.html gives /blog/post.
std::string page_path_base(std::string_view page_path_value);

// The names a template lookup tries for `name`, in order: the name itself ("index.html"
// appended for a trailing "/"), then, when the file part's first "." is at offset 2 or
// more, the file part without its middle extensions (blog/index.zh.html gives
// blog/index.html). Leading slashes are removed from each.
std::vector<std::string> lookup_candidates(std::string_view name);
// The first of them: the name itself.
std::string exact_candidate(std::string_view name);

}  // namespace render
