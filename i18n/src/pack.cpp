#include "i18n/src/pack.hpp"

#include <cmark-gfm.h>

#include <algorithm>
#include <memory>
#include <vector>

#include <nlohmann/json.hpp>

#include "template-engine/src/unicode/unicode.hpp"

namespace i18n {

namespace {

// Byte offsets of the text's lines; the parser counts lines from 1 and byte columns
// from 1, and ends a line at "\n", "\r\n" or "\r".
class Lines {
public:
    explicit Lines(std::string_view text) : size_(text.size()) {
        starts_.push_back(0);
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\n') {
                ends_.push_back(i);
                starts_.push_back(i + 1);
            } else if (text[i] == '\r') {
                ends_.push_back(i);
                if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
                starts_.push_back(i + 1);
            }
        }
        ends_.push_back(text.size());
    }
    size_t count() const { return starts_.size(); }
    // Start of line `line`; past the last line, the end of the text.
    size_t start(int line) const { return line >= 1 && size_t(line) <= count() ? starts_[line - 1] : size_; }
    // End of line `line`'s content (before its line break).
    size_t end(int line) const { return line >= 1 && size_t(line) <= count() ? ends_[line - 1] : size_; }
    size_t at(int line, int column) const { return std::min(start(line) + std::max(column - 1, 0), end(line)); }
    // Just after the byte at (line, column); column 0 stands for the line's start.
    size_t after(int line, int column) const { return std::min(start(line) + std::max(column, 0), std::max(end(line), start(line))); }

private:
    size_t size_;
    std::vector<size_t> starts_;
    std::vector<size_t> ends_;
};

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// An underline of "=" with optional blanks around it, read from `column` on.
bool is_underline(std::string_view line, int column) {
    size_t i = std::min(size_t(std::max(column - 1, 0)), line.size());
    while (i < line.size() && is_blank(line[i])) ++i;
    size_t marks = 0;
    while (i < line.size() && line[i] == '=') ++i, ++marks;
    while (i < line.size() && is_blank(line[i])) ++i;
    return marks > 0 && i == line.size();
}

bool is_h1(cmark_node* node) {
    return cmark_node_get_type(node) == CMARK_NODE_HEADING && cmark_node_get_heading_level(node) == 1;
}

bool is_block(cmark_node* node) {
    auto type = cmark_node_get_type(node);
    return (type & CMARK_NODE_TYPE_MASK) == CMARK_NODE_TYPE_BLOCK && type != CMARK_NODE_DOCUMENT;
}

struct Heading {
    std::string key;
    size_t body_start;  // first byte of the line after the heading
};

Heading read_heading(std::string_view text, const Lines& lines, cmark_node* node) {
    const int first = cmark_node_get_start_line(node);
    const int column = cmark_node_get_start_column(node);
    const int last = cmark_node_get_end_line(node);
    const size_t begin = lines.at(first, column);
    if (last <= first) {
        // "# Key #": the line after its number sign.
        std::string_view line = text.substr(begin, lines.end(first) - begin);
        if (!line.empty()) line.remove_prefix(1);
        return {std::string(temra::unicode::trim(line)), lines.start(first + 1)};
    }
    // An underlined heading: its text lines run up to the "=" line. The parser reports
    // the heading's end on the line after the underline, so the underline is looked for.
    int underline = last - 1 > first ? last - 1 : first + 1;
    for (int l = first + 1; l <= last && size_t(l) <= lines.count(); ++l) {
        if (is_underline(text.substr(lines.start(l), lines.end(l) - lines.start(l)), column)) {
            underline = l;
            break;
        }
    }
    size_t key_end = std::max(lines.end(underline - 1), begin);
    return {std::string(temra::unicode::trim(text.substr(begin, key_end - begin))), lines.start(underline + 1)};
}

struct Reader {
    std::string_view text;
    LangMessage out;
    std::string key;
    size_t start = 0, end = 0;
    bool content = false;

    void finish(size_t limit) {
        if (key.empty() || !content) return;
        size_t stop = std::min(end, limit);
        std::string_view body = stop > start ? text.substr(start, stop - start) : std::string_view();
        out.insert_or_assign(key, std::string(temra::unicode::trim(body)));
    }
};

}  // namespace

LangMessage load_pack(std::string_view text) {
    std::unique_ptr<cmark_node, void (*)(cmark_node*)> doc(
        cmark_parse_document(text.data(), text.size(), CMARK_OPT_DEFAULT), cmark_node_free);
    std::unique_ptr<cmark_iter, void (*)(cmark_iter*)> iter(cmark_iter_new(doc.get()), cmark_iter_free);
    Lines lines(text);
    Reader reader{text, {}, {}, 0, 0, false};
    bool started = false;

    for (cmark_event_type event; (event = cmark_iter_next(iter.get())) != CMARK_EVENT_DONE;) {
        cmark_node* node = cmark_iter_get_node(iter.get());
        if (is_h1(node)) {
            if (event != CMARK_EVENT_ENTER) continue;
            // The previous message ends where the line of this heading starts.
            reader.finish(lines.start(cmark_node_get_start_line(node)));
            Heading heading = read_heading(text, lines, node);
            reader.key = std::move(heading.key);
            reader.start = reader.end = heading.body_start;
            reader.content = false;
            started = true;
            continue;
        }
        if (!started || !is_block(node)) continue;
        reader.content = true;
        reader.end = lines.after(cmark_node_get_end_line(node), cmark_node_get_end_column(node));
    }
    reader.finish(text.size());
    return std::move(reader.out);
}

std::string debug_text(const LangMessage& messages) {
    std::vector<std::pair<std::string, std::string>> sorted(messages.begin(), messages.end());
    std::sort(sorted.begin(), sorted.end());
    std::string out = "{";
    for (size_t i = 0; i < sorted.size(); ++i) {
        if (i) out += ", ";
        out += nlohmann::json(sorted[i].first).dump() + ": " + nlohmann::json(sorted[i].second).dump();
    }
    return out + "}";
}

}  // namespace i18n
