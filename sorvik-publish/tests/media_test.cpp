// Local media: copies named by content digest, thumbnails (local and online), the
// lazy-image form, containment of the files named, and the template filter and function.
#include <gtest/gtest.h>

#include <vips/vips.h>

#include <atomic>
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "base/src/sha256.hpp"
#include "sorvik-publish/tests/engine_call_test_support.hpp"
#include "sorvik-publish/src/config/config.hpp"
#include "sorvik-publish/src/tpl_extend/image_lib.hpp"
#include "sorvik-publish/src/tpl_extend/media.hpp"
#include "sorvik-publish/src/tpl_extend/media_functions.hpp"
#include "sorvik-publish/src/tpl_extend/site_settings.hpp"

namespace {

using engine_call::args_of;
using engine_call::chain;

namespace fs = std::filesystem;
using tpl_extend::Media;
using temra::Json;

// Real image files in a temporary site tree are run through Media::dist, media_replacement, the
// thumbnail filter and image_dimension. The fixture puts a 400 x 200 photo beside a document under
// content/post/notes; relative sources resolve from that document, and results land in
// dist/assets/media. Settings travel through the globals SERVE_ARGS, PROJECT_CONFIG and
// THEME_CONFIG, so they are cleared around each test to keep one from affecting the next. Expected
// names are computed from the content of the source file, and counting files before and after a
// call shows whether it wrote new ones.
size_t file_count(const fs::path& dir) {
    size_t n = 0;
    if (fs::exists(dir))
        for (const auto& e : fs::recursive_directory_iterator(dir)) n += e.is_regular_file();
    return n;
}

class MediaTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The library is started by its first use in the program's code.
        (void)tpl_extend::image::read_size("/nonexistent");
        static std::atomic<int> counter{0};
        root_ = fs::temp_directory_path() /
                ("sorvik-media-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        fs::create_directories(root_ / "content/post/notes");
        fs::create_directories(root_ / "dist");
        // Canonical form needs an existing path, so this follows the directory creation. It
        // resolves symbolic links in the temporary path, which lets the paths expected in error
        // messages match resolved ones.
        root_ = fs::canonical(root_);
        post_dir_ = root_ / "content/post";
        config::ServeArgs args;
        args.work_dir = root_.string();
        args.dist_dir = (root_ / "dist").string();
        tpl_extend::SERVE_ARGS.store(std::move(args));
        // Settings left over from elsewhere would change names and sizes, as a default thumbnail
        // dimension does.
        config::PROJECT_CONFIG.reset();
        config::THEME_CONFIG.reset();
        image(post_dir_ / "notes/photo.jpg", 400, 200);
        document_ = post_dir_ / "notes/a.md";
        std::ofstream(document_) << "post";
    }
    void TearDown() override {
        tpl_extend::SERVE_ARGS.reset();
        config::PROJECT_CONFIG.reset();
        config::THEME_CONFIG.reset();
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    static void image(const fs::path& path, int w, int h) {
        VipsImage* img = nullptr;
        // vips_black makes one band unless told otherwise; three give the file colour channels.
        ASSERT_EQ(vips_black(&img, w, h, "bands", 3, nullptr), 0);
        // The library picks the file format from the suffix of the path. The ASSERT macros return
        // from the function without a value, which is why this helper is void.
        ASSERT_EQ(vips_image_write_to_file(img, path.c_str(), nullptr), 0) << vips_error_buffer();
        g_object_unref(img);
    }
    void settings(const std::string& yaml) {
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before load_config reads it.
        std::ofstream(root_ / "sorvik.yaml") << yaml;
        ASSERT_TRUE(config::load_config(root_ / "sorvik.yaml"));
    }
    std::string digest_name(const fs::path& file) {
        // The digest is of the file's bytes, not its path, so identical files share a name. A
        // digest starting with 3f9a gives "3/3f/3f9a...", sixteen digits in the last part.
        std::string d = *utils::sha256_file(file);
        return d.substr(0, 1) + "/" + d.substr(0, 2) + "/" + d.substr(0, 16);
    }
    fs::path media_dir() { return root_ / "dist/assets/media"; }

    fs::path root_, post_dir_, document_;
};

TEST(MediaSizes, RequestsAndThumbnailSizes) {
    struct Case {
        std::string text;
        std::optional<std::uint32_t> w, h;
        std::uint32_t tw, th;  // on a 400 x 200 image
    };
    // The result fits inside the request and keeps the 2:1 shape. For 300x200 the width allows a
    // factor of 0.75 and the height 1, so the smaller one gives 300 x 150. "1000x" does not
    // enlarge the image. A third part, as in "300x200x9", is ignored, while "axb" and a number too
    // large for 32 bits count as no request and give the full size.
    const std::vector<Case> cases = {
        {"300x200", 300, 200, 300, 150}, {"300x", 300, {}, 300, 150},  {"x200", {}, 200, 400, 200},
        {"300", 300, {}, 300, 150},      {"300x200x9", 300, 200, 300, 150}, {"1000x", 1000, {}, 400, 200},
        {"100x100", 100, 100, 100, 50},  {"x50", {}, 50, 100, 50},     {"axb", {}, {}, 400, 200},
        {"99999999999x", {}, {}, 400, 200},
    };
    for (const auto& k : cases) {
        auto r = tpl_extend::wxh_parse(k.text);
        EXPECT_EQ(r.width, k.w) << k.text;
        EXPECT_EQ(r.height, k.h) << k.text;
        EXPECT_EQ(tpl_extend::thumbnail_dimension(400, 200, r), (tpl_extend::image::Size{k.tw, k.th})) << k.text;
    }
}

TEST_F(MediaTest, PostImageIsCopiedOnceAndGetsALocalThumbnail) {
    std::string name = digest_name(post_dir_ / "notes/photo.jpg");
    auto m = Media::dist("/", "photo.jpg?300x200", &document_);
    ASSERT_TRUE(m) << m.error().to_string();
    // The name carries the size as requested, 300x200, while the reported size is the fitted one,
    // 300 x 150.
    EXPECT_EQ(m->url, "/assets/media/" + name + "-300x200.jpg");
    EXPECT_EQ(m->size, (tpl_extend::image::Size{300, 150}));
    EXPECT_TRUE(fs::exists(media_dir() / (name + ".jpg")));
    EXPECT_EQ(*tpl_extend::image::read_size(media_dir() / (name + "-300x200.jpg")), (tpl_extend::image::Size{300, 150}));

    // A second call writes nothing and reads the size from the thumbnail.
    auto before = fs::last_write_time(media_dir() / (name + "-300x200.jpg"));
    size_t files = file_count(media_dir());
    // Only the size is taken out of the query; "k=v" and the fragment must come back on the
    // finished URL.
    auto again = Media::dist("/", "photo.jpg?k=v&300x200#top", &document_);
    ASSERT_TRUE(again) << again.error().to_string();
    EXPECT_EQ(again->url, "/assets/media/" + name + "-300x200.jpg?k=v#top");
    EXPECT_EQ(again->size, m->size);
    EXPECT_EQ(file_count(media_dir()), files);
    EXPECT_EQ(fs::last_write_time(media_dir() / (name + "-300x200.jpg")), before);

    // Without a size the image's own size; a leading "/" resolves from the content root.
    auto whole = Media::dist("/cdn/", "/notes/photo.jpg", &document_);
    ASSERT_TRUE(whole) << whole.error().to_string();
    EXPECT_EQ(whole->url, "/cdn/assets/media/" + name + ".jpg");
    EXPECT_EQ(whole->size, (tpl_extend::image::Size{400, 200}));
}

TEST_F(MediaTest, ThumbnailSettings) {
    std::string name = digest_name(post_dir_ / "notes/photo.jpg");
    // The source below names no size, so the default applies: x50 on 400 x 200 gives 100 x 50, and
    // the requested text "x50" goes into the name.
    settings("cfg:\n  thumbnail: {file_extesnion: webp, default_dimension: x50}\n");
    auto m = Media::dist("/", "photo.jpg", &document_);
    ASSERT_TRUE(m) << m.error().to_string();
    EXPECT_EQ(m->url, "/assets/media/" + name + "-x50.webp");
    EXPECT_EQ(*tpl_extend::image::read_size(media_dir() / (name + "-x50.webp")), (tpl_extend::image::Size{100, 50}));

    // A null pattern (which only the theme's settings can hold: the site's are a merge
    // patch over them) still means online thumbnails.
    settings("cfg: {}\n");
    std::ofstream(root_ / "sorvik-theme.yaml") << "name: t\nrepository: r\ncfg:\n  thumbnail: {online_pattern: null}\n";
    ASSERT_TRUE(config::load_theme_config(root_ / "sorvik-theme.yaml"));
    // In online mode the URL points at the full copy and the size stays in the query, for the
    // image host to act on.
    EXPECT_EQ(Media::dist("/", "photo.jpg?300x", &document_)->url, "/assets/media/" + name + ".jpg?300x");
    // The theme's null pattern must be gone before the next case, which sets a pattern of its own.
    config::THEME_CONFIG.reset();
    settings("cfg:\n  thumbnail: {online_pattern: 'imageView2/w/{{w}}/h/{{h}}'}\n");
    auto online = Media::dist("/", "photo.jpg?300x200&k=v#top", &document_);
    ASSERT_TRUE(online);
    // The pattern receives the requested 300 and 200, not the fitted height of 150. The remaining
    // query follows after "&", and the reported size is still the fitted one.
    EXPECT_EQ(online->url, "/assets/media/" + name + ".jpg?imageView2/w/300/h/200&k=v#top");
    EXPECT_EQ(online->size, (tpl_extend::image::Size{300, 150}));
}

TEST_F(MediaTest, OtherFilesAndRefusals) {
    std::ofstream(post_dir_ / "notes/data.txt") << "text";
    std::ofstream(post_dir_ / "notes/x.svg") << "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'/>";
    // This is text, not an image, and it does exist, so the cases below must fail on its location
    // and not on a missing file.
    std::ofstream(root_ / "secret.png") << "outside";
    // The link itself lies inside the content tree, so only resolving it shows that its target is
    // outside.
    fs::create_symlink(root_ / "secret.png", post_dir_ / "notes/link.png");

    auto text = Media::dist("/", "data.txt", &document_);
    ASSERT_TRUE(text) << text.error().to_string();
    // A file that is not an image is still copied and gets a URL, just without a size.
    EXPECT_EQ(text->size, std::nullopt);
    EXPECT_TRUE(text->url.ends_with(".txt"));

    struct Case {
        std::string source, error;
    };
    // Three steps up from content/post/notes is root_, so "../../../secret.png" names the existing
    // file outside the content root. The messages show the path as joined, with its dots
    // unresolved.
    const std::vector<Case> cases = {
        {"x.svg", "open file image failed"},
        {"missing.png", "not found media file: " + (post_dir_ / "notes/missing.png").string()},
        {"../../../secret.png", "media file outside its root directory: " + (post_dir_ / "notes/../../../secret.png").string()},
        {"link.png", "media file outside its root directory: " + (post_dir_ / "notes/link.png").string()},
    };
    for (const auto& k : cases) {
        auto r = Media::dist("/", k.source, &document_);
        ASSERT_FALSE(r) << k.source;
        EXPECT_EQ(r.error().message(), k.error) << k.source;
    }
    // Counted after the calls above, which may have left copies, so that only the replacements
    // below are measured.
    size_t files = file_count(media_dir());
    tpl_extend::ContentOptions options;
    // Decoded, this climbs two levels from content/post to the existing secret.png. A refused
    // source gives no replacement at all, where Media::dist reports an error.
    EXPECT_EQ(tpl_extend::media_replacement("/..%2F..%2Fsecret.png", "/", document_, options), std::nullopt);
    EXPECT_EQ(tpl_extend::media_replacement("../../../etc/passwd", "/", document_, options), std::nullopt);
    EXPECT_EQ(tpl_extend::media_replacement("https://x.org/a.png", "/", document_, options), std::nullopt);
    EXPECT_EQ(file_count(media_dir()), files);
}

TEST_F(MediaTest, ReplacementAttributesAndTheLazyForm) {
    std::string name = digest_name(post_dir_ / "notes/photo.jpg");
    tpl_extend::ContentOptions options;
    auto plain = tpl_extend::media_replacement("photo.jpg?300x200", "/", document_, options);
    ASSERT_TRUE(plain);
    // The attributes carry the fitted size, with a unit: 300px by 150px.
    std::map<std::string, std::string> expected = {
        {"src", "/assets/media/" + name + "-300x200.jpg"}, {"width", "300px"}, {"height", "150px"}};
    EXPECT_EQ(*plain, expected);
    options.lazy_img = true;
    auto lazy = tpl_extend::media_replacement("photo.jpg", "/", document_, options);
    ASSERT_TRUE(lazy);
    // In the lazy form the real address moves to data-src, and src holds a placeholder made from
    // the image's 400 x 200.
    EXPECT_EQ(lazy->at("data-src"), "/assets/media/" + name + ".jpg");
    EXPECT_EQ(lazy->at("src"), tpl_extend::lazy_placeholder(400, 200));
    // Each marker has four characters and becomes one digit, which takes away 3 + 3 = 6.
    EXPECT_EQ(tpl_extend::lazy_placeholder(1, 2).size(), 208u - 6u);  // "${w}" and "${h}" filled with one digit
}

TEST_F(MediaTest, TemplateFilterAndDimensionFunction) {
    // The filter has no document to start from; plain names resolve under the dist directory.
    image(root_ / "dist/logo.png", 64, 32);
    auto out = tpl_extend::thumbnail_filter("logo.png", args_of({{"wxh", "32x"}}));
    ASSERT_TRUE(out) << chain(out.error());
    std::string name = digest_name(root_ / "dist/logo.png");
    // "32x" on 64 x 32 halves both sides, which gives 32 x 16.
    EXPECT_EQ(*out, (Json{{"url", "/assets/media/" + name + "-32x.png"}, {"width", 32}, {"height", 16}}));
    // A size already in the source wins over "wxh".
    EXPECT_EQ((*tpl_extend::thumbnail_filter("logo.png?16x8", args_of({{"wxh", "32x"}})))["width"], 16);

    struct Case {
        Json value, args;
        std::string error;
    };
    const std::vector<Case> cases = {
        {5, Json::object(), "Filter `thumbnail` was called on an incorrect value: got `5` but expected a String"},
        {"logo.png", {{"wxh", 3}}, "Filter `thumbnail` received an incorrect type for arg `wxh`: got `3` but expected a String"},
        {"nope.png", Json::object(), "generate thumbnail failed / not found media file: " + (root_ / "dist/nope.png").string()},
    };
    for (const auto& k : cases) {
        auto r = tpl_extend::thumbnail_filter(k.value, args_of(k.args));
        ASSERT_FALSE(r);
        EXPECT_EQ(chain(r.error()), k.error);
    }
    std::ofstream(root_ / "dist/a.txt") << "x";
    // The file exists and can be copied but yields no size, which the filter treats as an error,
    // unlike Media::dist.
    EXPECT_EQ(chain(tpl_extend::thumbnail_filter("a.txt", args_of({})).error()), "target is not valid image file");

    EXPECT_EQ(*tpl_extend::image_dimension(args_of({{"file", (root_ / "dist/logo.png").string()}})),
              (Json{{"width", 64}, {"height", 32}}));
    EXPECT_EQ(chain(tpl_extend::image_dimension(args_of({})).error()), "required file parameter");
    // The photo is a valid image within the work directory, but it lies outside dist and is
    // therefore refused.
    auto outside = tpl_extend::image_dimension(args_of({{"file", (post_dir_ / "notes/photo.jpg").string()}}));
    ASSERT_FALSE(outside);
    EXPECT_TRUE(chain(outside.error()).starts_with("reade file failed / path outside ")) << chain(outside.error());
}

}  // namespace
