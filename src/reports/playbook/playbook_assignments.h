#pragma once

#include "reports/playbook/playbook_lines.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Data of the playbook PDF: which activities (operations) each operator letter performs and
// with what share of time, the four header lines, and the table as rows of texts. The PDF
// builder only lays these out; texts are shown literally ("&", "<" as typed).

namespace zal::playbook {

struct Activity {
    std::string name;     // operation name, trimmed
    double percent = 0.0; // share of the operator's time, 100 for a full line

    bool operator==(const Activity&) const = default;
};

struct OperatorAssignment {
    std::string key;                  // "OP A"
    std::string letter;               // "A", ... "Z", "AA", ...
    std::vector<Activity> activities; // in line order; may be empty (the table skips it)
};

// Who is on each line, as the position of its letter in `sets.letters`: a full line takes the
// next full letter in line order (the last of all letters once they run out); a fractional line
// the letter of its chosen operator when that is a fractional letter. Lines of quantity 0 or
// less and fractional lines without a valid choice have none.
std::vector<std::optional<std::size_t>> line_letters(const std::vector<PlaybookLine>& lines,
                                                     const LetterSets& sets);

// One letter's total share of time: 100 for each of its full lines, the quantity x 100 of each
// fractional line chosen for it.
struct LetterShare {
    std::string letter;
    double percent = 0.0;

    // More than one operator's time.
    bool over() const;
    // Rounded as the PDF's totals ("138%"), with one decimal where that would read "100%" for a
    // share over it ("100.4%").
    std::string percent_text() const;

    bool operator==(const LetterShare&) const = default;
};
// Every letter of `sets`, in letter order, with its share (0 for a letter nobody chose).
std::vector<LetterShare> letter_shares(const std::vector<PlaybookLine>& lines,
                                       const LetterSets& sets);

// Walks the lines in display order: a full line takes the next full letter (the last of all
// letters once they run out) and gives that operator (name, 100); a fractional line whose
// chosen operator's letter is a fractional letter gives it (name, qty x 100); lines of
// quantity 0 or less, fractional lines without a valid choice and lines without a name add
// nothing. Operators are ordered by letter (Z before AA).
std::vector<OperatorAssignment> build_assignments(const std::vector<PlaybookLine>& lines);

// Page and table constants of the playbook PDF (points; US Letter landscape).
inline constexpr double PLAYBOOK_PDF_PAGE_WIDTH = 792.0;
inline constexpr double PLAYBOOK_PDF_PAGE_HEIGHT = 612.0;
inline constexpr double PLAYBOOK_PDF_MARGIN_X = 36.0;
inline constexpr double PLAYBOOK_PDF_MARGIN_Y = 28.8;
inline constexpr double PLAYBOOK_PDF_BODY_FONT_SIZE = 7.5;
inline constexpr std::array<double, 8> PLAYBOOK_PDF_COLUMN_WIDTHS = {56.16, 150.48, 50.4, 150.48,
                                                                     50.4,  150.48, 50.4, 62.64};
inline constexpr std::array<std::string_view, 8> PLAYBOOK_PDF_HEADERS = {
    "OPERATOR", "ACTIVITY", "%TIME", "ACTIVITY", "%TIME", "ACTIVITY", "%TIME", "% TIME TOTAL"};

// Characters an activity cell holds: width / (font size x 0.55), cut, at least 18 (36 for the
// playbook's activity columns).
long long activity_max_chars(double column_width_pt, double font_size_pt);

// The header lines of the document, each a bold label and a value.
struct PlaybookHeaderLine {
    std::string label; // "SIMULATION:", "THROUGHPUT:", "HEADCOUNT:", "PRODUCTIVITY:"
    std::string value;
};
// Model name or "(Model)"; throughput per hour rounded + " pcs" ("0 pcs" when unknown);
// headcount with two decimals (empty when 0); productivity with two decimals +
// " pcs/hr/operador" ("0.00 pcs/hr/operador" when unknown).
std::array<PlaybookHeaderLine, 4> playbook_header_lines(std::string_view model_name,
                                                        const ModelKpis& kpis, double headcount);

// Percent cell text: rounded to a whole number, halves to even (12.5 -> "12%").
std::string percent_text(double percent);

// Table body: per operator with activities, rows of up to three activities; the key and the
// total of all its percents on its first row only.
using PlaybookTableRow = std::array<std::string, 8>;
std::vector<PlaybookTableRow> playbook_table_rows(const std::vector<OperatorAssignment>& ops,
                                                  long long max_chars);

} // namespace zal::playbook
