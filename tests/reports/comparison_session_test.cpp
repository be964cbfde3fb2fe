/*
 * Checks the session that compares the models of one workbook against a chosen base. Each test
 * loads a workbook file into the session, sets the base, days, demand or sorting, and reads the
 * result from the rows or from the table, JSON and CSV built out of them. The days and demand are
 * kept as typed text, so recompute has to run after they are edited, while set_base and sort_by
 * reorder the rows themselves. A model that cannot be computed keeps its row with an error instead
 * of figures.
 */
#include "reports/comparison/comparison_session.h"

#include "engine/line_computation.h"
#include "reports/csv.h"
#include "support/temp_dir.h"
#include "support/worked_example.h"

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using zal::comparison::ChangeKind;
using zal::comparison::ComparisonSession;
using zal::comparison::Figure;
using zal::test::TempDir;
using zal::test::write_text;
namespace cmp = zal::comparison;

// One press of 60 s a piece over 8 hours makes 480 pieces a day with one operator; a second
// press doubles pieces and operators; two shifts double the hours and the operators.
const char* const SCENARIOS = R"({"models": {
  "Today": {"operations": [{"op_num": 10, "op_name": "Press", "cycle_time_sec": 60}]},
  "+1 press": {"operations": [
      {"op_num": 10, "op_name": "Press", "cycle_time_sec": 60, "equipment_available": 2}]},
  "Two shifts": {"operations": [{"op_num": 10, "op_name": "Press", "cycle_time_sec": 60,
      "availability_hours_per_day": 16, "shifts_per_day": 2}]},
  "broken": {"operations": "x"},
  "Empty": {"operations": []}
}})";

// Gives each test a fresh session with the five scenarios already loaded. Later loads go into the
// same session, as a reload in the window would.
class ComparisonSessionTest : public ::testing::Test {
protected:
    void SetUp() override { load(SCENARIOS); }

    // Overwrites the same workbook path each time. load_db returns a message on failure and
    // nothing on success, hence the ASSERT_FALSE.
    void load(const std::string& text) {
        write_text(book_, text);
        ASSERT_FALSE(load_db(s_, book_));
    }

    // The model names in their current row order, base included.
    std::vector<std::string> order() const {
        std::vector<std::string> names;
        for (const auto& r : s_.rows) {
            names.push_back(r.name);
        }
        return names;
    }

    // Returns a reference into the session's rows, so it must not be used after a call that
    // reorders or reloads them. An unknown name throws, which GoogleTest reports as a failure of
    // the test.
    const cmp::ModelRow& row(const std::string& name) const {
        for (const auto& r : s_.rows) {
            if (r.name == name) {
                return r;
            }
        }
        throw std::out_of_range(name);
    }

    // Has to stay above book_, whose initializer calls it: members are initialised in the order of
    // their declaration.
    TempDir dir_;
    std::string book_ = dir_.file("book.zal");
    ComparisonSession s_;
};

// With no base chosen, the first name becomes the base. Code point order puts "+" before the
// capital letters and the lower-case "broken" after them.
TEST_F(ComparisonSessionTest, OneRowPerModelBaseFirstThenNamesByCodePoint) {
    EXPECT_EQ(s_.base, "+1 press");
    EXPECT_EQ(order(),
              (std::vector<std::string>{"+1 press", "Empty", "Today", "Two shifts", "broken"}));
    // The new base moves to the front and the other rows keep their name order.
    set_base(s_, "Today");
    EXPECT_EQ(order(),
              (std::vector<std::string>{"Today", "+1 press", "Empty", "Two shifts", "broken"}));
    // A name not in the workbook changes nothing.
    set_base(s_, "Tomorrow");
    EXPECT_EQ(s_.base, "Today");
    EXPECT_TRUE(s_.status.empty());
}

// The throughput grows with the days, the other figures do not: 2.5 days of 480 pieces make 1200,
// still at 60 an hour. Productivity is pieces per hour and operator, so two shifts with 960 pieces
// over 16 hours and 2 operators give 960 / 16 / 2 = 30. A comma is read as a decimal point in
// "2,5" and as a thousands separator in "1,000".
TEST_F(ComparisonSessionTest, FiguresOverTheDaysGiven) {
    const struct {
        const char* days;
        const char* model;
        double throughput, per_hour, hours, operators, productivity;
    } cases[] = {
        {"1", "Today", 480, 60, 8, 1, 60},
        {"1", "+1 press", 960, 120, 8, 2, 60},
        {"1", "Two shifts", 960, 60, 16, 2, 30},
        {"2,5", "Today", 1200, 60, 8, 1, 60}, // read as the Capacity window reads its days
        {"1,000", "Today", 480000, 60, 8, 1, 60},
        {"0", "Today", 480, 60, 8, 1, 60}, // no horizon is one day
        {"1", "Empty", 0, 0, 0, 0, 0},     // no operators: productivity 0, not a division
    };
    for (const auto& c : cases) {
        s_.days_text = c.days;
        recompute(s_);
        const auto& f = row(c.model).figures;
        // Stops the test before a missing set of figures is dereferenced.
        ASSERT_TRUE(f) << c.model;
        EXPECT_DOUBLE_EQ(f->line_throughput_horizon, c.throughput) << c.days << " " << c.model;
        EXPECT_DOUBLE_EQ(f->line_throughput_phour, c.per_hour) << c.days << " " << c.model;
        EXPECT_DOUBLE_EQ(f->hours_per_day, c.hours) << c.model;
        EXPECT_DOUBLE_EQ(f->operators_required, c.operators) << c.model;
        EXPECT_DOUBLE_EQ(f->productivity, c.productivity) << c.model;
    }
    ASSERT_TRUE(row("Today").figures->bottleneck);
    EXPECT_EQ(row("Today").figures->bottleneck->op_num, 10);
    EXPECT_EQ(row("Today").figures->bottleneck->op_name, "Press");
    // Without operations there is nothing to name as a bottleneck.
    EXPECT_FALSE(row("Empty").figures->bottleneck);
}

// The figures are the serial line computation on the record as stored, to the last bit.
TEST_F(ComparisonSessionTest, FiguresAreTheComputationOfTheStoredRecord) {
    boost::json::object models;
    models["Line"] = zal::test::worked_example_model();
    // The model passes through JSON text and a file on its way into the session, so equality below
    // also requires its numbers to survive that trip unchanged.
    load(boost::json::serialize(boost::json::object{{"models", models}}));
    s_.days_text = "3";
    recompute(s_);
    // The 3.0 has to match the days text above. The comparisons use plain equality with no
    // tolerance, so a different order of arithmetic could already fail them.
    const auto expected = zal::compute_serial_line(zal::test::worked_example_model(), 3.0);
    const auto& f = *row("Line").figures;
    EXPECT_EQ(f.line_throughput_horizon, expected.line_throughput_horizon);
    EXPECT_EQ(f.line_throughput_phour, expected.line_throughput_phour);
    EXPECT_EQ(f.hours_per_day, expected.hours_per_day);
    EXPECT_EQ(f.operators_required, expected.operators_required);
    EXPECT_EQ(f.bottleneck, expected.bottleneck);
}

// More is better for throughput, pieces per hour and productivity; less is better for operators,
// hours and the gap to the demand. The percentage is the difference relative to the base, so 240
// against 480 is -50 whichever direction counts as better. A base of 0 still yields a direction
// but no percentage.
TEST(ComparisonChange, DirectionThatCountsAsBetter) {
    const struct {
        Figure figure;
        double value, base;
        ChangeKind kind;
        std::optional<double> percent;
    } cases[] = {
        {Figure::throughput, 960, 480, ChangeKind::better, 100.0},
        {Figure::throughput, 240, 480, ChangeKind::worse, -50.0},
        {Figure::per_hour, 60, 60, ChangeKind::equal, 0.0},
        {Figure::productivity, 30, 60, ChangeKind::worse, -50.0},
        {Figure::operators, 2, 1, ChangeKind::worse, 100.0},
        {Figure::operators, 1, 2, ChangeKind::better, -50.0},
        {Figure::hours, 16, 8, ChangeKind::worse, 100.0},
        {Figure::gap, 0, 120, ChangeKind::better, -100.0},
        {Figure::gap, 120, 0, ChangeKind::worse, std::nullopt}, // no percentage of nothing
        {Figure::throughput, 480.00000000000006, 480, ChangeKind::equal, 1.1842378929335002e-14},
    };
    // The last case differs from its base by a single rounding step of a double. It counts as
    // equal, although its tiny percentage is still reported.
    for (const auto& c : cases) {
        const auto ch = cmp::figure_change(c.figure, c.value, c.base);
        ASSERT_TRUE(ch);
        EXPECT_EQ(ch->kind, c.kind) << c.value << " against " << c.base;
        EXPECT_EQ(ch->percent.has_value(), c.percent.has_value()) << c.value;
        if (c.percent) {
            EXPECT_NEAR(*ch->percent, *c.percent, 1e-9) << c.value;
        }
    }
    // Without a value there is no change to report, not even an equal one.
    EXPECT_FALSE(cmp::figure_change(Figure::throughput, std::nullopt, 480.0));
    EXPECT_EQ(cmp::change_colour(ChangeKind::better), "#15803D");
    EXPECT_EQ(cmp::change_colour(ChangeKind::worse), "#B91C1C");
    EXPECT_EQ(cmp::change_colour(ChangeKind::equal), "#4B5563");
}

// The window's cells: each figure beside its change, and what a screen reader says of both.
TEST_F(ComparisonSessionTest, TableShowsEveryFigureBesideItsChange) {
    set_base(s_, "Today");
    s_.demand_text = "600";
    recompute(s_);
    // The rows are Today, +1 press, Empty, Two shifts and broken, in that order; the indexes below
    // rely on it.
    const auto t = comparison_table(s_);
    ASSERT_EQ(t.rows.size(), 5U);
    auto texts = [&t](std::size_t r) {
        std::vector<std::string> out;
        for (const auto& c : t.rows[r]) {
            out.push_back(c.text);
        }
        return out;
    };
    // Today makes 480 of the 600 pieces demanded and is 120 short. Every change cell of the base
    // row says "base".
    EXPECT_EQ(texts(0),
              (std::vector<std::string>{"Today (base)", "480 pcs", "base", "60.0 pcs/h", "base",
                                        "8.00 h/day", "base", "1.00", "base", "60.00 pcs/h/op",
                                        "base", "Operation # 10 Press", "120 pcs short", "base"}));
    // The change in demand is given in pieces, not percent: the gap falls from 120 to 0, so the
    // cell reads -120 pcs. Productivity changes have two decimals where the other percentages have
    // one.
    EXPECT_EQ(texts(1),
              (std::vector<std::string>{"+1 press", "960 pcs", "+100.0%", "120.0 pcs/h", "+100.0%",
                                        "8.00 h/day", "0.0%", "2.00", "+100.0%", "60.00 pcs/h/op",
                                        "0.00%", "Operation # 10 Press", "Met", "-120 pcs"}));
    const auto& shifts = t.rows[3];
    EXPECT_EQ(shifts[cmp::COL_PRODUCTIVITY_CHANGE].text, "-50.00%");
    // The kind of change travels with the cell apart from its text, so the view can colour it
    // without parsing the percentage.
    EXPECT_EQ(shifts[cmp::COL_PRODUCTIVITY_CHANGE].change, ChangeKind::worse);
    EXPECT_EQ(shifts[cmp::COL_HOURS_CHANGE].change, ChangeKind::worse);
    EXPECT_EQ(shifts[cmp::COL_PER_HOUR_CHANGE].change, ChangeKind::equal);
    EXPECT_EQ(t.rows[1][cmp::COL_THROUGHPUT_CHANGE].change, ChangeKind::better);
    EXPECT_EQ(t.rows[1][cmp::COL_OPERATORS_CHANGE].change, ChangeKind::worse);
    EXPECT_EQ(t.rows[1][cmp::COL_DEMAND_CHANGE].change, ChangeKind::better);
    // The base has no change kind, so its cells carry no better or worse.
    EXPECT_FALSE(t.rows[0][cmp::COL_THROUGHPUT_CHANGE].change);
    // The spoken text names the column as well, and for a change it adds the judgement in words,
    // because colour alone tells a screen reader nothing.
    EXPECT_EQ(t.rows[1][cmp::COL_THROUGHPUT].spoken, "Throughput, 960 pcs");
    EXPECT_EQ(t.rows[1][cmp::COL_THROUGHPUT_CHANGE].spoken,
              "Throughput against the base, +100.0%, better");
    EXPECT_EQ(t.rows[0][cmp::COL_DEMAND].spoken, "Demand, 120 pcs short");
    EXPECT_EQ(t.header.size(), static_cast<std::size_t>(cmp::COLUMN_COUNT));
}

// The gap is the demand times the days, less the pieces made: over 2 days Today makes 960 of 1200
// and is 240 short. A line that meets the demand has a gap of 0, never a negative one. An empty,
// zero or unreadable demand leaves both members unset, which differs from a demand not met, and so
// does a model without figures.
TEST_F(ComparisonSessionTest, DemandMetOrTheGapOverTheHorizon) {
    const struct {
        const char* days;
        const char* demand;
        const char* model;
        std::optional<bool> met;
        std::optional<double> gap;
    } cases[] = {
        {"1", "600", "Today", false, 120.0},
        {"1", "600", "+1 press", true, 0.0},
        {"2", "600", "Today", false, 240.0}, // the demand is per day, over both days
        {"1", "480", "Today", true, 0.0},    // exactly met
        {"1", "1,200", "Two shifts", false, 240.0},
        {"1", "", "Today", std::nullopt, std::nullopt},
        {"1", "0", "Today", std::nullopt, std::nullopt},
        {"1", "lots", "Today", std::nullopt, std::nullopt},
        {"1", "600", "broken", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        s_.days_text = c.days;
        s_.demand_text = c.demand;
        recompute(s_);
        EXPECT_EQ(row(c.model).demand_met, c.met) << c.demand << " " << c.model;
        EXPECT_EQ(row(c.model).gap, c.gap) << c.demand << " " << c.model;
    }
}

// The first click on a column sorts upward, the second downward, and neither moves the base. A
// broken model stays last in both directions for the columns of figures. Sorted by name it takes
// its ordinary place, so two clicks on the model column put "broken" directly after the base.
TEST_F(ComparisonSessionTest, SortingByAnyColumnKeepsTheBaseFirstAndBrokenModelsLast) {
    set_base(s_, "Today");
    // With 700 a day, Empty is 700 short while the two larger lines have no gap, so the downward
    // sort by demand puts Empty first after the base.
    s_.demand_text = "700";
    recompute(s_);
    const struct {
        int column;
        int clicks;
        std::vector<std::string> order;
    } cases[] = {
        {cmp::COL_THROUGHPUT, 1, {"Today", "Empty", "+1 press", "Two shifts", "broken"}},
        // Again: the other way round; equal throughputs keep name order.
        {cmp::COL_THROUGHPUT, 2, {"Today", "+1 press", "Two shifts", "Empty", "broken"}},
        {cmp::COL_THROUGHPUT_CHANGE, 1, {"Today", "Empty", "+1 press", "Two shifts", "broken"}},
        {cmp::COL_HOURS, 1, {"Today", "Empty", "+1 press", "Two shifts", "broken"}},
        {cmp::COL_PRODUCTIVITY, 2, {"Today", "+1 press", "Two shifts", "Empty", "broken"}},
        {cmp::COL_PRODUCTIVITY, 1, {"Today", "Empty", "Two shifts", "+1 press", "broken"}},
        {cmp::COL_MODEL, 2, {"Today", "broken", "Two shifts", "Empty", "+1 press"}},
        // Lines without a bottleneck after those with one.
        {cmp::COL_BOTTLENECK, 1, {"Today", "+1 press", "Two shifts", "Empty", "broken"}},
        {cmp::COL_DEMAND, 2, {"Today", "Empty", "+1 press", "Two shifts", "broken"}},
    };
    for (const auto& c : cases) {
        // Clears the sort left by the previous case; otherwise a first click on the same column
        // would count as a second one and reverse it.
        s_.sort_column = -1;
        for (int k = 0; k < c.clicks; ++k) {
            sort_by(s_, c.column);
        }
        EXPECT_EQ(order(), c.order) << "column " << c.column << ", " << c.clicks << " clicks";
    }
    // A model's name column and a new base keep the chosen sort.
    s_.sort_column = -1;
    sort_by(s_, cmp::COL_THROUGHPUT);
    set_base(s_, "Two shifts");
    // The rows after the new base are still sorted upward by throughput: 0, 480 and 960, then the
    // model without figures.
    EXPECT_EQ(order(),
              (std::vector<std::string>{"Two shifts", "Empty", "Today", "+1 press", "broken"}));
}

TEST_F(ComparisonSessionTest, ABrokenModelIsListedWithItsErrorAndNoFigures) {
    // A reference into the rows, which is why it is used only before set_base reorders them.
    const auto& broken = row("broken");
    EXPECT_FALSE(broken.figures);
    EXPECT_EQ(broken.error,
              "This model cannot be computed: the model's operations are not a list.");
    const auto t = comparison_table(s_);
    // By name "broken" comes last, so the back of the table is its row.
    EXPECT_TRUE(t.error_rows.back());
    // The error takes the place of the throughput, the first figure of the row, and is announced
    // as an error instead of under the column's name.
    EXPECT_EQ(t.rows.back()[cmp::COL_THROUGHPUT].text, broken.error);
    EXPECT_EQ(t.rows.back()[cmp::COL_THROUGHPUT].spoken, "Error, " + broken.error);

    // As the base, every other model's changes are blank, and its figures still show.
    set_base(s_, "broken");
    const auto tb = comparison_table(s_);
    EXPECT_EQ(tb.rows[1][cmp::COL_MODEL].text, "+1 press");
    EXPECT_EQ(tb.rows[1][cmp::COL_THROUGHPUT].text, "960 pcs");
    // A dash marks a comparison that cannot be made, as distinct from the "0.0%" of an unchanged
    // figure.
    EXPECT_EQ(tb.rows[1][cmp::COL_THROUGHPUT_CHANGE].text, "-");
    EXPECT_FALSE(tb.rows[1][cmp::COL_THROUGHPUT_CHANGE].change);

    // Figures too large to be numbers are an error too, not a throughput of 0.
    s_.days_text = "1e307";
    // 480 pieces over 1e307 days would be 4.8e309, beyond the largest double of about 1.8e308. The
    // overflow is reported for the row instead of letting an infinity reach the table.
    recompute(s_);
    EXPECT_FALSE(row("Today").figures);
    EXPECT_EQ(row("Today").error,
              "The figures over 1e+307 days are too large to compute: give fewer days.");
}

// A workbook whose JSON is not an object is treated like one with no models. Both load
// successfully and explain themselves through the status text.
TEST_F(ComparisonSessionTest, NoModelsAndOneModel) {
    const struct {
        const char* text;
        std::vector<std::string> order;
        const char* base;
        const char* status;
    } cases[] = {
        {R"({"models": {}})", {}, "", "This workbook has no models."},
        {R"([1, 2])", {}, "", "This workbook has no models."},
        {R"({"models": {"Only": {"operations": []}}})", {"Only"}, "Only", ""},
    };
    for (const auto& c : cases) {
        // Loads into the same session, so the base chosen for the scenarios has to be dropped once
        // its model is gone.
        load(c.text);
        EXPECT_EQ(order(), c.order) << c.text;
        EXPECT_EQ(s_.base, c.base) << c.text;
        EXPECT_EQ(s_.status, c.status) << c.text;
        // The precheck objects exactly when there are no rows to write.
        EXPECT_EQ(export_precheck(s_).has_value(), c.order.empty()) << c.text;
        const auto t = comparison_table(s_);
        EXPECT_EQ(t.rows.size(), c.order.size());
        if (!t.rows.empty()) {
            EXPECT_EQ(t.rows[0][cmp::COL_THROUGHPUT_CHANGE].text, "base");
        }
    }
    // The session still holds the workbook of the last case, with its single model "Only".
    const auto json = comparison_json(s_);
    EXPECT_EQ(boost::json::serialize(json.at("base")), R"("Only")");
    load(R"({"models": {}})");
    // Without models the base is null in the JSON, although the session holds it as an empty
    // string.
    EXPECT_EQ(boost::json::serialize(comparison_json(s_)), R"({"base":null,"models":[]})");
    EXPECT_EQ(export_precheck(s_)->text,
              "There is nothing to export: This workbook has no models.");
}

// A failed load must not replace anything: the rows of the first workbook and its path both
// remain, so the path on show still belongs to the models on show.
TEST_F(ComparisonSessionTest, AFileThatCannotBeReadLeavesTheSessionAsItWas) {
    const auto m = load_db(s_, dir_.file("missing.zal"));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->title, "Compare Models");
    EXPECT_EQ(m->text.rfind("Could not open the workbook.\n\nDetails: ", 0), 0U);
    EXPECT_EQ(s_.rows.size(), 5U);
    EXPECT_EQ(s_.db_path, book_);
}

TEST_F(ComparisonSessionTest, ReloadKeepsTheBaseWhileItExists) {
    set_base(s_, "Today");
    load(R"({"models": {"Today": {"operations": []}, "A": {"operations": []}}})");
    // The figures of "Today" are now those of an empty line, but the choice of base goes by name
    // and survives.
    EXPECT_EQ(s_.base, "Today");
    load(R"({"models": {"B": {"operations": []}, "A": {"operations": []}}})");
    // "Today" no longer exists, so the base falls back to the first name in sorted order, although
    // the file writes "B" before "A".
    EXPECT_EQ(s_.base, "A");
}

// The serialised text is compared whole, so the order of the members is fixed as well as their
// values. Boost.JSON writes doubles in exponent form, hence 4.8E2 for 480.
TEST_F(ComparisonSessionTest, JsonMembersInTheTableOrder) {
    set_base(s_, "Today");
    s_.demand_text = "600";
    recompute(s_);
    const auto json = comparison_json(s_);
    const auto& models = json.at("models").as_array();
    ASSERT_EQ(models.size(), 5U);
    EXPECT_EQ(boost::json::serialize(models[0]),
              R"({"name":"Today","line_throughput_horizon":4.8E2,"line_throughput_phour":6E1,)"
              R"("hours_per_day":8E0,"operators_required":1E0,"productivity":6E1,)"
              R"("bottleneck":[10,"Press"],"demand_met":false,"gap":1.2E2,"error":null})");
    // A broken model has the same members as the others, with null for each figure, so a reader
    // need not test whether a key exists.
    EXPECT_EQ(
        boost::json::serialize(models[4]),
        R"({"name":"broken","line_throughput_horizon":null,"line_throughput_phour":null,)"
        R"("hours_per_day":null,"operators_required":null,"productivity":null,)"
        R"("bottleneck":null,"demand_met":null,"gap":null,)"
        R"("error":"This model cannot be computed: the model's operations are not a list."})");
}

// Parsing the output again checks the cells without depending on how they are quoted.
TEST_F(ComparisonSessionTest, CsvHoldsTheFiguresAndChangesWithoutSeparators) {
    set_base(s_, "Today");
    s_.demand_text = "1,200";
    recompute(s_);
    const auto records = zal::reports::parse_csv(comparison_csv(s_), false);
    // Three records of settings, one header and five models make nine. The models begin at index 4
    // with the base.
    ASSERT_EQ(records.size(), 9U);
    EXPECT_EQ(records[0], (zal::reports::CsvRecord{"Compare Models", "Base", "Today"}));
    // Typed as "1,200", the demand is written without its separator, so other programs can read it
    // as a number.
    EXPECT_EQ(records[2], (zal::reports::CsvRecord{"Demand (pcs/day)", "1200.000"}));
    EXPECT_EQ(records[3][0], "Model");
    EXPECT_EQ(records[3][1], "Throughput (pcs)");
    // The line makes 960 of 1200 and is 240 short, while Today is 720 short, so the change in the
    // gap is 240 - 720 = -480. The bottleneck is split into a number and a name, and the last
    // cell, kept for an error, is empty.
    EXPECT_EQ(records[5],
              (zal::reports::CsvRecord{"+1 press", "960.0000", "100.00", "120.0000", "100.00",
                                       "8.0000", "0.00", "2.0000", "100.00", "60.0000", "0.00",
                                       "10", "Press", "No", "240.000", "-480.000", ""}));
    // The last model is the broken one, with its message in the error column instead of in place
    // of the throughput as in the window's table.
    EXPECT_EQ(records[8].back(),
              "This model cannot be computed: the model's operations are not a list.");
}

} // namespace
