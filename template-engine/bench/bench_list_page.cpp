// Render speed of a whole list page with the built-in filters, over the data the other
// template engines of the side-by-side comparison render too:
//
//   SORVIK_BENCH_ITEMS=items.json SORVIK_BENCH_LIST_PAGE=list.html bench_list_page
//
// The page is rendered as "list.html", so escaping is on. Without the two variables the
// benchmark falls back to a built-in page over 10 000 generated items of the same shape.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "template-engine/bench/render_each_iteration.hpp"
#include "template-engine/src/temra.hpp"
#include "template-engine/src/value/value.hpp"

using namespace temra;

namespace {

// Expects the fields that fallback_data() sets; just the summary may be absent, as default() fills
// it in. Cutting the date to 10 characters turns "2024-03-01T10:00:00+08:00" into "2024-03-01".
const char* kFallbackPage = R"(<ul>
{% for p in posts %}{% if not p.draft %}
<li class="{% if loop.index % 2 == 0 %}even{% else %}odd{% endif %}"><a href="{{ site.base }}/posts/{{ p.slug }}/">{{ p.title | title }}</a>
<time>{{ p.date | truncate(length=10, end="") }}</time>
{% if p.tags | length > 0 %}<span>{{ p.tags | join(sep=", ") | lower }}</span>{% endif %}
<p>{{ p.summary | default(value="no summary") | truncate(length=60) }}</p>
{% if p.weight > 50 %}<em>featured ({{ p.weight }})</em>{% endif %}</li>
{% endif %}{% endfor %}
</ul>
<footer>{{ posts | length }} posts</footer>
)";

// A file that cannot be opened gives an empty string, not an error.
std::string read_all(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Every twentieth post is a draft, starting with post 0, so 500 of the 10000 are skipped and 9500
// rendered. Weights run from 0 to 100, which sends about half of the posts into the "featured"
// branch, and the titles hold characters that need escaping.
Json fallback_data() {
    Json posts = Json::array();
    for (int i = 0; i < 10000; ++i) {
        Json p = {{"slug", "post-" + std::to_string(i)},
                  {"title", "a walk <" + std::to_string(i) + "> through the hills & valleys"},
                  {"date", "2024-03-01T10:00:00+08:00"},
                  {"tags", Json::array({"Travel", "Notes"})},
                  {"draft", i % 20 == 0},
                  {"weight", i % 101}};
        // Posts 0, 33, 66 and so on have no summary, 304 in all, and take the default text. The
        // summary of the others has 74 characters, so truncate to 60 really cuts.
        if (i % 33 != 0) p["summary"] = "A short summary of the post, long enough to be cut by the truncate filter.";
        posts.push_back(std::move(p));
    }
    return Json{{"site", {{"title", "Bench <Blog> & Notes"}, {"base", "https://example.com"}}}, {"posts", std::move(posts)}};
}

void BM_ListPage(benchmark::State& state) {
    const char* items_path = std::getenv("SORVIK_BENCH_ITEMS");
    const char* page_path = std::getenv("SORVIK_BENCH_LIST_PAGE");
    Json data;
    std::string page;
    // Both variables are needed: with just one set, the built-in data and page are used together,
    // since a page and its data have to match.
    if (items_path && page_path) {
        auto parsed = value::parse_json(read_all(items_path));
        if (!parsed) {
            // After SkipWithError the function must return without entering the measured loop.
            state.SkipWithError("SORVIK_BENCH_ITEMS is not valid JSON");
            return;
        }
        data = std::move(*parsed.value);
        page = read_all(page_path);
    } else {
        data = fallback_data();
        page = kFallbackPage;
    }
    auto ctx = Context::from_value(std::move(data));
    if (!ctx) {
        state.SkipWithError(ctx.error().display().c_str());
        return;
    }
    // The page relies on built-in filters such as title, truncate and join, so it starts from the
    // default set. The template is added once, ahead of the rendering that is measured.
    Temra set = Temra::default_();
    if (auto r = set.add_raw_template("list.html", page); !r) {
        state.SkipWithError(r.error().display().c_str());
        return;
    }
    bench::render_each_iteration(state, set, "list.html", *ctx);
}
BENCHMARK(BM_ListPage)->Unit(benchmark::kMillisecond);

}  // namespace
