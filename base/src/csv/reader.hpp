#pragma once
// CSV text into a header row and records: RFC 4180 quoting (a doubled quote inside a
// quoted field stands for one), a one-byte delimiter, fields trimmed of Unicode
// White_Space after unquoting, and every record as long as the header row. Blank lines
// are skipped; the line ending may be LF, CRLF or CR.
#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace utils::csv {

struct Options {
    char delimiter = ',';
};

struct Table {
    // Empty when the text holds no record at all.
    std::vector<std::string> header;
    std::vector<std::vector<std::string>> records;
};

struct CsvError {
    // True when the header row itself could not be read.
    bool in_header = false;
    // 1-based number of the record that failed, the header row being record 1.
    std::size_t record = 0;
    std::string message;
};

std::expected<Table, CsvError> read(std::string_view text, Options options = {});

// The delimiter byte of a delimiter text: its first byte, ',' when empty.
char delimiter_of(std::string_view text);

}  // namespace utils::csv
