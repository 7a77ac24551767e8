#pragma once
// The two load-time rewrites of template text:
//  - a translation marker {{ __T_key__ }} becomes {{ t("key") }};
//  - an <img ... src="@/path.png"> theme image becomes
//    <img ... src="{{ imgsrc(file="path.png") }}" (always double quotes).
// Both expressions are compiled once per process on first use and shared read-only.
#include <string>
#include <string_view>

#include "base/src/error.hpp"
#include "template-engine/src/regex/regex.hpp"

namespace tpls::text {

const temra::regex::Regex& RE_TRANSLATE();
const temra::regex::Regex& RE_IMG();

// Translation rewrite, then image rewrite over its result. Fails only when a match
// runs into the regular-expression engine's limits.
utils::Result<std::string> rewrite_template(std::string_view text);

}  // namespace tpls::text
