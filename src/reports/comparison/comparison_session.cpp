/*
 * Computes every model of a workbook over one horizon, sets its figures beside those of a chosen
 * base model, and renders the result as table cells, CSV text and JSON. The session passes through
 * two stages: `computed` holds the figures in name order and is rebuilt only when the horizon
 * changes or new lines arrive, while `rows` is copied from it, measured against the demand and
 * sorted on each recompute. Changes to the lines, the base and the sort end in recompute. The
 * output functions only read the session, so they show text fields as the last recompute read
 * them.
 */
#include "reports/comparison/comparison_session.h"

#include "engine/atomic_file.h"
#include "engine/json_writer.h"
#include "reports/capacity/capacity_session.h"
#include "reports/csv.h"
#include "reports/palette.h"
#include "reports/text_format.h"

#include <boost/json/array.hpp>

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <sstream>
#include <utility>

namespace zal::comparison {

bool higher_is_better(Figure f) {
    switch (f) {
    case Figure::throughput:
    case Figure::per_hour:
    case Figure::productivity:
        return true;
    case Figure::hours:
    case Figure::operators:
    case Figure::gap:
        break;
    }
    return false;
}

// The gap is kept on the row and not in the figures, because it depends on the demand, which can
// change without a new computation.
std::optional<double> figure_value(const ModelRow& row, Figure f) {
    if (!row.figures) {
        return std::nullopt;
    }
    const auto& m = *row.figures;
    switch (f) {
    case Figure::throughput:
        return m.line_throughput_horizon;
    case Figure::per_hour:
        return m.line_throughput_phour;
    case Figure::hours:
        return m.hours_per_day;
    case Figure::operators:
        return m.operators_required;
    case Figure::productivity:
        return m.productivity;
    case Figure::gap:
        return row.gap;
    }
    return std::nullopt;
}

std::optional<FigureChange> figure_change(Figure f, std::optional<double> value,
                                          std::optional<double> base) {
    if (!value || !base) {
        return std::nullopt;
    }
    FigureChange c;
    c.difference = *value - *base;
    // A base of practically 0 leaves the percentage empty rather than dividing by it. Dividing by
    // the magnitude keeps the sign of the difference even for a negative base.
    if (std::fabs(*base) >= 1e-12) {
        c.percent = c.difference / std::fabs(*base) * 100.0;
    }
    // Two readings of one line differ only in their last bits; such a difference is no change.
    const double scale = std::max(std::fabs(*value), std::fabs(*base));
    // The tolerance scales with the larger value: at 100,000 a difference up to 0.001 counts as
    // equal. The comparison includes equality so that two zeros, where both sides are 0, come out
    // equal.
    if (std::fabs(c.difference) <= scale * 1e-8) {
        c.kind = ChangeKind::equal;
    } else {
        // A change is better when its direction matches the figure's good direction. Hours of 7.5
        // against 8 give -0.5: not a rise, and higher is not better, so the two sides agree and
        // the kind is better.
        c.kind =
            (c.difference > 0.0) == higher_is_better(f) ? ChangeKind::better : ChangeKind::worse;
    }
    return c;
}

std::string_view change_colour(ChangeKind k) {
    switch (k) {
    case ChangeKind::better:
        return palette::BETTER_GREEN;
    case ChangeKind::worse:
        return palette::WORSE_RED;
    case ChangeKind::equal:
        break;
    }
    return palette::MUTED_INK;
}

// The word goes into the spoken text of a change cell, so the verdict does not depend on seeing
// the colour.
std::string_view change_word(ChangeKind k) {
    switch (k) {
    case ChangeKind::better:
        return "better";
    case ChangeKind::worse:
        return "worse";
    case ChangeKind::equal:
        break;
    }
    return "equal";
}

namespace {

// Turns one model into a row that carries either figures or an error, never both. Exceptions
// derived from std::exception end here as row text, so one model that cannot be computed does not
// stop the others.
ModelRow computed_row(const ModelLine& line, double days) {
    ModelRow row;
    row.name = line.name;
    try {
        const LineResult r = compute_serial_line(line, days);
        if (!all_finite(r)) {
            std::ostringstream horizon; // short where the horizon is huge: 1e+307
            horizon << days;
            row.error = "The figures over " + horizon.str() +
                        " days are too large to compute: give fewer days.";
            return row;
        }
        ModelFigures m;
        m.line_throughput_horizon = r.line_throughput_horizon;
        m.line_throughput_phour = r.line_throughput_phour;
        m.hours_per_day = r.hours_per_day;
        m.operators_required = r.operators_required;
        // Pieces per scheduled hour per operator, as the model tab counts it without indirect
        // labour.
        m.productivity =
            r.operators_required > 0.0 ? r.line_throughput_phour / r.operators_required : 0.0;
        m.bottleneck = r.bottleneck;
        row.figures = std::move(m);
    } catch (const std::exception& e) {
        row.error = "This model cannot be computed: " + std::string(e.what()) + ".";
    }
    return row;
}

// The value a column sorts by; none sorts last whichever the direction.
struct SortKey {
    std::optional<double> number;
    std::string text;
};

// A change column shares the key of its figure: the base value is the same for all rows, so
// ordering by the difference gives the same order as ordering by the figure itself.
SortKey sort_key(const ModelRow& row, int column) {
    switch (column) {
    case COL_THROUGHPUT:
    case COL_THROUGHPUT_CHANGE:
        return {figure_value(row, Figure::throughput), {}};
    case COL_PER_HOUR:
    case COL_PER_HOUR_CHANGE:
        return {figure_value(row, Figure::per_hour), {}};
    case COL_HOURS:
    case COL_HOURS_CHANGE:
        return {figure_value(row, Figure::hours), {}};
    case COL_OPERATORS:
    case COL_OPERATORS_CHANGE:
        return {figure_value(row, Figure::operators), {}};
    case COL_PRODUCTIVITY:
    case COL_PRODUCTIVITY_CHANGE:
        return {figure_value(row, Figure::productivity), {}};
    case COL_BOTTLENECK:
        if (row.figures && row.figures->bottleneck) {
            // Operations with the same number are told apart by name through the text part.
            return {static_cast<double>(row.figures->bottleneck->op_num),
                    row.figures->bottleneck->op_name};
        }
        // A line without a bottleneck sorts after those with one, before the broken ones.
        return {row.figures ? std::optional<double>(std::numeric_limits<double>::infinity())
                            : std::nullopt,
                {}};
    case COL_DEMAND:
    case COL_DEMAND_CHANGE:
        return {figure_value(row, Figure::gap), {}};
    default:
        break;
    }
    // Each row gets the same number here, which leaves the order to the names.
    return {0.0, row.name};
}

// Rebuilds `rows` from `computed` without computing any figures. Starting from the name-ordered
// copy, and not from the previous `rows`, keeps an earlier sort from leaking into the order of
// equal values.
void order_rows(ComparisonSession& s) {
    s.rows = s.computed;
    for (auto& row : s.rows) {
        row.demand_met.reset();
        row.gap.reset();
        if (s.demand && row.figures) {
            // The demand is per day and the throughput covers the horizon, so the demand is scaled
            // first. At 1,200 per day over 5 days the target is 6,000; a throughput of 5,400 is
            // not met with a gap of 600, and one of 6,500 is met with a gap of 0.
            const double target = *s.demand * s.days;
            const double lt = row.figures->line_throughput_horizon;
            row.demand_met = lt >= target;
            row.gap = std::max(0.0, target - lt);
        }
    }
    const int column = s.sort_column;
    const bool down = s.sort_descending;
    const std::string& base = s.base;
    // `computed` stands in name order, so a stable sort keeps it among equal values.
    std::stable_sort(s.rows.begin(), s.rows.end(),
                     [column, down, &base](const ModelRow& a, const ModelRow& b) {
                         // The base is settled before the direction is looked at, so it stays
                         // first in a descending sort too.
                         if ((a.name == base) != (b.name == base)) {
                             return a.name == base;
                         }
                         const auto ka = sort_key(a, column);
                         const auto kb = sort_key(b, column);
                         // When just one row has a number it goes first in both directions; `down`
                         // is deliberately not applied here.
                         if (ka.number.has_value() != kb.number.has_value()) {
                             return ka.number.has_value();
                         }
                         // The check above guarantees that both numbers exist or neither does, so
                         // testing one is enough before reading both.
                         if (ka.number && *ka.number != *kb.number) {
                             return down ? *ka.number > *kb.number : *ka.number < *kb.number;
                         }
                         if (ka.text != kb.text) {
                             return down ? ka.text > kb.text : ka.text < kb.text;
                         }
                         // Equal keys must answer false in both directions: std::stable_sort needs
                         // a strict ordering, and only then do ties keep their name order.
                         return false;
                     });
}

} // namespace

// Replaces the models and everything derived from them. The names come first, since both the
// choice of base and recompute work from them.
void set_lines(ComparisonSession& s, WorkbookLines lines) {
    s.lines = std::move(lines);
    s.names.clear();
    for (const auto& m : s.lines.models) {
        s.names.push_back(m.name);
    }
    std::sort(s.names.begin(), s.names.end()); // by code point, as the model tab's selector
    // A base that is still in the new workbook is kept, so reloading a file does not lose the
    // choice.
    if (std::find(s.names.begin(), s.names.end(), s.base) == s.names.end()) {
        s.base = s.names.empty() ? std::string() : s.names.front();
    }
    // The cached rows belong to the old lines. Without this reset an unchanged horizon would make
    // recompute keep them and show the previous workbook's figures.
    s.computed.clear();
    s.computed_days.reset();
    recompute(s);
}

std::optional<reports::Message> load_db(ComparisonSession& s, const std::string& path) {
    auto r = read_workbook_lines_file(path);
    // The failure leaves before the session is touched, so the workbook shown earlier stays
    // usable. An empty result means success.
    if (r.status != ReadStatus::ok) {
        return reports::Message{reports::Message::Kind::error, std::string(WINDOW_TITLE),
                                "Could not open the workbook.\n\nDetails: " + r.error};
    }
    s.db_path = path;
    set_lines(s, std::move(r.lines));
    return std::nullopt;
}

// Rereads both text fields each time, then does only the work they call for. Raising the demand
// from 1,200 to 1,500 leaves the days equal, so the models are not computed again and only
// order_rows runs.
void recompute(ComparisonSession& s) {
    s.days = capacity::read_days_text(s.days_text);
    s.demand = capacity::read_demand_text(s.demand_text);
    if (!s.computed_days || *s.computed_days != s.days) {
        s.computed.clear();
        s.computed.reserve(s.names.size());
        for (const auto& name : s.names) {
            // The lookup is dereferenced unchecked: set_lines builds `names` from these same
            // lines, so the two must be replaced together.
            s.computed.push_back(computed_row(*s.lines.find(name), s.days));
        }
        s.computed_days = s.days;
    }
    order_rows(s);
    // export_precheck quotes this text, so it has to be set whenever there are no rows.
    s.status = s.names.empty() ? "This workbook has no models." : std::string();
}

void set_base(ComparisonSession& s, const std::string& name) {
    // An unknown name is ignored, which keeps `base` pointing at a listed model.
    if (std::find(s.names.begin(), s.names.end(), name) == s.names.end()) {
        return;
    }
    s.base = name;
    recompute(s);
}

void sort_by(ComparisonSession& s, int column) {
    if (column < 0 || column >= COLUMN_COUNT) {
        return;
    }
    // The old sort column is needed here, so it is overwritten only afterwards. Three clicks on a
    // new column give ascending, descending, ascending. A session starts sorted by name ascending,
    // so a first click on that caption already turns it descending.
    s.sort_descending = column == s.sort_column && !s.sort_descending;
    s.sort_column = column;
    recompute(s);
}

// The pointer leads into `s.rows` and is valid only until the next recompute, which replaces the
// rows. It is null when no row bears the base's name, as without models.
const ModelRow* base_row(const ComparisonSession& s) {
    for (const auto& row : s.rows) {
        if (row.name == s.base) {
            return &row;
        }
    }
    return nullptr;
}

namespace {

std::string pcs(double v) {
    return reports::format_grouped(v, 0) + " pcs";
}

// "+12.5%", "-3.00%"; "0.0%" for what rounds to zero.
std::string signed_text(double v, int decimals, std::string_view unit) {
    const std::string t = reports::format_grouped(std::fabs(v), decimals);
    if (t == reports::format_grouped(0.0, decimals)) {
        return t + std::string(unit);
    }
    // Appended rather than prefixed: g++ 12 warns falsely on "+" + text.
    return std::string(v > 0.0 ? "+" : "-").append(t).append(unit);
}

// How one figure is shown. `column` is the value's column, and the change is written to the one
// right after it, so the Column enum must keep each such pair adjacent.
struct FigureFormat {
    Figure figure;
    int column;
    std::string_view caption;
    int decimals;
    std::string_view unit; // after the value in the window
    std::string_view csv_caption;
};

// The order here also sets the order of the CSV columns. The gap is left out because the table and
// the CSV treat it separately: it exists only with a demand and its change is given in pieces.
constexpr std::array<FigureFormat, 5> FORMATS = {{
    {Figure::throughput, COL_THROUGHPUT, "Throughput", 0, " pcs", "Throughput (pcs)"},
    {Figure::per_hour, COL_PER_HOUR, "Per hour", 1, " pcs/h", "Throughput per hour (pcs/h)"},
    {Figure::hours, COL_HOURS, "Scheduled hours", 2, " h/day", "Scheduled hours per day"},
    {Figure::operators, COL_OPERATORS, "Operators", 2, "", "Operators required"},
    {Figure::productivity, COL_PRODUCTIVITY, "Productivity", 2, " pcs/h/op",
     "Productivity (pcs/h/op)"},
}};

std::string value_text(const FigureFormat& f, double v) {
    return reports::format_grouped(v, f.decimals) + std::string(f.unit);
}

// The change as a percentage with its sign (two decimals for productivity, as the Phase
// Report's variation); the difference itself where the base is 0.
// The pieces short change in pieces: a gap of 0 has no percentage to speak of.
std::string change_text(Figure f, const FigureChange& c, int decimals, std::string_view unit) {
    if (c.percent && f != Figure::gap) {
        return signed_text(*c.percent, decimals, "%");
    }
    return signed_text(c.difference, decimals, unit);
}

std::string bottleneck_text(const ModelFigures& m) {
    if (!m.bottleneck) {
        return "-";
    }
    return "Operation # " + std::to_string(m.bottleneck->op_num) +
           (m.bottleneck->op_name.empty() ? "" : " " + m.bottleneck->op_name);
}

std::string demand_cell(const ModelRow& row) {
    if (!row.gap) {
        return "-";
    }
    // order_rows sets `demand_met` and `gap` together, so a row with a gap can be read without
    // checking the other.
    return *row.demand_met ? "Met" : pcs(*row.gap) + " short";
}

TableCell cell(std::string text, std::string_view caption, bool left = false) {
    TableCell c;
    // The spoken text must be built before `text` is moved from on the next line.
    c.spoken = std::string(caption) + ", " + text;
    c.text = std::move(text);
    c.align_left = left;
    return c;
}

// The base's own row says "base", and a missing value on either side gives "-", for example when
// the base model could not be computed. Neither cell gets a change kind, so only real comparisons
// carry one.
TableCell change_cell(const ModelRow& row, const ModelRow* base, Figure f, int decimals,
                      std::string_view unit, std::string_view caption) {
    const std::string spoken_caption = std::string(caption) + " against the base";
    if (base && row.name == base->name) {
        return cell("base", spoken_caption);
    }
    const auto c =
        figure_change(f, figure_value(row, f), base ? figure_value(*base, f) : std::nullopt);
    if (!c) {
        return cell("-", spoken_caption);
    }
    TableCell t = cell(change_text(f, *c, decimals, unit), spoken_caption);
    t.change = c->kind;
    t.spoken += ", " + std::string(change_word(c->kind));
    return t;
}

} // namespace

std::string horizon_text(const ComparisonSession& s) {
    // Whole numbers drop their decimals: 5 gives "5 days" and 2.5 gives "2.50 days".
    return s.days == 1.0
               ? "1 day"
               : reports::format_grouped(s.days, s.days == std::floor(s.days) ? 0 : 2) + " days";
}

std::string demand_text(const ComparisonSession& s) {
    if (!s.demand) {
        return "None";
    }
    return reports::format_grouped(*s.demand, *s.demand == std::floor(*s.demand) ? 0 : 2) +
           " pcs/day";
}

// Builds the cells by column index, so the header, the notes and the Column enum must agree in
// order and length. `rows` and `error_rows` grow together, one entry each per model.
ComparisonTable comparison_table(const ComparisonSession& s) {
    ComparisonTable t;
    t.header = {"Model",           "Throughput", "vs base",   "Per hour", "vs base",
                "Scheduled hours", "vs base",    "Operators", "vs base",  "Productivity",
                "vs base",         "Bottleneck", "Demand",    "vs base"};
    t.header_notes = {
        "",
        "Pieces the line passes on over the horizon",
        "Throughput against the base model; more is better",
        "Pieces per scheduled hour",
        "Pieces per hour against the base model; more is better",
        "Scheduled hours per day",
        "Scheduled hours against the base model; fewer are better",
        "Operators the line requires",
        "Operators against the base model; fewer are better",
        "Pieces per scheduled hour per operator",
        "Productivity against the base model; more is better",
        "The last operation whose load reaches its uptime",
        "Whether the throughput meets the demand over the horizon, or the pieces short",
        "Pieces short against the base model; fewer are better"};
    const ModelRow* base = base_row(s);
    for (const auto& row : s.rows) {
        // All cells exist from the start; a row with an error fills only the first two and leaves
        // the others empty.
        std::vector<TableCell> cells(COLUMN_COUNT);
        cells[COL_MODEL] = cell(row.name + (row.name == s.base ? " (base)" : ""), "Model", true);
        if (!row.figures) {
            cells[COL_THROUGHPUT] = cell(row.error, "Error", true);
            t.rows.push_back(std::move(cells));
            t.error_rows.push_back(true);
            continue;
        }
        for (const auto& f : FORMATS) {
            const auto v = figure_value(row, f.figure);
            // The value is read unchecked: the row has figures at this point, and each figure
            // listed in FORMATS then has a value.
            cells[static_cast<std::size_t>(f.column)] = cell(value_text(f, *v), f.caption);
            cells[static_cast<std::size_t>(f.column) + 1] = change_cell(
                row, base, f.figure, f.figure == Figure::productivity ? 2 : 1, f.unit, f.caption);
        }
        cells[COL_BOTTLENECK] = cell(bottleneck_text(*row.figures), "Bottleneck", true);
        cells[COL_DEMAND] = cell(demand_cell(row), "Demand");
        // Without a gap the cell is written directly, since change_cell would put "base" in the
        // base's row even when there is no demand to compare. The caption matches the one
        // change_cell builds.
        cells[COL_DEMAND_CHANGE] =
            row.gap ? change_cell(row, base, Figure::gap, 0, " pcs", "Pieces short")
                    : cell("-", "Pieces short against the base");
        t.rows.push_back(std::move(cells));
        t.error_rows.push_back(false);
    }
    return t;
}

namespace {

std::string number(double v, int decimals) {
    return reports::format_fixed(v, decimals);
}

// The column is headed as a percentage, so a base of 0 leaves the field empty instead of falling
// back to the difference as change_text does.
std::string csv_change(const ModelRow& row, const ModelRow* base, Figure f) {
    if (!base || row.name == base->name) {
        return "";
    }
    const auto c = figure_change(f, figure_value(row, f), figure_value(*base, f));
    if (!c || !c->percent) {
        return "";
    }
    return number(*c->percent, 2);
}

} // namespace

std::string comparison_csv(const ComparisonSession& s) {
    using reports::append_csv_record;
    std::string out;
    append_csv_record(out, {std::string(WINDOW_TITLE), "Base", s.base});
    append_csv_record(out, {"Days", number(s.days, 4)});
    append_csv_record(out, {"Demand (pcs/day)", s.demand ? number(*s.demand, 3) : ""});
    // A blank line parts the settings from the table. CsvReader passes over it unless it is told
    // to keep empty lines.
    out += "\r\n";
    // The header and the rows below are built separately and must stay in step: the name, two
    // fields per entry of FORMATS, then six more, 17 in all.
    reports::CsvRecord header{"Model"};
    for (const auto& f : FORMATS) {
        header.emplace_back(f.csv_caption);
        header.emplace_back(std::string(f.caption) + " change (%)");
    }
    for (const char* h : {"Bottleneck op", "Bottleneck operation", "Demand met", "Gap (pcs)",
                          "Gap change (pcs)", "Error"}) {
        header.emplace_back(h);
    }
    append_csv_record(out, header);
    const ModelRow* base = base_row(s);
    for (const auto& row : s.rows) {
        reports::CsvRecord r{row.name};
        for (const auto& f : FORMATS) {
            const auto v = figure_value(row, f.figure);
            r.push_back(v ? number(*v, 4) : "");
            r.push_back(csv_change(row, base, f.figure));
        }
        const auto* bn =
            row.figures && row.figures->bottleneck ? &*row.figures->bottleneck : nullptr;
        r.push_back(bn ? std::to_string(bn->op_num) : "");
        r.push_back(bn ? bn->op_name : "");
        r.push_back(row.demand_met ? (*row.demand_met ? "Yes" : "No") : "");
        r.push_back(row.gap ? number(*row.gap, 3) : "");
        std::string gap_change;
        // This change is given in pieces, because a base that meets the demand has a gap of 0 and
        // so no percentage. Gaps of 600 and 100 give 500.000.
        if (base && row.name != base->name && row.gap && base->gap) {
            gap_change = number(*row.gap - *base->gap, 3);
        }
        r.push_back(gap_change);
        r.push_back(row.error);
        append_csv_record(out, r);
    }
    return out;
}

void write_comparison_csv(const std::string& path, const ComparisonSession& s) {
    write_file_atomic(path, comparison_csv(s));
}

// Emits the rows in their current order, so a consumer sees the same base-first sort as the table.
boost::json::object comparison_json(const ComparisonSession& s) {
    boost::json::array models;
    for (const auto& row : s.rows) {
        boost::json::object o;
        o.emplace("name", row.name);
        auto figure = [&row](Figure f) {
            return optional_number(figure_value(row, f));
        };
        o.emplace("line_throughput_horizon", figure(Figure::throughput));
        o.emplace("line_throughput_phour", figure(Figure::per_hour));
        o.emplace("hours_per_day", figure(Figure::hours));
        o.emplace("operators_required", figure(Figure::operators));
        o.emplace("productivity", figure(Figure::productivity));
        if (row.figures && row.figures->bottleneck) {
            o.emplace("bottleneck", boost::json::array{row.figures->bottleneck->op_num,
                                                       row.figures->bottleneck->op_name});
        } else {
            o.emplace("bottleneck", nullptr);
        }
        // Both branches are spelled out as JSON values because the conditional needs one common
        // type for a boolean and a null.
        o.emplace("demand_met", row.demand_met ? boost::json::value(*row.demand_met)
                                               : boost::json::value(nullptr));
        o.emplace("gap", optional_number(row.gap));
        o.emplace("error",
                  row.figures ? boost::json::value(nullptr) : boost::json::value(row.error));
        models.emplace_back(std::move(o));
    }
    boost::json::object out;
    out.emplace("base", s.base.empty() ? boost::json::value(nullptr) : boost::json::value(s.base));
    out.emplace("models", std::move(models));
    return out;
}

std::optional<reports::Message> export_precheck(const ComparisonSession& s) {
    // An empty session is the only obstacle: rows that hold just an error can still be exported.
    if (!s.rows.empty()) {
        return std::nullopt;
    }
    return reports::Message{reports::Message::Kind::info, std::string(WINDOW_TITLE),
                            "There is nothing to export: " + s.status};
}

reports::Message export_success(std::string_view what, std::string_view path) {
    return {reports::Message::Kind::info, std::string(WINDOW_TITLE),
            std::string(what) + " saved:\n" + std::string(path)};
}

reports::Message export_failure(std::string_view what, std::string_view error) {
    return {reports::Message::Kind::error, std::string(WINDOW_TITLE),
            "Could not save the " + std::string(what) + ".\n\nDetails: " + std::string(error)};
}

} // namespace zal::comparison
