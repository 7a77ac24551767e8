#include "sorvik-markdown/src/regexes.hpp"

namespace sorvik_markdown {

const Regexes& regexes() {
    using temra::regex::Regex;
    static const Regexes re{
        Regex::must(R"(\{(?P<cont>[^}]+?)\})"),
        Regex::must(R"(:(?P<cont>[\w\d\-\+]+?):)"),
    };
    return re;
}

}  // namespace sorvik_markdown
