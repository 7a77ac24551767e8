/*
 * Rewrites template text in two passes of regular-expression replacement, the image pass working
 * on the output of the translation pass.
 */
#include "tpls/src/text/rewrite.hpp"

namespace tpls::text {

const temra::regex::Regex& RE_TRANSLATE() {
    // The key match is lazy but must be followed by "__" and the closing braces, so {{ __T_a__b__
    // }} gives the key "a__b".
    static const temra::regex::Regex re = temra::regex::Regex::must(R"(\{\{\s*__T_(?P<t>.+?)__\s*\}\})");
    return re;
}

const temra::regex::Regex& RE_IMG() {
    static const temra::regex::Regex re = temra::regex::Regex::must(
        R"(<img(?P<other> .*)src=("|')@/(?P<src>[^'"]+?\.(png|jpeg|jpg|gif|svg))("|'))");
    return re;
}

utils::Result<std::string> rewrite_template(std::string_view text) {
    auto translated = RE_TRANSLATE().replace_all(text, [](const temra::regex::Captures& m, std::string& out) {
        out += "{{ t(\"";
        out += m.name("t").value_or("");
        out += "\") }}";
    });
    if (!translated) return utils::fail("rewrite translation markers failed: " + translated.error().message);
    auto images = RE_IMG().replace_all(*translated, [](const temra::regex::Captures& m, std::string& out) {
        // "other" keeps its own blanks and one more is added before src, so <img class="x"
        // src="@/a.png"> comes out with two blanks there.
        out += "<img";
        out += m.name("other").value_or("");
        out += " src=\"{{ imgsrc(file=\"";
        out += m.name("src").value_or("");
        out += "\") }}\"";
    });
    if (!images) return utils::fail("rewrite image sources failed: " + images.error().message);
    return std::move(*images);
}

}  // namespace tpls::text
