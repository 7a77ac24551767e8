/*
 * Builds the patterns in a function-local static, which C++ initialises once even if several
 * threads make the first call together.
 */
#include "sorvik-markdown/src/regexes.hpp"

namespace sorvik_markdown {

const Regexes& regexes() {
    using temra::regex::Regex;
    // Filled by position: the order here must follow the members of Regexes, and a swapped pair
    // would still compile.
    static const Regexes re{
        Regex::must(R"(\{(?P<cont>[^}]+?)\})"),
        Regex::must(R"(:(?P<cont>[\w\d\-\+]+?):)"),
        Regex::must(R"((?msu)==(?P<cont>.+?)==)"),
        Regex::must(R"((?msu)~~(?P<cont>.+?)~~)"),
        Regex::must(R"((?su)~(?P<cont>.+?)~)"),
        Regex::must(R"((?su)(?P<attrs>\{[^}]+?\})#(?P<cont>[^#]+?)#)"),
        Regex::must(R"(\[\[(?P<cont>[^\]]+?)\]\])"),
        Regex::must(R"((?su)^\s*\{(?P<cont>[^}]+?)\}\s*(?P<le>\n?))"),
        Regex::must(R"((?su)\s*\{(?P<cont>[^}]+?)\})"),
        Regex::must(R"((?mu)<p>(\{.*?\}\n)?\{\{(?P<cont>[^\}]+?)\}\}\s*</p>)"),
    };
    return re;
}

}  // namespace sorvik_markdown
