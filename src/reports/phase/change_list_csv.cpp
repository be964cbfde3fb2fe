/*
 * Writes a change list as CSV and reads such a list back into changes. Writing uses the display
 * texts of the change list, so reading has to recover operation numbers and figures from texts
 * with units and thousands separators. Text and file input both end in read_changes, which finds
 * columns by their header names and throws when the table is not a usable change list. The export
 * and open commands turn exceptions into messages, and opening touches the session only after the
 * whole file has been read.
 */
#include "reports/phase/change_list_csv.h"

#include "engine/atomic_file.h"
#include "engine/coerce.h"
#include "reports/csv.h"
#include "reports/phase/change_format.h"
#include "reports/text_format.h"

#include <boost/json/string.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <system_error>

namespace zal::phase {

using reports::CsvRecord;
using reports::Message;

std::string changes_to_csv(const std::vector<DeltaChange>& changes) {
    std::string out;
    reports::append_csv_record(
        out, CsvRecord(std::begin(CHANGE_CSV_HEADER), std::end(CHANGE_CSV_HEADER)));
    for (const auto& c : changes) {
        // The order of these fields must follow CHANGE_CSV_HEADER, and read_changes uses the same
        // positions, 0 to 10, to pick its cells.
        reports::append_csv_record(out, {std::to_string(c.seq), operation_text(c), c.variable,
                                         original_text(c), improved_text(c), c.summary,
                                         throughput_cell_text(c.throughput_hr),
                                         operators_cell_text(c.operators_req),
                                         productivity_cell_text(c.productivity), c.phase, c.notes});
    }
    return out;
}

void write_changes_csv(const std::string& path, const std::vector<DeltaChange>& changes) {
    write_file_atomic(path, changes_to_csv(changes));
}

namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

// Finds the first number anywhere in the text. Commas are dropped beforehand as thousands
// separators, so "12,346 pcs" gives 12346 and "3.25 pcs/op" gives 3.25. Text without a digit gives
// no value.
std::optional<double> _parse_number_from_text(std::string_view text) {
    std::string s;
    for (char c : trim(text)) {
        if (c != ',') {
            s += c;
        }
    }
    for (std::size_t i = 0; i < s.size(); ++i) {
        std::size_t j = i;
        // A minus counts only directly before a digit; a lone dash is passed over.
        if (s[j] == '-') {
            ++j;
        }
        if (j >= s.size() || !is_digit(s[j])) {
            continue;
        }
        while (j < s.size() && is_digit(s[j])) {
            ++j;
        }
        // The point belongs to the number only when a digit follows, so "12." reads as 12.
        if (j + 1 < s.size() && s[j] == '.' && is_digit(s[j + 1])) {
            j += 2;
            while (j < s.size() && is_digit(s[j])) {
                ++j;
            }
        }
        const auto v = parse_number(std::string_view(s).substr(i, j - i));
        // The first run of digits decides: if it does not convert to a finite value, later numbers
        // in the text are not tried.
        return v && std::isfinite(*v) ? v : std::nullopt;
    }
    return std::nullopt;
}

std::optional<double> _parse_number_from_text(const boost::json::value& v) {
    if (v.is_null()) {
        return std::nullopt;
    }
    return _parse_number_from_text(std::string_view(reports::value_text(v)));
}

namespace {

bool is_blank(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// A reading position in a text it does not own, so the text must outlive it. A failed op() leaves
// the position where it was, while digits() moves past the digits even when their value is
// refused.
struct Cursor {
    std::string_view s;
    std::size_t i = 0;
    void blanks() {
        while (i < s.size() && is_blank(s[i])) {
            ++i;
        }
    }
    bool op() {
        if (i + 1 < s.size() && (s[i] == 'o' || s[i] == 'O') &&
            (s[i + 1] == 'p' || s[i + 1] == 'P')) {
            i += 2;
            return true;
        }
        return false;
    }
    std::optional<long long> digits() {
        const std::size_t start = i;
        while (i < s.size() && is_digit(s[i])) {
            ++i;
        }
        long long n = 0;
        const auto res = std::from_chars(s.data() + start, s.data() + i, n);
        // A number too large for long long is reported through ec and refused like missing digits,
        // rather than cut short.
        if (i == start || res.ec != std::errc()) {
            return std::nullopt;
        }
        return n;
    }
    bool at_end() const { return i == s.size(); }
};

// Number and name after an optional "Op": digits, then either the end or a dash and the rest.
std::optional<std::pair<long long, std::string>> match_operation(std::string_view t, bool with_op) {
    Cursor c{t};
    if (with_op) {
        if (!c.op()) {
            return std::nullopt;
        }
        c.blanks();
    }
    const auto num = c.digits();
    if (!num) {
        return std::nullopt;
    }
    c.blanks();
    // Only the first dash separates, so a name may hold more of them: "Op 20 - Pre-wash" gives 20
    // and "Pre-wash".
    if (c.i < t.size() && t[c.i] == '-') {
        return std::pair{*num, std::string(trim(t.substr(c.i + 1)))};
    }
    // A number with nothing after it counts only behind "Op"; a bare "20" is left to be taken as a
    // name.
    if (with_op && c.at_end()) {
        return std::pair{*num, std::string()};
    }
    return std::nullopt;
}

} // namespace

// Tries the form with "Op" first, then "20 - Milling" without it. Text that fits neither is kept
// whole as the name, with operation number 0, so nothing typed is lost.
std::pair<long long, std::string> _parse_operation_text(std::string_view text) {
    const std::string_view t = trim(text);
    if (auto m = match_operation(t, true)) {
        return *m;
    }
    if (auto m = match_operation(t, false)) {
        return *m;
    }
    return {0, std::string(t)};
}

namespace {

// `room`: changes to make room for at once, so that a long list is never moved to a larger
// block while it is read (which holds both blocks for a moment).
std::vector<DeltaChange> read_changes(reports::CsvReader& reader, std::size_t most,
                                      std::size_t room) {
    CsvRecord header;
    if (!reader.next(header)) {
        throw reports::CsvError("The file is empty.");
    }
    // Names must match exactly, and the first of two equal headers wins. Columns may stand in any
    // order, and unknown ones are ignored.
    auto column = [&header](std::string_view name) -> std::optional<std::size_t> {
        for (std::size_t i = 0; i < header.size(); ++i) {
            if (header[i] == name) {
                return i;
            }
        }
        return std::nullopt;
    };
    std::optional<std::size_t> cols[std::size(CHANGE_CSV_HEADER)];
    for (std::size_t k = 0; k < std::size(CHANGE_CSV_HEADER); ++k) {
        cols[k] = column(CHANGE_CSV_HEADER[k]);
    }
    // Any other column may be missing, but without this one no record says which operation it
    // changes: the file is some other table, whose rows would all read as "Op 0".
    if (!cols[1]) {
        std::string names;
        for (const auto h : CHANGE_CSV_HEADER) {
            names += names.empty() ? "" : ", ";
            names += h;
        }
        throw reports::CsvError("The file is not a change list: its first row must name the "
                                "columns " +
                                names + " (Operation at least).");
    }
    std::vector<DeltaChange> changes;
    changes.reserve(std::min(room, most));
    CsvRecord rec;
    while (reader.next(rec)) {
        // Checked before a record is added, so a list of exactly `most` changes is still accepted
        // and the next record throws.
        if (changes.size() == most) {
            throw reports::CsvError("The file holds more than " +
                                    reports::format_grouped(static_cast<double>(most), 0) +
                                    " changes, more than a change list holds.");
        }
        // Moves the text out of the record, so each column can be taken only once per record. A
        // missing column or a record that is too short gives an empty string.
        auto cell = [&](std::size_t k) -> std::string {
            return cols[k] && *cols[k] < rec.size() ? std::move(rec[*cols[k]]) : std::string();
        };
        DeltaChange c;
        const auto seq = _parse_number_from_text(std::string_view(cell(0)));
        c.seq = seq ? truncate_to_integer(*seq) : 0;
        // A missing, unreadable or zero number is replaced by the position in the list, counted
        // from 1.
        if (c.seq == 0) {
            c.seq = static_cast<long long>(changes.size()) + 1;
        }
        auto [num, name] = _parse_operation_text(cell(1));
        c.op_num = num;
        c.op_name = std::move(name);
        c.variable = cell(2);
        // Before and after stay text with their units, such as "45.00 s"; an empty cell becomes an
        // empty string, not null.
        c.before = boost::json::string(cell(3));
        c.after = boost::json::string(cell(4));
        c.summary = cell(5);
        c.throughput_hr = _parse_number_from_text(std::string_view(cell(6)));
        // The column holds the pieces per day, whatever its title says.
        c.pcs_per_day = c.throughput_hr;
        c.operators_req = _parse_number_from_text(std::string_view(cell(7)));
        c.productivity = _parse_number_from_text(std::string_view(cell(8)));
        c.phase = cell(9);
        c.notes = cell(10);
        changes.push_back(std::move(c));
    }
    // A header with no records below it is refused too.
    if (changes.empty()) {
        throw reports::CsvError("The file holds no changes.");
    }
    return changes;
}

} // namespace

std::vector<DeltaChange> read_changes_csv(reports::CsvReader& reader, std::size_t most) {
    // No size is known for an arbitrary reader, so nothing is reserved and the list grows as it
    // fills.
    return read_changes(reader, most, 0);
}

std::vector<DeltaChange> parse_changes_csv(std::string_view text) {
    reports::CsvReader reader(reports::csv_text_pieces(text), false);
    return read_changes_csv(reader);
}

std::vector<DeltaChange> _load_changes_csv(const std::string& path) {
    reports::CsvReader reader(reports::csv_file_pieces(path), false);
    // A record takes at least its ten separators and a line end, so the file's size bounds the
    // number of changes. Room that is never filled is never touched, and costs no memory.
    std::error_code ec;
    // A file of 1,200 bytes makes room for 100 changes. If the size cannot be read, ec is set
    // instead of an exception and only the reservation is lost.
    const auto bytes = std::filesystem::file_size(path, ec);
    constexpr std::size_t smallest_record = 12;
    return read_changes(reader, MAX_CHANGE_LIST_RECORDS,
                        ec ? 0 : static_cast<std::size_t>(bytes / smallest_record));
}

// No message means that the export may go ahead.
std::optional<Message> export_precheck(const std::vector<DeltaChange>& changes) {
    if (changes.empty()) {
        return Message{Message::Kind::info, "Export", "There are no changes to export."};
    }
    return std::nullopt;
}

std::optional<Message> export_csv(const std::string& path,
                                  const std::vector<DeltaChange>& changes) {
    try {
        write_changes_csv(path, changes);
    } catch (const std::exception& e) {
        return Message{Message::Kind::error, "Export",
                       std::string("Could not export the CSV.\n\nDetails: ") + e.what()};
    }
    return std::nullopt;
}

std::optional<Message> open_csv(PhaseSession& s, const std::string& path) {
    // Loads into a local list first, so a failure halfway leaves the session's changes as they
    // were.
    std::vector<DeltaChange> loaded;
    try {
        loaded = _load_changes_csv(path);
    } catch (const std::exception& e) {
        return Message{Message::Kind::error, "Open CSV",
                       std::string("Could not open the CSV.\n\nDetails: ") + e.what()};
    }
    s.changes = std::move(loaded);
    // The snapshot went with the list just replaced, so it is dropped.
    s.baseline_snapshot.reset();
    // Renumbering alters the list, so it comes before the list is marked as saved.
    renumber(s.changes);
    mark_list_saved(s);
    return std::nullopt;
}

} // namespace zal::phase
