/*
 * Folds runs of a marker text in a grid of cells into row and column spans, then writes the grid
 * as an HTML table. Merging zeroes both counts of an absorbed cell and rendering skips such cells,
 * so auto_merge has to run before render_table.
 */
#include "sorvik-publish/src/tpl_extend/table.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "template-engine/src/debug_text.hpp"

namespace table {

namespace {

// Positions outside the grid or a short row count as no marker, which ends runs at the edges. An
// absorbed cell has zero counts and cannot be taken twice.
bool is_marker(const Table& t, size_t row, size_t col, const std::string& marker) {
    if (row >= t.size() || col >= t[row].size()) return false;
    const TableCell& c = t[row][col];
    return c.content == marker && c.rows == 1 && c.cols == 1;
}

}  // namespace

std::string TableCell::debug() const {
    return fmt::format("TableCell {{ content: {}, cols: {}, rows: {} }}", temra::debug::quote(content), cols, rows);
}

void auto_merge(Table& t, const std::string& marker) {
    if (t.size() < 2) return;
    size_t width = 0;
    for (const auto& row : t) width = std::max(width, row.size());
    if (width < 2) return;
    for (size_t i = 0; i + 1 < t.size(); ++i) {
        for (size_t k = 0; k + 1 < width && k < t[i].size(); ++k) {
            TableCell& anchor = t[i][k];
            if (anchor.content == marker || anchor.rows != 1 || anchor.cols != 1) continue;
            // Downwards first; the height found here is then fixed for the growth to the right.
            for (size_t m = i + 1; is_marker(t, m, k, marker); ++m) {
                t[m][k].rows = t[m][k].cols = 0;
                ++anchor.rows;
            }
            size_t span_rows = anchor.rows;
            for (size_t j = k + 1; j < width; ++j) {
                bool strip = true;
                // A column joins only if it holds markers in each spanned row, which keeps the
                // block rectangular. With marker "^", rows "a ^" and "^ ^" give a 2 by 2 cell; "a
                // ^" and "^ b" give only rowspan 2.
                for (size_t r = i; r < i + span_rows && strip; ++r) strip = is_marker(t, r, j, marker);
                if (!strip) break;
                for (size_t r = i; r < i + span_rows; ++r) t[r][j].rows = t[r][j].cols = 0;
                ++anchor.cols;
            }
        }
    }
}

std::string render_table(const Table& t, bool header) {
    std::string out = "<table>";
    for (size_t r = 0; r < t.size(); ++r) {
        out += "<tr>";
        const char* tag = header && r == 0 ? "th" : "td";
        for (const TableCell& cell : t[r]) {
            if (cell.rows == 0 || cell.cols == 0) continue;
            out += fmt::format("<{}", tag);
            if (cell.rows != 1) out += fmt::format(" rowspan={} valign=\"middle\"", cell.rows);
            if (cell.cols != 1) out += fmt::format(" colspan={} align=\"center\"", cell.cols);
            // The content is written as it stands, so it must already be escaped.
            out += fmt::format(">{}</{}>", cell.content, tag);
        }
        out += "</tr>";
    }
    return out + "</table>";
}

}  // namespace table
