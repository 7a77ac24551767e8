#pragma once
// An element's inner HTML with its markup hidden, so that the program's inline syntax
// (marks, strikes, subscripts, attribute spans, double-bracket links) pairs only on the
// text a reader sees: never inside a tag or an attribute value (a "~/" link target, a
// title holding "=="), never inside code.
#include <string>
#include <string_view>
#include <vector>

#include "base/src/html/dom.hpp"

namespace sorvik_markdown {

class MaskedMarkup {
public:
    // Walks the element's children: text stays as written; every start and end tag, every
    // comment or stray end tag, and every code, pre, script, style or textarea element with
    // its whole content stands as one placeholder that none of the syntax's patterns can
    // match. `restore(text)` then equals the element's inner HTML.
    explicit MaskedMarkup(const utils::html::Node& element);

    std::string text;

    // `masked` with every placeholder replaced by the markup it stands for.
    std::string restore(std::string_view masked) const;

private:
    std::string hidden_;             // the hidden pieces, one after another
    std::vector<std::size_t> ends_;  // where each piece ends in `hidden_`

    void add_text(std::string_view raw);
    // Closes the piece written to `hidden_` since the previous one and puts its
    // placeholder into the text.
    void close_piece();
    void hide(std::string_view markup);
};

}  // namespace sorvik_markdown
