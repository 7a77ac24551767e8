// Developer tool: renders one template of a folder with a JSON context.
//
//   temra_render DIR TEMPLATE [CONTEXT.json]
//
// Every file under DIR is a template named by its path relative to DIR ("/" between
// folders). The output goes to standard output; a failure prints the error chain on
// standard error, one level per line, the causes as "caused by: ...", and exits with 1.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "template-engine/src/temra.hpp"
#include "template-engine/src/value/value.hpp"

namespace {

namespace fs = std::filesystem;

bool read_file(const fs::path& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return true;
}

int fail_chain(const temra::ErrorCause& error) {
    std::cerr << error.display() << "\n";
    for (auto cause = error.source(); cause; cause = cause->source()) std::cerr << "caused by: " << cause->display() << "\n";
    return 1;
}

int fail(const std::string& message) {
    std::cerr << message << "\n";
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4) {
        std::cerr << "usage: temra_render DIR TEMPLATE [CONTEXT.json]\n";
        return 2;
    }
    const fs::path dir = argv[1];
    std::vector<std::pair<std::string, std::string>> sources;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code type_ec;
        if (!it->is_regular_file(type_ec)) continue;
        std::string text;
        if (!read_file(it->path(), text)) return fail("cannot read " + it->path().string());
        sources.emplace_back(it->path().lexically_relative(dir).generic_string(), std::move(text));
    }
    if (ec) return fail("cannot read folder " + dir.string() + ": " + ec.message());

    temra::Context context;
    if (argc == 4) {
        std::string text;
        if (!read_file(argv[3], text)) return fail(std::string("cannot read ") + argv[3]);
        temra::value::ParseResult parsed = temra::value::parse_json(text);
        if (!parsed) return fail(std::string("invalid JSON in ") + argv[3] + ": " + parsed.error.message);
        auto ctx = temra::Context::from_value(std::move(*parsed.value));
        if (!ctx) return fail_chain(ctx.error());
        context = std::move(*ctx);
    }

    temra::Temra set = temra::Temra::default_();
    if (auto r = set.add_raw_templates(sources); !r) return fail_chain(r.error());
    auto out = set.render(argv[2], context);
    if (!out) return fail_chain(out.error());
    std::cout << *out;
    return 0;
}
