#pragma once
// One post of the collection: what its front matter and its file say about it.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/src/error.hpp"
#include "base/src/url/url.hpp"

namespace tpl_extend {

struct ContentOptions;

struct PostItem {
    std::string id;        // 32 lower-case hex digits of the SHA-256 of the canonical file path
    std::string title;
    nlohmann::json meta = nlohmann::json::object();  // front-matter keys not taken below
    std::string dir;       // "/" or "/blog/2024/": the directory below the root
    std::string path;      // "/blog/2024/hello.md"
    std::string url_path;  // the site URL, "" when none could be formed
    std::string slug;
    std::string summary;
    std::int64_t date = 0;         // Unix seconds
    std::int64_t update_time = 0;  // Unix seconds
    bool draft = false;
    std::vector<std::string> tags;
    std::filesystem::path file;  // the canonical source file; not serialised
    std::int64_t weight = 0;     // larger sorts first
    std::optional<std::string> content_html;  // only on copies handed to templates

    // Reads one post below `root` (the collection's canonical root text).
    static utils::Result<PostItem> create_from_file(std::string_view root, const std::filesystem::path& file);

    // The front-matter "slug" when it is a non-blank string (trimmed, otherwise as
    // written), else the title as a slug.
    static std::string generate_slug(const PostItem& post);
    // The post's URL, optionally for a note link with its own query and fragment.
    static std::optional<std::string> generate_url_path(const PostItem& post, const utils::url::Url* link);

    // The HTML of a post's (or an included file's) Markdown: front matter cut, data cards
    // rendered through the theme, note links and includes resolved, then links, images
    // and excluded tags edited on the DOM. `current_file` is the file being rendered.
    static utils::Result<std::string> markdown_to_html(std::shared_ptr<const ContentOptions> options,
                                                       std::string_view current_file, std::string_view source);
    // Reads the post's file and renders its HTML.
    utils::Result<std::string> render_content(std::shared_ptr<const ContentOptions> options) const;
    // Reads the post's file and sets content_html to its HTML.
    utils::Result<void> attach_content(std::shared_ptr<const ContentOptions> options);

    // The object templates see: 13 members, 14 with content_html.
    nlohmann::json to_json() const;
};

}  // namespace tpl_extend
