#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// The comma-separated files both reports write and read: UTF-8, fields quoted only when they
// hold a comma, a double quote or a line break (inner quotes doubled), records ended by CR LF.
// A text that a spreadsheet would run as a formula is written behind an apostrophe, which the
// reader drops again (guard_csv_cell, unguard_csv_cell).

namespace zal::reports {

using CsvRecord = std::vector<std::string>;

// A CSV file that cannot be read as text; what() says why.
class CsvError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The field for `text` that no spreadsheet runs as a formula. A text that starts with "=", "+",
// "@", a tab or a carriage return, or with "-" and is not a number (nor the lone "-" the playbook
// writes for a full line), gets a leading apostrophe. So that every text reads back as it was,
// a text that starts with an apostrophe gets one more when dropping one would change it: when
// what follows its apostrophe needs the guard or is itself an apostrophe.
std::string guard_csv_cell(std::string_view text);

// The text of a field written by guard_csv_cell: one leading apostrophe is dropped when what
// follows it needs the guard or starts with an apostrophe; any other field is the text itself.
std::string unguard_csv_cell(std::string_view field);

// Appends one record, CR LF included; each field goes through guard_csv_cell.
void append_csv_record(std::string& out, const CsvRecord& fields);

// Splits CSV text into records. A leading byte-order mark is dropped; CR LF, LF and CR all end
// a record; quoted fields may hold line breaks; text after a closing quote joins the field and
// an unterminated quote runs to the end of the text; each field goes through unguard_csv_cell.
// An empty line gives an empty record when
// `keep_empty_lines` is set and is skipped otherwise. Throws CsvError when the text is not
// UTF-8.
std::vector<CsvRecord> parse_csv(std::string_view text, bool keep_empty_lines);

// The whole text of a CSV file. Throws CsvError, saying so, when it does not exist or cannot be
// read.
std::string read_csv_text(const std::string& path);

// Reads a whole file and parses it as above. Throws CsvError when it cannot be read.
std::vector<CsvRecord> read_csv_file(const std::string& path, bool keep_empty_lines);

} // namespace zal::reports
