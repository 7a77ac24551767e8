/*
 * Parses a whole CSV buffer with libcsv in strict mode and builds a Table from its callbacks. read
 * hands a Collector to libcsv as callback context: on_field grows the current record, and
 * on_record_end files it as header or row, or notes a length mismatch. Parser errors and
 * mismatches are kept apart until parsing has ended, when the one in the earlier record is
 * returned.
 */
#include "base/src/csv/reader.hpp"

#include <csv.h>

#include <optional>

#include "base/src/utf8.hpp"

namespace utils::csv {

namespace {

// Collects the records libcsv reports and checks each one against the header row.
struct Collector {
    Table table;
    std::vector<std::string> current;
    std::size_t records = 0;
    std::optional<CsvError> error;

    static void on_field(void* data, size_t len, void* self) {
        auto* c = static_cast<Collector*>(self);
        std::string_view field(static_cast<const char*>(data), data ? len : 0);
        c->current.emplace_back(trim_white_space(field));
    }

    static void on_record_end(int, void* self) {
        auto* c = static_cast<Collector*>(self);
        ++c->records;
        // Only the first mismatch is kept. Later records are still counted, so a parser error
        // further on gets the right number.
        if (c->error) {
            c->current.clear();
            return;
        }
        if (c->records == 1) {
            c->table.header = std::move(c->current);
        } else if (c->current.size() != c->table.header.size()) {
            c->error = CsvError{false, c->records,
                                "record " + std::to_string(c->records) + " has " + std::to_string(c->current.size()) +
                                    " fields, but the header row has " + std::to_string(c->table.header.size())};
        } else {
            c->table.records.push_back(std::move(c->current));
        }
        c->current.clear();
    }
};

std::string parse_error_text(int code, std::size_t record) {
    std::string text = csv_strerror(code);
    return text + " in record " + std::to_string(record);
}

}  // namespace

char delimiter_of(std::string_view text) { return text.empty() ? ',' : text.front(); }

std::expected<Table, CsvError> read(std::string_view text, Options options) {
    csv_parser parser;
    if (csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI) != 0)
        return std::unexpected(CsvError{true, 1, "cannot set up the CSV reader"});
    csv_set_delim(&parser, static_cast<unsigned char>(options.delimiter));
    Collector collector;
    const size_t consumed =
        csv_parse(&parser, text.data(), text.size(), &Collector::on_field, &Collector::on_record_end, &collector);
    int status = consumed == text.size() ? CSV_SUCCESS : csv_error(&parser);
    // Completes a last record that has no line ending; under CSV_STRICT_FINI it fails when a
    // quoted field is still open.
    if (status == CSV_SUCCESS && csv_fini(&parser, &Collector::on_field, &Collector::on_record_end, &collector) != 0)
        status = csv_error(&parser);
    csv_free(&parser);

    if (status != CSV_SUCCESS) {
        // The record being read when libcsv stopped is the one after the last complete one.
        const std::size_t record = collector.records + 1;
        // An earlier mismatch wins: if record 3 has the wrong length and libcsv stops in record 5,
        // this test is false and record 3 is reported below.
        if (!collector.error || collector.error->record > record)
            return std::unexpected(CsvError{record == 1, record, parse_error_text(status, record)});
    }
    if (collector.error) return std::unexpected(std::move(*collector.error));
    return std::move(collector.table);
}

}  // namespace utils::csv
