#pragma once

#include <cstddef>
#include <functional>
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

// Most a reader holds of one record. No table the reports write comes near: a cell past
// 16 MiB, a row of more than 64 MiB or one wider than a spreadsheet's 16,384 columns is not a
// table but a runaway quote or a broken file, and would otherwise be held whole before anything
// could refuse it.
inline constexpr std::size_t MAX_CSV_FIELD_BYTES = std::size_t(16) << 20;
inline constexpr std::size_t MAX_CSV_RECORD_BYTES = std::size_t(64) << 20;
inline constexpr std::size_t MAX_CSV_FIELDS = 16384;

// The next piece of a CSV text each call; an empty piece ends the text. A piece stays valid
// until the next call.
using CsvPieces = std::function<std::string_view()>;

// The whole text as one piece; `text` must outlive the pieces.
CsvPieces csv_text_pieces(std::string_view text);
// A file read a megabyte at a time. Throws CsvError, saying so, when it does not exist or cannot
// be opened; the pieces throw CsvError when it cannot be read to its end.
CsvPieces csv_file_pieces(const std::string& path);

// Reads CSV text one record at a time, so that no more than one record of it is held. A leading
// byte-order mark is dropped; CR LF, LF and CR all end a record; quoted fields may hold line
// breaks; text after a closing quote joins the field and an unterminated quote runs to the end
// of the text; each field goes through unguard_csv_cell. An empty line gives an empty record
// when `keep_empty_lines` is set and is skipped otherwise. Throws CsvError when the text is not
// UTF-8 (each piece is checked as it arrives, before its records are given) or a record is
// larger than the limits above (the message names the limit).
class CsvReader {
public:
    CsvReader(CsvPieces pieces, bool keep_empty_lines);
    // The piece being read may lie in the reader itself.
    CsvReader(const CsvReader&) = delete;
    CsvReader& operator=(const CsvReader&) = delete;

    // The next record into `record`; false, with `record` empty, at the end of the text.
    bool next(CsvRecord& record);
    // Reads the rest of the text without keeping it, checking it as next() does; returns the
    // number of records it held.
    std::size_t skip_rest();

private:
    bool fetch();
    void check_utf8(std::string_view piece, bool last);
    void end_field(CsvRecord& record);
    void too_large(const std::string& what) const;

    enum class State { field_start, unquoted, quoted, quote_in_quoted };

    CsvPieces pieces_;
    bool keep_empty_;
    bool started_ = false;
    bool ended_ = false;
    bool source_done_ = false; // the pieces have ended while the first bytes were gathered
    bool skipping_ = false;
    std::string head_; // the first bytes, gathered to find a byte-order mark
    std::string_view piece_;
    std::size_t pos_ = 0;
    std::size_t offset_ = 0; // bytes of the text before piece_, byte-order mark not counted
    std::string carry_;      // an unfinished UTF-8 sequence at the end of the last piece
    std::size_t carry_at_ = 0;
    State state_ = State::field_start;
    bool in_record_ = false;
    bool after_cr_ = false;
    std::string field_;
    std::size_t record_bytes_ = 0;
    std::size_t records_ = 0; // records given so far
};

// Splits CSV text into records as CsvReader reads them.
std::vector<CsvRecord> parse_csv(std::string_view text, bool keep_empty_lines);

// Reads a whole file and parses it as above. Throws CsvError when it cannot be read.
std::vector<CsvRecord> read_csv_file(const std::string& path, bool keep_empty_lines);

} // namespace zal::reports
