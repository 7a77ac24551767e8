/*
 * Decides whether a post's stored HTML can be handed out again or has to be rendered. Each ask
 * stamps the post's file and takes the currently published objects, then tests the stored entry
 * against both. On a miss the post is rendered while its inputs are recorded, and stamp and state
 * are taken a second time. The text is stored only if nothing moved in between. Entries hold weak
 * references to the published state, while a running call holds strong ones.
 */
#include "sorvik-publish/src/tpl_extend/post_contents.hpp"

#include <sys/stat.h>

#include <algorithm>

#include "sorvik-publish/src/config/slots.hpp"
#include "sorvik-publish/src/render/tpls_slot.hpp"
#include "sorvik-publish/src/tpl_extend/content_inputs.hpp"
#include "sorvik-publish/src/tpl_extend/post_item.hpp"
#include "sorvik-publish/src/tpl_extend/site_settings.hpp"

namespace tpl_extend {

namespace {

// Which file a path names and which version of it.
struct FileVersion {
    // Device and inode reveal a file swapped in by rename even if size and modification time
    // match. The change time reveals an edit whose modification time was set back.
    std::uint64_t device = 0, inode = 0, size = 0;
    std::int64_t modified_s = 0, modified_ns = 0, changed_s = 0, changed_ns = 0;

    static std::optional<FileVersion> of(const std::filesystem::path& path) {
        // stat follows symbolic links, so the version is that of the target.
        struct stat st;
        if (::stat(path.c_str(), &st) != 0) return std::nullopt;
        return FileVersion{st.st_dev,         st.st_ino,          std::uint64_t(st.st_size), st.st_mtim.tv_sec,
                           st.st_mtim.tv_nsec, st.st_ctim.tv_sec, st.st_ctim.tv_nsec};
    }
    bool operator==(const FileVersion&) const = default;
};

// The published state a rendering reads.
struct Published {
    config::ConfigSnapshot configs;
    std::shared_ptr<const config::ServeArgs> serve_args;
    std::shared_ptr<const std::string> base_prefix;
    std::shared_ptr<const tpls::SharedTemra> templates;

    static Published now() {
        config::ConfigSnapshot storage;
        return Published{config::ConfigSnapshot::current(storage), SERVE_ARGS.load(), BASE_URL_PREFIX.load(),
                         render::TPLS.load()};
    }
    // Compares pointers, so a reload counts as a change even when the new contents are equal. Both
    // sides own their objects, so an address cannot have been reused meanwhile.
    bool operator==(const Published& other) const {
        return configs.site == other.configs.site && configs.theme == other.configs.theme &&
               serve_args == other.serve_args && base_prefix == other.base_prefix && templates == other.templates;
    }
};

// Whether `now` is the very object `then` refers to (both empty counts as the same). A
// weak reference keeps kept HTML from holding a replaced state alive, while its control
// block cannot be reused for a successor.
template <class T>
bool same(const std::weak_ptr<const T>& then, const std::shared_ptr<const T>& now) {
    // Ownership order still works after the object is gone: an expired reference equals neither a
    // successor nor an empty pointer.
    return !then.owner_before(now) && !now.owner_before(then);
}

// Published as kept with an HTML.
struct PublishedThen {
    std::weak_ptr<const config::ProjectConfig> site;
    std::weak_ptr<const config::ThemeConfig> theme;
    std::weak_ptr<const config::ServeArgs> serve_args;
    std::weak_ptr<const std::string> base_prefix;
    std::weak_ptr<const tpls::SharedTemra> templates;

    explicit PublishedThen(const Published& p)
        : site(p.configs.site), theme(p.configs.theme), serve_args(p.serve_args), base_prefix(p.base_prefix),
          templates(p.templates) {}
    bool holds(const Published& now) const {
        return same(site, now.configs.site) && same(theme, now.configs.theme) && same(serve_args, now.serve_args) &&
               same(base_prefix, now.base_prefix) && same(templates, now.templates);
    }
};

}  // namespace

struct PostContents::Kept {
    FileVersion file;
    PublishedThen state;
    std::vector<FileCheck> checks;
    std::shared_ptr<const std::string> html;

    // The recorded file checks come last and run only when the post's file and the published state
    // already agree.
    bool holds(const FileVersion& now_file, const Published& now) const {
        return file == now_file && state.holds(now) &&
               std::all_of(checks.begin(), checks.end(), [](const FileCheck& c) { return c.holds(); });
    }
};

utils::Result<std::shared_ptr<const std::string>> PostContents::html(
    const Posts& owner, const PostItem& post, std::shared_ptr<ContentOptions> options,
    const std::function<void(ContentOptions&)>& complete) const {
    // Moves `options` away, so it may run once per call, and the key below has to be built before
    // it.
    auto render = [&]() -> utils::Result<std::shared_ptr<const std::string>> {
        if (complete) complete(*options);
        return std::make_shared<const std::string>(TRY(post.render_content(std::move(options))));
    };
    const auto version = FileVersion::of(post.file);
    if (!version) return render();
    const Published state = Published::now();
    Key key{post.file.native(), options->lazy_img, options->exclude_tags};
    if (auto kept = kept_.find(key); kept && (*kept)->holds(*version, state)) return (*kept)->html;

    // Must exist before the rendering starts, since it gathers what that rendering reads.
    ContentInputs inputs(&owner);
    // A failed rendering returns here, so errors are not stored.
    auto made = TRY(render());
    // A file changed or state published while it rendered may have been read either
    // way: not kept.
    if (!inputs.repeatable() || FileVersion::of(post.file) != version || !(Published::now() == state)) return made;
    // The entry shares the text with the caller, so storing it makes no second copy of the HTML.
    kept_.keep(std::move(key),
               std::make_shared<const Kept>(Kept{*version, PublishedThen(state), inputs.take_checks(), made}), 1, true);
    return made;
}

}  // namespace tpl_extend
