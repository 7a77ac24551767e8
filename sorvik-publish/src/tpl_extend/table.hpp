#pragma once
// The HTML tables of the include macro: cells of CSV data, runs of a marker text merged
// into the spans of the cell above or to the left, rendered without white space.
#include <cstdint>
#include <string>
#include <vector>

namespace table {

struct TableCell {
    std::string content;  // HTML-escaped
    std::uint64_t cols = 1;
    std::uint64_t rows = 1;  // both 0: absorbed by a merge, not rendered

    std::string debug() const;
};

using Table = std::vector<std::vector<TableCell>>;

// Turns runs of cells whose content is `marker` below and to the right of an ordinary
// cell into that cell's rowspan and colspan. The last row and the last column hold no
// anchors.
void auto_merge(Table& table, const std::string& marker);

// "<table><tr><th>…</th>…</tr>…</table>": th for the first row when `header`.
std::string render_table(const Table& table, bool header);

}  // namespace table
