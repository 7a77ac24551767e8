// Grammar speed: parses a large theme template (every tag kind) as the tree builder does.
#include <benchmark/benchmark.h>

#include <string>

#include "template-engine/src/parser/temra_parser.hpp"

namespace {

using temra::parser::Rule;
using temra::parser::TemraParser;

// One stretch of a typical theme page; `{n}` is replaced by the repetition number.
constexpr std::string_view CHUNK = R"TPL(
{# ---- section {n} ---- #}
{% macro card_{n}(post, show_summary=true, label="Read more", width=320) %}
  <article class="card {{ post.kind | default(value="post") }}" data-id="{{ post.id }}">
    <h2><a href="{{ post.url_path | safe }}">{{ post.title | truncate(length=80) }}</a></h2>
    {% if show_summary and post.summary %}<p>{{ post.summary | striptags }}</p>{% endif %}
    <a class="more" href="{{ post.url_path ~ '#top' }}">{{ label }}</a>
  </article>
{% endmacro card_{n} %}
{% block section_{n} %}
  {{ super() }}
  <section id="s{n}" class="{{ page.classes[0] | lower }} {% if loop_index is divisibleby(2) %}even{% else %}odd{% endif %}">
    {% set_global counter = counter + 1 %}
    {% set posts = list_posts(dir="post", size=10, page=__qs.page | default(value=1)) %}
    {% for post in posts.items | slice(end=10) %}
      {% if post.draft %}{% continue %}{% elif post.weight > 100 and not post.pinned %}{% break %}{% endif %}
      {{- m::card(post=post, show_summary=loop.index <= 3) -}}
      {{ "Tags: " ~ post.tags | join(sep=", ") }}
      {% for key, value in post.meta %}<meta name="{{ key }}" content="{{ value | escape }}">{% endfor %}
    {% else %}
      <p class="empty">{{ t(key="no_posts", lang=__lang) }}</p>
    {% endfor %}
    {% include ["partials/footer-{n}.html", "partials/footer.html"] optional %}
    {% include "partials/share.html" %}
    {% filter upper %}Total: {{ posts.total * 2 - (offset + 1) / 3 % 7 }}{% endfilter %}
    {% if page.path in ["/index.html", "/"] or page.path is starting_with("/blog") %}
      <nav>{{ breadcrumb(path=__page_path) | safe }}</nav>
    {% endif %}
    {% raw %}<script>var tpl = "{{ not parsed }}"; {% if %}</script>{% endraw %}
    <img src="{{ img_src(path='img/hero.png', width=1200, height=630) }}" alt="{{ site.title }}" loading="lazy">
  </section>
{% endblock section_{n} %}
)TPL";

// Puts the extends and import lines first, once, then appends whole numbered chunks until the size
// is reached. The result is therefore at least min_bytes and less than one chunk over it, and no
// tag is left open at the end. Numbering gives each macro and block its own name: card_0, card_1
// and so on.
std::string make_template(std::size_t min_bytes) {
    std::string out = "{% extends \"base.html\" %}\n{% import \"macros.html\" as m %}\n";
    for (int n = 0; out.size() < min_bytes; ++n) {
        std::string chunk(CHUNK);
        const std::string num = std::to_string(n);
        // Replaces the first "{n}" until none is left; 3 is the length of that marker. The loop
        // ends because the number put in has digits alone and cannot form a new marker. For n =
        // 12, "section_{n}" becomes "section_12".
        for (std::size_t at; (at = chunk.find("{n}")) != std::string::npos;) chunk.replace(at, 3, num);
        out += chunk;
    }
    return out;
}

void BM_ParseTemplate(benchmark::State& state) {
    const std::string source = make_template(256 * 1024);
    // One trial parse before the timing: a template that the grammar rejects would stop early and
    // report a speed that means nothing.
    if (!TemraParser::parse(Rule::template_, source)) {
        state.SkipWithError("benchmark template does not parse");
        return;
    }
    // The tree is destroyed at the end of each pass, so the time includes freeing it as well as
    // building it. DoNotOptimize keeps the compiler from dropping a result that nobody reads.
    for (auto _ : state) {
        auto tree = TemraParser::parse(Rule::template_, source);
        benchmark::DoNotOptimize(tree);
    }
    // The library divides this total by the elapsed time to show bytes per second. It uses the
    // real source size, which is a little above the 262144 bytes asked for.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(source.size()));
    state.counters["template_bytes"] = static_cast<double>(source.size());
}
BENCHMARK(BM_ParseTemplate)->Unit(benchmark::kMillisecond);

// The same with the per-position memo off, to see what it costs on ordinary templates.
void BM_ParseTemplateWithoutMemo(benchmark::State& state) {
    // make_template() gives the same text for the same size, so this run parses exactly the input
    // of BM_ParseTemplate and the two times can be compared directly.
    const std::string source = make_template(256 * 1024);
    for (auto _ : state) {
        auto tree = temra::parser::detail::parse_without_memo(Rule::template_, source);
        benchmark::DoNotOptimize(tree);
    }
    // Computed as in the run with the memo, so the bytes per second of both can be set side by
    // side.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(source.size()));
}
BENCHMARK(BM_ParseTemplateWithoutMemo)->Unit(benchmark::kMillisecond);

}  // namespace
