#pragma once

#include "reports/csv.h"
#include "reports/message.h"
#include "reports/phase/delta_change.h"
#include "reports/phase/phase_session.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The change-list CSV of the Phase Report: the texts of the window's table, column for column,
// so that a saved list can be read back (order, phases, notes and the three KPI columns) or
// opened in a spreadsheet. It does not carry field, field_label, unit, delta, pcs_per_hour or
// hours_per_day; its "Throughput/Hr" column holds the pieces per day, which are read back into
// both throughput_hr and pcs_per_day.

namespace zal::phase {

// Header texts, in file order.
inline constexpr std::string_view CHANGE_CSV_HEADER[] = {
    "Seq",           "Operation",     "Variable",     "Original", "Improved", "Summary",
    "Throughput/Hr", "Operators req", "Productivity", "Phase",    "Notes"};

// The whole file: header and one record per change, CR LF line ends, no byte-order mark.
std::string changes_to_csv(const std::vector<DeltaChange>& changes);

// Writes the file beside the target and renames it over (write_file_atomic). Throws FileError.
void write_changes_csv(const std::string& path, const std::vector<DeltaChange>& changes);

// Most changes one file holds: ten for each operation of a 100,000-operation line, more than
// any comparison of the lines the reports are sized for gives. A longer file is refused as soon
// as the record past the limit is read (each change held costs about half a kilobyte).
inline constexpr std::size_t MAX_CHANGE_LIST_RECORDS = 1000000;

// Changes of CSV text, read one record at a time (CsvReader): columns found by their exact header
// text (missing ones read as empty); seq from "Seq" (cut to a whole number; the record's position
// when none or 0); op_num and op_name from "Operation"; before/after as the unchanged texts; the
// three KPIs parsed from their texts and pcs_per_day from the throughput; field, field_label, unit,
// delta and the other KPIs empty. Throws CsvError when the text is not UTF-8, is empty, holds only
// a header, or when its header has no "Operation" column (the message names the expected columns),
// when it holds more than MAX_CHANGE_LIST_RECORDS changes or a record is larger than a CsvReader
// holds.
std::vector<DeltaChange> parse_changes_csv(std::string_view text);
// The same from a reader, refused past `most` changes.
std::vector<DeltaChange> read_changes_csv(reports::CsvReader& reader,
                                          std::size_t most = MAX_CHANGE_LIST_RECORDS);
// Reads a file as above, a piece at a time: the file's text is never held whole. Throws
// CsvError.
std::vector<DeltaChange> _load_changes_csv(const std::string& path);

// First number in a text: commas removed, then the first run of an optional "-", digits and
// an optional point with digits ("12,346 pcs" -> 12346, ".5" -> 5); nullopt when none.
std::optional<double> _parse_number_from_text(std::string_view text);
std::optional<double> _parse_number_from_text(const boost::json::value& v);

// Operation number and name of an Operation cell, trimmed: "Op 20 - Weld - Final" ->
// (20, "Weld - Final"), "7 - Paint" -> (7, "Paint"), "Op 7" -> (7, ""), anything else ->
// (0, the whole text). "Op" in any case; blanks optional.
std::pair<long long, std::string> _parse_operation_text(std::string_view text);

// "Export CSV" without its dialog: the information when there is nothing to export (ask for no
// file), then after the file was chosen the write, returning the error message on failure.
std::optional<reports::Message> export_precheck(const std::vector<DeltaChange>& changes);
std::optional<reports::Message> export_csv(const std::string& path,
                                           const std::vector<DeltaChange>& changes);

// "Open CSV" after the file was chosen: replaces the list, clears the baseline snapshot and
// numbers the changes by file order; on failure returns "Open CSV" / "Could not open the
// CSV.\n\nDetails: {e}" and keeps the list. The model selections are not touched.
std::optional<reports::Message> open_csv(PhaseSession& s, const std::string& path);

} // namespace zal::phase
