/*
 * Serves the "sorvik::include" macro while a post is rendered. The handler stored in the render
 * options passes each such call to the include job, which parses the arguments, confines the path
 * to the content post directory, reads the file and turns it into HTML by the chosen format. CSV
 * becomes table cells that may be merged before rendering. Markdown goes back into the post
 * renderer, which can lead to further includes, so a per-thread counter raised around that call
 * bounds the recursion.
 */
#include "sorvik-publish/src/tpl_extend/include_macro.hpp"

#include "base/src/csv/reader.hpp"
#include "base/src/log.hpp"
#include "base/src/read_text_file.hpp"
#include "sorvik-publish/src/tpl_extend/content_dir_cache.hpp"
#include "sorvik-publish/src/tpl_extend/content_inputs.hpp"
#include "sorvik-publish/src/tpl_extend/inside_root.hpp"
#include "sorvik-publish/src/tpl_extend/post_item.hpp"
#include "sorvik-publish/src/tpl_extend/site_settings.hpp"

namespace extend {

namespace fs = std::filesystem;
using sorvik_markdown::macros::AsFormat;
using sorvik_markdown::macros::IncludeArgs;

namespace {

constexpr const char* kTarget = "sorvik_publish::extend";
constexpr int kMaxDepth = 16;

// Includes of the rendering on this thread (a nested include renders synchronously).
thread_local int include_depth = 0;

// One pass over the input, so the ampersands of entities it has just written are not escaped
// again.
std::string escape_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '&') {
            out += "&amp;";
        } else if (c == '<') {
            out += "&lt;";
        } else if (c == '>') {
            out += "&gt;";
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::string escape_attr(std::string_view text) {
    std::string out = escape_text(text);
    // Quotes are replaced after the general escaping; the other way round, the ampersand of each
    // new entity would be escaped too. The search resumes 6 characters on, the length of the
    // entity: a quote at index 1 continues at 7.
    for (size_t at = out.find('"'); at != std::string::npos; at = out.find('"', at + 6)) out.replace(at, 1, "&quot;");
    return out;
}

// The canonical include path inside the content root, or the error to log.
utils::Result<fs::path> include_path(const fs::path& root, const fs::path& current_dir, const std::string& file) {
    fs::path path;
    if (file.starts_with("/")) {
        size_t lead = file.find_first_not_of('/');
        // Leading slashes mean the content root and must go first, because joining an absolute
        // path would discard the root. With root /c, "/a/b.md" gives /c/a/b.md; a path of slashes
        // alone gives the root itself.
        path = root / (lead == std::string::npos ? std::string() : file.substr(lead));
    } else {
        path = current_dir / file;
    }
    std::error_code ec;
    // Resolves symbolic links and ".." before the containment check, so the check sees where the
    // file really is. A path that does not exist already fails here.
    fs::path canonical = fs::canonical(path, ec);
    if (ec) return utils::fail("include file not found");
    if (!tpl_extend::is_inside(canonical, root)) return utils::fail("include file must be in content root directory");
    if (!fs::exists(canonical, ec)) return utils::fail("include file not found");
    return canonical;
}

}  // namespace

utils::Result<table::Table> parse_csv(std::string_view text, const IncludeArgs& args) {
    auto read = utils::csv::read(text, utils::csv::Options{args.get_csv_delimiter()});
    if (!read) return utils::fail(fmt::format("CSV error: record {}: {}", read.error().record, read.error().message));
    table::Table out;
    auto row_of = [](const std::vector<std::string>& fields) {
        std::vector<table::TableCell> row;
        // Cells are escaped as they are built, so "R&D" is held as "R&amp;D" from here on, through
        // merging and rendering.
        for (const auto& f : fields) row.push_back(table::TableCell{escape_text(f), 1, 1});
        return row;
    };
    // The header record becomes an ordinary first row; whether it is shown as a header is decided
    // later, when the table is rendered.
    if (!read->header.empty()) out.push_back(row_of(read->header));
    for (const auto& record : read->records) out.push_back(row_of(record));
    // The dump is put together only when trace logging is on, as it visits every cell. The
    // outermost closing bracket comes from the log format.
    if (utils::log::enabled(utils::log::Level::Trace, kTarget)) {
        std::string debug = "[";
        for (size_t r = 0; r < out.size(); ++r) {
            debug += r ? ", [" : "[";
            for (size_t c = 0; c < out[r].size(); ++c) debug += (c ? ", " : "") + out[r][c].debug();
            debug += "]";
        }
        LOG_TRACE(kTarget, "table data: {}]", debug);
    }
    return out;
}

std::optional<std::string> include_job(const fs::path& current_file, sorvik_markdown::macros::MacroContext context,
                                       std::shared_ptr<const tpl_extend::ContentOptions> options) {
    auto args = IncludeArgs::try_from(context.args);
    if (!args) {
        LOG_ERROR(kTarget, "macro sorvik::include bad arguments: {}", args.error().to_string());
        return std::nullopt;
    }
    LOG_DEBUG(kTarget, "args: {}", args->debug());
    auto serve = tpl_extend::SERVE_ARGS.load();
    // Without the site's arguments or a content directory there is no root to confine the path to,
    // so nothing is included.
    if (!serve) return std::nullopt;
    auto content = tpl_extend::content_post_dir(serve);
    if (!content) return std::nullopt;
    fs::path root(*content);
    fs::path current_dir = current_file.parent_path();
    LOG_DEBUG(kTarget, "content root: {}, include path: {}", *content, args->file);
    auto path = include_path(root, current_dir, args->file);
    if (!path) {
        LOG_ERROR(kTarget, "macro sorvik::include call failed: {}", path.error().message());
        return std::nullopt;
    }
    auto text = utils::read_text_file(*path);
    if (!text) {
        LOG_ERROR(kTarget, "read include file failed: {}", text.error().message());
        return std::nullopt;
    }
    switch (args->as_format) {
        case AsFormat::Plain:
            return escape_text(*text);
        case AsFormat::Code: {
            // The language comes from the macro's arguments and lands inside a quoted attribute,
            // hence the escaping of quotes as well; without a language the attribute is left out.
            std::string attr = args->lang ? " class=\"language-" + escape_attr(*args->lang) + "\"" : std::string();
            return "<pre><code" + attr + ">" + escape_text(*text) + "</code></pre>";
        }
        case AsFormat::Table: {
            auto table = parse_csv(*text, *args);
            if (!table) {
                LOG_ERROR(kTarget, "convert table content failed: {}", table.error().to_string());
                return std::nullopt;
            }
            // Merging edits the parsed cells in place, so it has to come before the table is
            // turned into HTML.
            if (args->merge_cell) table::auto_merge(*table, *args->merge_cell);
            return table::render_table(*table, args->header.value_or(false));
        }
        case AsFormat::Markdown: {
            // A file that includes itself, directly or through others, ends here.
            if (include_depth >= kMaxDepth) {
                // The counter holds the Markdown includes already open on this thread: the 16th
                // nested one enters with 15 and still renders, the next finds 16 and yields an
                // empty string, which is a result, unlike nullopt. The other formats do not
                // recurse and are not counted.
                LOG_ERROR(kTarget, "macro sorvik::include nested more than {} levels: {}", kMaxDepth, path->string());
                return std::string();
            }
            // Raise and lower must stay paired around the call, before the result is examined; a
            // return in between would leave the thread's count too high for later posts.
            ++include_depth;
            auto html = tpl_extend::PostItem::markdown_to_html(std::move(options), path->string(), *text);
            --include_depth;
            if (!html) {
                LOG_ERROR(kTarget, "render include content failed: {}", html.error().to_string());
                return std::nullopt;
            }
            return *html;
        }
    }
    return std::nullopt;
}

void setup_macro_callback(sorvik_markdown::MdRenderOptions& options,
                          std::shared_ptr<const tpl_extend::ContentOptions> content_options,
                          std::string_view current_file) {
    // The handler outlives this call, so it owns a copy of the path instead of the caller's view
    // and shares ownership of the options.
    options.macro_handler = [file = fs::path(std::string(current_file)),
                             held = std::move(content_options)](sorvik_markdown::macros::MacroContext context)
        -> std::optional<std::string> {
        // Macros of other names are declined before anything else happens, so they do not mark the
        // rendering as unrepeatable.
        if (context.fullname() != "sorvik::include") return std::nullopt;
        tpl_extend::ContentInputs::not_repeatable();  // other files, read as they are now
        return include_job(file, std::move(context), held);
    };
}

}  // namespace extend
