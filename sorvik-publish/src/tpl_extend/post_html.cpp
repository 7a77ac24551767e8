// A post's Markdown to the HTML templates receive as content_html.

#include "base/src/html/dom.hpp"
#include "base/src/log.hpp"
#include "base/src/read_text_file.hpp"
#include "base/src/utf8.hpp"
#include "base/src/yaml/json.hpp"
#include "sorvik-markdown/src/markdown.hpp"
#include "sorvik-publish/src/render/lookup.hpp"
#include "sorvik-publish/src/tpl_extend/content_inputs.hpp"
#include "sorvik-publish/src/tpl_extend/content_options.hpp"
#include "sorvik-publish/src/tpl_extend/front_matter.hpp"
#include "sorvik-publish/src/tpl_extend/html_minify.hpp"
#include "sorvik-publish/src/tpl_extend/include_macro.hpp"
#include "sorvik-publish/src/tpl_extend/inner_link.hpp"
#include "sorvik-publish/src/tpl_extend/post_dom.hpp"
#include "sorvik-publish/src/tpl_extend/post_item.hpp"
#include "sorvik-publish/src/tpl_extend/site_settings.hpp"
#include "template-engine/src/regex/regex.hpp"
#include "template-engine/src/value/value.hpp"

namespace tpl_extend {

namespace {

using utils::html::Node;
constexpr const char* kTarget = "sorvik_publish::tpl_extend";

// Reads a card's body as JSON for "json" and as YAML for the other formats, "yaml" and "yml". The
// top level must be a map because its keys become the template's variables.
utils::Result<nlohmann::json> card_data(std::string_view format, std::string_view text) {
    if (format == "json") {
        // The value layer's reader: canonical numbers and the nesting bound of template data.
        auto parsed = temra::value::parse_json(text);
        if (!parsed) return utils::fail("invalid JSON text");
        if (!parsed.value->is_object()) return utils::fail("invalid type: expected a map");
        return std::move(*parsed.value);
    }
    auto data = TRY(utils::yaml::parse(text));
    if (!data.is_object()) return utils::fail("invalid type: expected a map");
    return data;
}

// Builds the context from the card's own data, adds the page's entries if there are any, then
// renders and minifies the template. The card name selects it by suffix: "note" looks for
// "note.dcard.html".
utils::Result<std::string> render_card(std::string_view format, std::string_view name, std::string_view text,
                                       const ContentOptions& options) {
    auto data = card_data(format, text);
    if (!data) return utils::fail(std::move(data.error()).context("invalid dcard content"));
    auto context = temra::Context::from_value(std::move(*data));
    if (!context) return utils::fail(utils::Error(context.error().display()).context("invalid dcard content"));
    if (options.context) context->extend(*options.context);
    auto found = render::lookup_tpl_by_suffix(std::string(name) + ".dcard.html");
    if (!found) return utils::fail(render::failure_error(found.error()));
    // The lookup has two ways to come back empty-handed: an error, handled above, and a successful
    // search that found no template.
    if (!*found) return utils::fail("not found card: " + std::string(name));
    auto html = render::render_page(**found, std::move(*context), true);
    if (!html) return utils::fail(render::failure_error(html.error()).context("render dcard failed: " + std::string(name)));
    std::string minified = utils::utf8_lossy(minify_html(*html));
    LOG_TRACE(kTarget, "dcard result: {}", minified);
    return minified;
}

// Works on the Markdown source before it is parsed, so a card's HTML reaches the Markdown renderer
// as part of the text. The body match is lazy and ends at the first line starting with three
// backticks, so two cards in a row stay separate.
std::string replace_cards(std::string_view text, const ContentOptions& options) {
    static const temra::regex::Regex re = temra::regex::Regex::must(
        "(?msu)^\\s*```(?P<fmt>(json|yaml|yml))\\s+dcard/(?P<card_name>[A-Za-z][A-Za-z0-9_-]*)\\s*\\n(?P<card>.+?)\\n```");
    // The group numbers are looked up by name once, together with the pattern, and not again for
    // each match.
    static const size_t fmt = *re.group_index("fmt"), card_name = *re.group_index("card_name"),
                        card = *re.group_index("card");
    auto out = re.replace_all(text, [&](const temra::regex::Captures& caps, std::string& into) {
        // A card renders a template with the page's entries: anything may go in.
        tpl_extend::ContentInputs::not_repeatable();
        auto html = render_card(*caps.get(fmt), *caps.get(card_name), *caps.get(card), options);
        if (html) {
            into += *html;
        } else {
            LOG_ERROR(kTarget, "process dcard failed: {}", html.error().to_string());
            // A card that fails is put back unchanged, so the post still renders and shows the
            // fence as written.
            into += caps.whole();
        }
    });
    // If the replacement itself fails, the text goes on without any card replaced.
    return out ? *out : std::string(text);
}

}  // namespace

// Runs the whole pipeline on text already in memory: front matter off, cards in, Markdown to DOM,
// the DOM passes, then serialization. It fails when the base prefix or the serve arguments are not
// available; a broken card does not stop it.
utils::Result<std::string> PostItem::markdown_to_html(std::shared_ptr<const ContentOptions> options,
                                                      std::string_view current_file, std::string_view source) {
    std::string_view text = source;
    // Cuts by the end offset of the front matter; a source without any is used from its first
    // character.
    if (auto fm = find_front_matter(text)) text.remove_prefix(fm->end);
    auto base = BASE_URL_PREFIX.load();
    if (!base) return utils::fail("base url not initialize");
    std::string with_cards = replace_cards(text, *options);

    auto md = sorvik_markdown::MdRenderOptions::defaults();
    // Both callbacks must be in place before markdown_to_dom, which is the call that receives them
    // through `md`.
    extend::setup_inner_link_callback(md, options, current_file);
    extend::setup_macro_callback(md, options, current_file);
    auto doc = sorvik_markdown::markdown_to_dom(with_cards, md);
    const Node& root = doc.root();
    // Must run before rewrite_links, which needs the table and would otherwise already have
    // changed the hrefs read here.
    HeadingAnchor anchors = scan_heading_anchor(root);
    rewrite_links(root, anchors, *base);
    auto args = TRY(shared_serve_args());
    rewrite_images(root, args->get_cdn_prefix(), std::filesystem::path(current_file), *options);
    // As the last pass, this leaves links to a removed heading already pointing at its anchor.
    if (options->exclude_tags) exclude_tags(root, *options->exclude_tags);

    // The wrapper's inner HTML; raw HTML that closed it early leaves more top-level nodes,
    // which follow as they are.
    std::string out;
    for (Node* top : root.children()) {
        // Only an html element with no output before it is unwrapped; a later one is serialized
        // whole, like any other node.
        if (top->is_element() && top->tag_name() == "html" && out.empty()) {
            out += top->inner_html();
        } else {
            utils::html::serialize(*top, out);
        }
    }
    static constexpr std::string_view kKatex = "<pre><code class=\"language-katex\">";
    static constexpr std::string_view kFormula = "<pre class=\"lang-formula\"><code class=\"language-katex\">";
    // The search is for the exact serialized text, so a pre or code tag with further attributes is
    // not touched. Each search resumes behind the inserted text, which is longer than the text it
    // replaces.
    for (size_t at = out.find(kKatex); at != std::string::npos; at = out.find(kKatex, at + kFormula.size()))
        out.replace(at, kKatex.size(), kFormula);
    return out;
}

// Reads the file anew on each call, so the HTML follows the file's present text and not the
// metadata taken when the record was created.
utils::Result<std::string> PostItem::render_content(std::shared_ptr<const ContentOptions> options) const {
    std::string text = TRY(utils::read_text_file(file));
    return markdown_to_html(std::move(options), utils::utf8_lossy(file.native()), text);
}

// Once this is set, to_json includes the HTML. If rendering fails, the earlier content_html stays
// as it was.
utils::Result<void> PostItem::attach_content(std::shared_ptr<const ContentOptions> options) {
    content_html = TRY(render_content(std::move(options)));
    return {};
}

}  // namespace tpl_extend
