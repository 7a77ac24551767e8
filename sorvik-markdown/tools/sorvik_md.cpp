// sorvik_md [--toc] <file|->: prints the HTML of a Markdown file rendered through the
// whole pipeline with no link resolver and no macro callback. Log lines follow SORVIK_LOG
// (e.g. SORVIK_LOG=sorvik_markdown=debug shows each element the block pass looks at).
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>

#include "base/src/log.hpp"
#include "sorvik-markdown/src/cmark/document.hpp"
#include "sorvik-markdown/src/render_note.hpp"

int main(int argc, char** argv) {
    utils::log::init_from_env();
    bool toc = false;
    std::string path;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--toc") toc = true;
        else if (path.empty()) path = arg;
        else path.clear(), i = argc;
    }
    if (path.empty()) {
        std::fputs("usage: sorvik_md [--toc] <file|->\n", stderr);
        return 2;
    }
    std::string text;
    if (path == "-") {
        text.assign(std::istreambuf_iterator<char>(std::cin), {});
    } else {
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "sorvik_md: cannot read %s\n", path.c_str());
            return 1;
        }
        text.assign(std::istreambuf_iterator<char>(in), {});
    }
    auto note = sorvik_markdown::render_note(text, sorvik_markdown::MdRenderOptions::defaults());
    if (toc) std::cout << sorvik_markdown::cmark::render_plain_html(sorvik_markdown::md_toc(note.headings, 3));
    else std::cout << note.html;
    return 0;
}
