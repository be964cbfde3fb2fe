#pragma once

#include "reports/message.h"
#include "reports/playbook/playbook_lines.h"

#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The playbook's rows as texts and as a CSV file, and the writable-path rule its CSV and PDF
// exports share.

namespace zal::playbook {

// Quantity text: a whole number within 1e-9 ("2"); otherwise two decimals without trailing
// zeros and point ("0.5", "0.25", "0.33").
std::string _fmt_qty(double qty);

// Texts the window shows: the operator cell is "-" for a full line, a drop-down otherwise.
inline constexpr std::string_view SELECT_CHOICE = "Select...";

// The four CSV fields of a row: number, name, quantity text, and "-" for a full line or the
// chosen operator (empty when none) for a fractional one.
std::vector<std::string> get_csv_row(const PlaybookLine& line);

inline constexpr std::string_view PLAYBOOK_CSV_HEADER[] = {"Operation Number", "Operation",
                                                           "Operator Quantity", "Operator"};

// Header and one record per line, CR LF line ends, no byte-order mark.
std::string playbook_to_csv(const std::vector<PlaybookLine>& lines);

// Writes the file beside the target and renames it over (write_file_atomic). Throws FileError.
void write_playbook_csv(const std::string& path, const std::vector<PlaybookLine>& lines);

// The operator a fractional row keeps from a file: the trimmed value when it is "Operator X"
// (two blank-separated words) and one of the choices of `sets`; empty otherwise.
std::string operator_from_csv(std::string_view value, const LetterSets& sets);

// The operator a fractional row keeps when its choices change: the current one when it is
// among them, empty otherwise. Full lines keep none.
void apply_operator_choices(std::vector<PlaybookLine>& lines);

// Why a file whose first record holds other column titles is not read: the columns found (the
// first six, each cut to 40 characters) and the playbook's four.
std::string wrong_columns_text(const std::vector<std::string>& first);

// Lines of CSV text: a first record whose first four fields read "operation number",
// "operation", "operator quantity", "operator" (trimmed, any case) is the header; every other
// record becomes a line (padded or cut to four fields; blank ones included): number and name
// trimmed, quantity by _safe_float (default 0), operator trimmed, cleared for a full line and
// kept on a fractional line only when it is one of the choices of the loaded lines. A first
// record of other column titles (no number in its operation number or quantity, and a quantity
// text) is refused rather than read as a line. Throws CsvError when the text is not UTF-8 or
// has other columns or a record is larger than a CsvReader holds, and PlaybookTooLarge for more
// than MAX_PLAYBOOK_LINES records (counted to the end, none of them kept past the limit).
std::vector<PlaybookLine> parse_playbook_csv(std::string_view text);
// Reads a file as above, a piece at a time: the file's text is never held whole. Throws
// CsvError.
std::vector<PlaybookLine> read_playbook_csv(const std::string& path);

// The path to write to: `default_ext` appended when the path has no extension; that path when
// it can be written; otherwise "{base}_{YYYYmmdd_HHMMSS}{ext}" for `now` (local time); then
// "{base} ({i}){ext}" for i = 1..99; and when none can be written, the first path (the write
// then fails and says why). Testing a path never harms an existing file: it creates the missing
// folders, opens an existing file for appending without truncating it, and creates and removes
// a uniquely named file beside it (the atomic write needs one there).
std::string _ensure_writable_path(const std::string& path, std::string_view default_ext);
std::string _ensure_writable_path(const std::string& path, std::string_view default_ext,
                                  std::time_t now);

// `path` with `default_ext` appended when it has no extension: the name a writer uses.
std::string with_default_extension(const std::string& path, std::string_view default_ext);

// The information shown when the playbook writes to another name than the one chosen. Only
// the added default extension is not another name, and is not told.
reports::Message path_changed_message(std::string_view title, const std::string& final_path);

// "Save CSV" after the file was chosen: the messages to show, in order (the changed name, then
// success or failure). `written_path` receives the path actually used.
std::vector<reports::Message> save_csv(const std::string& chosen_path,
                                       const std::vector<PlaybookLine>& lines,
                                       std::string* written_path = nullptr);

// "Open CSV" after the file was chosen: the lines of the file, or the error message (the window
// then keeps its rows).
struct OpenCsvResult {
    std::vector<PlaybookLine> lines;
    std::optional<reports::Message> error;
};
OpenCsvResult open_csv(const std::string& path);

// Models of the window, read once when it opens: none without a path or file; the read error as
// "Playbook Report" / "No se pudo leer el JSON.\n\n{e}"; otherwise the models and their sorted
// names (the drop-down shows the first).
struct LoadModelsResult {
    std::vector<NamedModel> models;
    std::vector<std::string> names; // sorted; empty when there are no models
    std::optional<reports::Message> error;
};
LoadModelsResult _reload_models(const std::string& db_path);

// The rows' "Generate Playbook" check: a warning when there are no rows (the command stops).
std::optional<reports::Message> playbook_pdf_precheck(const std::vector<PlaybookLine>& lines);
reports::Message playbook_pdf_success();
reports::Message playbook_pdf_failure(std::string_view diagnostic);

} // namespace zal::playbook
