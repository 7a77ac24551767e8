// Render speed: list templates over 10 000 items with automatic escaping, one of them
// made of calls (a macro, a function, filters with arguments), and the plain list
// rendered by several threads at once over one shared template set.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "template-engine/bench/render_each_iteration.hpp"
#include "template-engine/src/temra.hpp"

using namespace temra;

namespace {

constexpr int kItems = 10000;

// The list page: a loop, a condition, loop.index, member access, escaping on.
const char* kListTemplate = R"(<ul>
{% for item in items -%}
{% if item.visible %}<li class="{{ item.kind }}"><a href="{{ item.url }}">{{ loop.index }}. {{ item.title }}</a></li>
{% endif %}
{%- endfor %}</ul>
)";

// The same with a registered filter, the page context and a second condition.
const char* kRichTemplate = R"(<ul>
{% for item in items -%}
{% if item.visible %}<li class="{{ item.kind }}" data-page="{{ __page_path }}">{{ loop.index }}. {{ item.title | upper }} &ndash; <a href="{{ item.url }}">{{ item.count }}</a> {% if item.tags %}({{ item.tags }}){% endif %}</li>
{% endif %}
{%- endfor %}</ul>
)";

// Calls per item: a macro with keyword arguments and a default, a function and filters
// with literal arguments, and the page context handed to each call.
const char* kMacros = R"({% macro card(title, href, note="none") -%}
<a href="{{ href }}">{{ title | upper }}</a> <em>{{ note }}</em>
{%- endmacro card %})";
const char* kCallsTemplate = R"({% import "macros.html" as ui %}<ul>
{% for item in items -%}
<li>{{ ui::card(title=item.title, href=item.url) }} {{ label(text="open", n=1) | upper }}</li>
{% endfor %}</ul>
)";

Temra make_set() {
    Temra set;
    set.register_filter("upper", make_filter([](const Json& v, const Args&) -> Result<Json> {
        // ASCII only: the benchmark measures the engine, not case mapping.
        const auto* s = v.get_ptr<const Json::string_t*>();
        if (!s) return v;
        std::string out(*s);
        for (char& c : out)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        return Json(std::move(out));
    }));
    set.register_function("label", make_function([](const Args& args) -> Result<Json> {
        const Json* text = args.get("text");
        return text ? *text : Json("");
    }));
    if (auto r = set.add_raw_templates(std::vector<std::pair<std::string, std::string>>{
            {"list.html", kListTemplate},
            {"rich.html", kRichTemplate},
            {"macros.html", kMacros},
            {"calls.html", kCallsTemplate}});
        !r) {
        std::fprintf(stderr, "%s\n", r.error().display().c_str());
        std::abort();
    }
    return set;
}

Context make_context() {
    Json items = Json::array();
    for (int i = 0; i < kItems; ++i) {
        items.push_back({{"title", "Item <" + std::to_string(i) + ">"},
                         {"kind", i % 3 == 0 ? "odd & rare" : "plain"},
                         {"url", "/items/" + std::to_string(i) + "/"},
                         {"count", i * 7},
                         {"visible", i % 10 != 0},
                         {"tags", i % 4 == 0 ? Json::array({"a", "b"}) : Json::array()}});
    }
    Context ctx;
    ctx.insert("items", std::move(items));
    ctx.insert("__page_path", "/list/");
    ctx.insert("__cfg", Json{{"title", "Site"}, {"base", "/"}});
    return ctx;
}

void render_items(benchmark::State& state, const char* name) {
    Temra set = make_set();
    Context ctx = make_context();
    bench::render_each_iteration(state, set, name, ctx);
    state.SetItemsProcessed(state.iterations() * kItems);
}

void BM_RenderList(benchmark::State& state) { render_items(state, "list.html"); }
BENCHMARK(BM_RenderList)->Unit(benchmark::kMillisecond);

void BM_RenderListRich(benchmark::State& state) { render_items(state, "rich.html"); }
BENCHMARK(BM_RenderListRich)->Unit(benchmark::kMillisecond);

void BM_RenderCalls(benchmark::State& state) { render_items(state, "calls.html"); }
BENCHMARK(BM_RenderCalls)->Unit(benchmark::kMillisecond);

void BM_RenderListThreads(benchmark::State& state) {
    static Temra set = make_set();
    static Context ctx = make_context();
    for (auto _ : state) {
        auto out = set.render("list.html", ctx);
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_RenderListThreads)->Threads(4)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
