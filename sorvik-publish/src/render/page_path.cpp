/*
 * Derives template names and path texts from a request path by plain string work. exact_candidate
 * also supplies the first entry of lookup_candidates, so the two cannot disagree on it.
 */
#include "sorvik-publish/src/render/page_path.hpp"

namespace render {

namespace {

std::string_view strip_leading_slashes(std::string_view s) {
    while (!s.empty() && s.front() == '/') s.remove_prefix(1);
    return s;
}

}  // namespace

std::string with_index(std::string_view page_path) {
    std::string out(page_path);
    if (!out.empty() && out.back() == '/') out += "index.html";
    return out;
}

std::string page_path_value(std::string_view page_path) { return "/" + std::string(strip_leading_slashes(page_path)); }

std::string page_path_base(std::string_view value) {
    auto slash = value.rfind('/');
    std::string_view head = slash == std::string_view::npos ? std::string_view() : value.substr(0, slash + 1);
    std::string_view last = slash == std::string_view::npos ? value : value.substr(slash + 1);
    // Without a dot, find gives npos and the whole piece stays; a piece that starts with a dot is
    // cut to nothing, so /blog/.a gives /blog/.
    return std::string(head) + std::string(last.substr(0, last.find('.')));
}

// The index is added before the slashes go: "/" becomes "/index.html" and then "index.html", while
// the other order would leave an empty name.
std::string exact_candidate(std::string_view name) { return std::string(strip_leading_slashes(with_index(name))); }

std::vector<std::string> lookup_candidates(std::string_view name) {
    const std::string path = with_index(name);
    std::string_view view(path);
    auto slash = view.rfind('/');
    std::string_view dir = slash == std::string_view::npos ? std::string_view() : view.substr(0, slash);
    std::string_view file = slash == std::string_view::npos ? view : view.substr(slash + 1);

    std::vector<std::string> out;
    out.push_back(exact_candidate(name));
    auto first_dot = file.find('.');
    if (first_dot != std::string_view::npos && first_dot >= 2) {
        auto last_dot = file.rfind('.');
        // For index.zh.html the dots are at 5 and 8, giving index.html; with a single dot, as in
        // post.html, the name comes out unchanged and is listed twice.
        std::string short_file = std::string(file.substr(0, first_dot)) + "." + std::string(file.substr(last_dot + 1));
        out.push_back(std::string(strip_leading_slashes(std::string(dir) + "/" + short_file)));
    }
    return out;
}

}  // namespace render
