// Render cost of the example workspace's theme: its home, post and tags pages over a fixed
// page context, with small stand-ins for the functions the program registers (posts, t,
// base_url, assets, post_detail, ...). One render per iteration, as the preview server
// renders a page per request; escaping is on (the pages are ".html").
//
// The templates are read from the example theme of the source tree, or from the folder
// in SORVIK_BENCH_THEME.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "template-engine/bench/render_each_iteration.hpp"
#include "template-engine/src/temra.hpp"

using namespace temra;

namespace {

// A file that cannot be opened gives an empty string, not an error, so the theme folder has to
// hold each of the names listed in make_set().
std::string read_all(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The order matters: make_set() takes the last post as the result of post_detail, and the "Hello"
// post there matches the path and address that the post page is rendered with. One title and one
// tag are not ASCII, so the pages also carry multi-byte text.
Json make_posts() {
    auto post = [](const char* title, const char* url, const char* path, const char* date,
                   std::vector<std::string> tags) {
        return Json{{"title", title},          {"url_path", url},        {"path", path},
                    {"date", date},            {"tags", std::move(tags)}, {"summary", "A short summary."},
                    {"content_html", "<h1>Title</h1>\n<p>The body of the post.</p>\n"}};
    };
    return Json::array({post("Guide", "/post/guide.html", "/guide/guide.md", "2024-02-01T00:00:00+08:00", {"guide"}),
                        post("你好，世界", "/post/ni-hao-shi-jie.html", "/guide/zh.md", "2024-02-03T00:00:00+08:00",
                             {"guide", "中文"}),
                        post("Install", "/post/install.html", "/guide/install.md", "2024-02-02T00:00:00+08:00",
                             {"guide"}),
                        post("Hello", "/post/hello.html", "/hello.md", "2024-01-31T00:00:00+08:00", {"example"})});
}

// A function whose result is built once and shared with every render, as posts() is.
class SharedFn final : public Function {
public:
    // The value is moved into a shared const object, so no caller can change what later renders
    // see.
    explicit SharedFn(Json value, bool safe = false)
        : value_(std::make_shared<const Json>(std::move(value))), safe_(safe) {}
    // This way copies the whole value on each call, while call_shared() below just hands out
    // another reference to the same object.
    Result<Json> call(const Args&) const override { return *value_; }
    bool shares_result() const override { return true; }
    Result<SharedJson> call_shared(const Args&) const override { return value_; }
    bool is_safe() const override { return safe_; }

private:
    SharedJson value_;
    bool safe_;
};

Temra make_set() {
    Temra set = Temra::default_();
    // Built on the first call and kept for later ones. Each SharedFn still gets its own copy,
    // because the constructor takes its value by value and this one is const.
    static const Json posts = make_posts();
    set.register_function("posts", std::make_shared<const SharedFn>(posts));
    set.register_function("posts_tag_set", std::make_shared<const SharedFn>(Json::array({"guide", "中文", "example"})));
    // The last post is "Hello", whatever arguments the template passes.
    set.register_function("post_detail", std::make_shared<const SharedFn>(posts.back()));
    set.register_function("post_breadcrumb", std::make_shared<const SharedFn>(Json::array()));
    set.register_function("post_exist", make_function([](const Args&) -> Result<Json> { return Json(false); }));
    set.register_function("base_url", make_function([](const Args&) -> Result<Json> { return Json(""); }, true));
    set.register_function("t", make_function([](const Args& args) -> Result<Json> {
        // Takes the "text" argument if given, else "__", and returns it unchanged, so nothing is
        // translated. With neither argument the pointer is null and the result is an empty string.
        const Json* text = args.contains("text") ? args.get("text") : args.get("__");
        return text ? *text : Json("");
    }));
    set.register_function("assets", make_function(
                                        [](const Args& args) -> Result<Json> {
                                            const Json* type = args.get("type");
                                            // Just the type "js" gives the script tag; another
                                            // type, or none at all, gives the stylesheet link.
                                            // Both are ready-made HTML, which is why the function
                                            // is registered with true as its last argument.
                                            if (type && *type == "js")
                                                return Json("<script async src=\"/assets/js/site.js\"></script>");
                                            return Json("<link rel=\"stylesheet\" href=\"/assets/css/site.css\"></link>");
                                        },
                                        true));
    const char* dir = std::getenv("SORVIK_BENCH_THEME");
    // The variable wins whenever it is set; otherwise the path fixed at build time is used.
    std::filesystem::path root = dir ? dir : SORVIK_EXAMPLE_THEME;
    std::vector<std::pair<std::string, std::string>> sources;
    for (const char* name : {"layout.html", "macros.html", "index.html", "post.html", "tags.html", "about.html"})
        sources.emplace_back(name, read_all(root / name));
    // This function returns a set and has no way to report an error, so a theme that cannot be
    // added prints the reason and ends the program before a misleading time is measured.
    if (auto r = set.add_raw_templates(sources); !r) {
        std::fprintf(stderr, "%s\n", r.error().display().c_str());
        std::abort();
    }
    return set;
}

// Just __page_path differs between the benchmarks. The query path stays "/hello.md", the path of
// the post that post_detail returns, so the values agree with each other on the post page.
Context make_context(const char* page_path) {
    Context ctx;
    ctx.insert("__cfg", Json{{"title", "Example blog"},
                             {"description", "A small blog that shows what a sorvik-publish theme can do."}});
    ctx.insert("__qs", Json{{"path", "/hello.md"}});
    ctx.insert("__page_path", page_path);
    ctx.insert("__page_path_base", "/");
    return ctx;
}

// Reading the theme and building the context happen here, ahead of the measured rendering. The
// library may call a benchmark more than once to settle the iteration count, and each call builds
// a new set; just the static posts carry over.
void render_page(benchmark::State& state, const char* name, const char* page_path) {
    Temra set = make_set();
    Context ctx = make_context(page_path);
    temra::bench::render_each_iteration(state, set, name, ctx);
}

void BM_ThemeHome(benchmark::State& state) { render_page(state, "index.html", "/index.html"); }
BENCHMARK(BM_ThemeHome);

// The page path equals the url_path of the "Hello" post, so the page and the post shown on it
// belong together.
void BM_ThemePost(benchmark::State& state) { render_page(state, "post.html", "/post/hello.html"); }
BENCHMARK(BM_ThemePost);

void BM_ThemeTags(benchmark::State& state) { render_page(state, "tags.html", "/tags.html"); }
BENCHMARK(BM_ThemeTags);

}  // namespace
