/*
 * Assigns playbook lines to operator letters and turns the result into shares, activity lists and
 * the texts of a header and a table. line_letters makes the assignment, and both letter_shares and
 * build_assignments index by its result, so they agree on who does which line. Letters are handled
 * by their position in LetterSets::letters, where full lines take the front positions and partial
 * lines those behind them. playbook_table_rows then lays out the operators that build_assignments
 * returns.
 */
#include "reports/playbook/playbook_assignments.h"

#include "engine/coerce.h"
#include "reports/text_format.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace zal::playbook {

namespace {

bool is_blank(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Trailing blanks are skipped first, so "Operator B " gives "B"; a text of blanks gives an empty
// view. The view points into the caller's text.
std::string_view last_word(std::string_view s) {
    std::size_t end = s.size();
    while (end > 0 && is_blank(s[end - 1])) {
        --end;
    }
    std::size_t start = end;
    while (start > 0 && !is_blank(s[start - 1])) {
        --start;
    }
    return s.substr(start, end - start);
}

} // namespace

std::vector<std::optional<std::size_t>> line_letters(const std::vector<PlaybookLine>& lines,
                                                     const LetterSets& sets) {
    std::vector<std::optional<std::size_t>> out(lines.size());
    std::size_t full_counter = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto& l = lines[i];
        // Written as a negated comparison so that a quantity that is not a number is skipped along
        // with zero and negative ones.
        if (!(l.qty > 0.0)) {
            continue;
        }
        if (is_full_line(l)) {
            // Without this check, size() - 1 below would wrap around to a huge index.
            if (sets.letters.empty()) {
                continue;
            }
            // Full lines take positions 0, 1 and so on in line order, whatever operator they name.
            // With two full letters among four, a third full line falls back to the last position,
            // 3.
            out[i] =
                full_counter < sets.full_letters.size() ? full_counter : sets.letters.size() - 1;
            ++full_counter;
            continue;
        }
        const std::string_view op = trim(l.operator_name);
        if (op.empty() || op == "Select...") {
            continue;
        }
        const auto letter = operator_letter_index(last_word(op));
        // A partial line may only use a letter behind the full ones: with two full letters among
        // four, positions 2 and 3 are accepted and 0 and 1 leave the line without a letter.
        if (!letter || *letter < sets.full_letters.size() || *letter >= sets.letters.size()) {
            continue;
        }
        out[i] = *letter;
    }
    return out;
}

std::vector<LetterShare> letter_shares(const std::vector<PlaybookLine>& lines,
                                       const LetterSets& sets) {
    std::vector<LetterShare> out;
    out.reserve(sets.letters.size());
    for (const auto& letter : sets.letters) {
        out.push_back({letter, 0.0});
    }
    const auto letters = line_letters(lines, sets);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (letters[i]) {
            // A full line counts as 100 whatever its quantity, while a quantity of 0.25 adds 25.
            // Letters without lines keep their entry at 0.
            out[*letters[i]].percent += is_full_line(lines[i]) ? 100.0 : lines[i].qty * 100.0;
        }
    }
    return out;
}

bool LetterShare::over() const {
    // The margin absorbs rounding errors from adding up fractions, so a sum that should be exactly
    // 100 is not marked.
    return percent > 100.0 + 1e-6;
}

std::string LetterShare::percent_text() const {
    // The qualified name is needed because this member function hides the free function of the
    // same name.
    std::string t = playbook::percent_text(percent);
    // Never "100%" for a share marked as over it.
    if (over() && t == "100%") {
        // A share of 100.3 is over but rounds to "100%", so it is shown as "100.3%".
        t = reports::format_fixed(percent, 1) + "%";
    }
    return t;
}

std::vector<OperatorAssignment> build_assignments(const std::vector<PlaybookLine>& lines) {
    const LetterSets sets = _operator_letter_sets(lines);
    const auto letters = line_letters(lines, sets);
    // Keyed by the letter's position, so that Z comes before AA.
    std::map<std::size_t, std::vector<Activity>> by_letter;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!letters[i]) {
            continue;
        }
        const auto& l = lines[i];
        // This creates the letter's entry even if the operation name turns out blank, so an
        // assignment can have no activities; playbook_table_rows skips those.
        auto& acts = by_letter[*letters[i]];
        const std::string name(trim(l.op_name));
        if (!name.empty()) {
            acts.push_back({name, is_full_line(l) ? 100.0 : l.qty * 100.0});
        }
    }
    std::vector<OperatorAssignment> out;
    for (auto& [index, acts] : by_letter) {
        const std::string& letter = sets.letters[index];
        out.push_back({"OP " + letter, letter, std::move(acts)});
    }
    return out;
}

long long activity_max_chars(double width, double size) {
    const double raw = width / (size * 0.55);
    // A zero size can make the quotient infinite or not a number, which must not be converted to
    // an integer; it then ends at the minimum of 18. A width of 110 at size 10 gives 20, and a
    // width of 55 gives 10, raised to 18.
    const long long n = std::isfinite(raw) ? truncate_to_integer(raw) : 0;
    return std::max(18LL, n);
}

std::string percent_text(double percent) {
    return reports::format_fixed(percent, 0) + "%";
}

std::array<PlaybookHeaderLine, 4> playbook_header_lines(std::string_view model_name,
                                                        const ModelKpis& kpis, double headcount) {
    std::array<PlaybookHeaderLine, 4> h;
    h[0] = {"SIMULATION:", model_name.empty() ? std::string("(Model)") : std::string(model_name)};
    h[1] = {"THROUGHPUT:", kpis.throughput_per_hour
                               ? reports::format_fixed(*kpis.throughput_per_hour, 0) + " pcs"
                               : std::string("0 pcs")};
    // A headcount of zero leaves the value blank, unlike missing KPIs, which are shown as zeros.
    h[2] = {"HEADCOUNT:", headcount != 0.0 ? reports::format_fixed(headcount, 2) : std::string()};
    h[3] = {"PRODUCTIVITY:", (kpis.productivity ? reports::format_fixed(*kpis.productivity, 2)
                                                : std::string("0.00")) +
                                 " pcs/hr/operador"};
    return h;
}

std::vector<PlaybookTableRow> playbook_table_rows(const std::vector<OperatorAssignment>& ops,
                                                  long long max_chars) {
    std::vector<PlaybookTableRow> rows;
    for (const auto& op : ops) {
        if (op.activities.empty()) {
            continue;
        }
        double total = 0.0;
        for (const auto& a : op.activities) {
            total += a.percent;
        }
        // Five activities make two rows, with three and two of them; only the first carries the
        // operator's key and the total over all five.
        for (std::size_t first = 0; first < op.activities.size(); first += 3) {
            PlaybookTableRow row;
            if (first == 0) {
                row[0] = op.key;
                row[7] = percent_text(total);
            }
            for (std::size_t i = 0; i < 3 && first + i < op.activities.size(); ++i) {
                const Activity& a = op.activities[first + i];
                const std::string text = _activity_cell_text(a.name, max_chars);
                // An activity without cell text leaves its pair of cells empty; the following ones
                // do not move up, and its percentage is still in the total.
                if (text.empty()) {
                    continue;
                }
                // Cells 1 to 6 hold three pairs of name and percentage: i = 2 fills cells 5 and 6,
                // next to the total in cell 7.
                row[1 + 2 * i] = text;
                row[2 + 2 * i] = percent_text(a.percent);
            }
            rows.push_back(std::move(row));
        }
    }
    return rows;
}

} // namespace zal::playbook
