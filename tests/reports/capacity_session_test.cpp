/*
 * Checks the capacity analysis from workbook to exported CSV. A session loads a workbook, holds
 * the chosen model and the typed days and demand, and recompute turns them into an analysis; the
 * headline, tables, summaries and CSV are then read from it. Changing a field has no effect on the
 * figures until recompute runs, so the fixture's helper does both. Some tests build an analysis by
 * hand to reach values that the worked example does not give.
 */
#include "reports/capacity/capacity_session.h"

#include "engine/atomic_file.h"
#include "reports/csv.h"
#include "support/temp_dir.h"
#include "support/worked_example.h"

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using zal::capacity::CapacitySession;
using zal::reports::CsvRecord;
using zal::test::TempDir;
using zal::test::write_text;

// The worked example as "Line", a copy whose Pack scraps everything, a model the computation
// cannot read, and names that sort by code point.
std::string workbook_text() {
    // Four models for four situations: a normal line, one that no equipment can help, one that
    // fails to compute, and one that computes but has no operations.
    boost::json::object models;
    models["Line"] = zal::test::worked_example_model();
    auto scrapped = zal::test::worked_example_model();
    // Index 2 is Pack, the last operation. The value is a fraction, so 1 means that all of its
    // pieces are lost.
    scrapped.at("operations").at(2).as_object()["scrap_pct"] = 1;
    models["Scrapped"] = scrapped;
    models["broken"] = boost::json::parse(R"({"operations": "x"})");
    models["Alpha"] = boost::json::parse(R"({"operations": []})");
    return boost::json::serialize(boost::json::object{{"models", models}});
}

class CapacitySessionTest : public ::testing::Test {
protected:
    // load_db returns a message only on failure, hence ASSERT_FALSE. It selects the first name,
    // Alpha, so the worked example has to be selected and recomputed here.
    void SetUp() override {
        write_text(book_, workbook_text());
        ASSERT_FALSE(load_db(s_, book_));
        s_.selection = "Line";
        recompute(s_);
    }

    // Sets model and demand together, so a test does not inherit either from an earlier call. The
    // days stay as they were: set days_text before calling this.
    void with(const char* model, const char* demand) {
        s_.selection = model;
        s_.demand_text = demand;
        recompute(s_);
    }

    // The order matters: members are initialised as declared, and book_ calls dir_.file().
    TempDir dir_;
    std::string book_ = dir_.file("book.zal");
    CapacitySession s_;
};

// The fields read numbers as the window writes them (thousands separated by commas), and a
// lone comma as the decimal point; beside each the window says what it understood.
TEST(CapacityFields, DaysAndDemandTexts) {
    // Commas count as thousands when three digits follow each one: "1,500" is 1500, but "1,50" is
    // 1.5. "1,500,5" fits neither reading and is refused. Zero and negative numbers are readable,
    // so they fall back to 1 day or no demand without being marked as a problem.
    const struct {
        const char* text;
        double days;
        std::optional<double> demand;
        bool unreadable;
        const char* days_note;
        const char* demand_note;
    } cases[] = {
        {"", 1.0, std::nullopt, false, "Read as 1 day", ""},
        {"  ", 1.0, std::nullopt, false, "Read as 1 day", ""},
        {"5", 5.0, 5.0, false, "Read as 5 days", "Read as 5 pcs/day"},
        {"2,5", 2.5, 2.5, false, "Read as 2.5 days", "Read as 2.5 pcs/day"},
        {"1,500", 1500.0, 1500.0, false, "Read as 1,500 days", "Read as 1,500 pcs/day"},
        {"1,500.5", 1500.5, 1500.5, false, "Read as 1,500.5 days", "Read as 1,500.5 pcs/day"},
        {"12,345,678", 12345678.0, 12345678.0, false, "Read as 12,345,678 days",
         "Read as 12,345,678 pcs/day"},
        {"1,50", 1.5, 1.5, false, "Read as 1.5 days", "Read as 1.5 pcs/day"},
        {"0", 1.0, std::nullopt, false, "Read as 1 day", "Read as no demand"},
        {"-3", 1.0, std::nullopt, false, "Read as 1 day", "Read as no demand"},
        {"-1,500", 1.0, std::nullopt, false, "Read as 1 day", "Read as no demand"},
        {"lots", 1.0, std::nullopt, true, "Not a number: 1 day is used",
         "Not a number: no demand is used"},
        {"1.500,5", 1.0, std::nullopt, true, "Not a number: 1 day is used",
         "Not a number: no demand is used"},
        {"1,500,5", 1.0, std::nullopt, true, "Not a number: 1 day is used",
         "Not a number: no demand is used"},
        {" 1500 ", 1500.0, 1500.0, false, "Read as 1,500 days", "Read as 1,500 pcs/day"},
    };
    for (const auto& c : cases) {
        // Exact comparison of doubles works here because 2.5, 1.5, 1500.5 and the whole numbers
        // have exact binary forms.
        EXPECT_EQ(zal::capacity::read_days_text(c.text), c.days) << c.text;
        EXPECT_EQ(zal::capacity::read_demand_text(c.text), c.demand) << c.text;
        EXPECT_EQ(zal::capacity::field_text_unreadable(c.text), c.unreadable) << c.text;
        const auto days = zal::capacity::days_note(c.text);
        EXPECT_EQ(days.text, c.days_note) << c.text;
        EXPECT_EQ(days.problem, c.unreadable) << c.text;
        const auto demand = zal::capacity::demand_note(c.text);
        EXPECT_EQ(demand.text, c.demand_note) << c.text;
        EXPECT_EQ(demand.problem, c.unreadable) << c.text;
    }
}

TEST_F(CapacitySessionTest, LoadSortsNamesAndKeepsTheSelection) {
    // Sorted by code point, capital letters come before small ones, so "broken" follows
    // "Scrapped".
    EXPECT_EQ(s_.names, (std::vector<std::string>{"Alpha", "Line", "Scrapped", "broken"}));
    ASSERT_FALSE(load_db(s_, book_)); // reading again keeps the model shown
    EXPECT_EQ(s_.selection, "Line");
    CapacitySession fresh;
    ASSERT_FALSE(load_db(fresh, book_));
    EXPECT_EQ(fresh.selection, "Alpha");
    // load_db computes the analysis itself; nothing called recompute on this session.
    EXPECT_TRUE(fresh.analysis);
}

// Reading the file again drops the levers kept for the same model and days.
TEST_F(CapacitySessionTest, ReadingAgainSeesTheFileAsItIsNow) {
    // Computes once with a demand first, so that there are kept results which a second reading
    // could wrongly reuse.
    with("Line", "1500");
    auto wb = boost::json::parse(workbook_text());
    wb.at("models").at("Line").at("operations").at(1).as_object()["cycle_time_sec"] = 10;
    write_text(book_, boost::json::serialize(wb));
    ASSERT_FALSE(load_db(s_, book_));
    EXPECT_EQ(s_.selection, "Line");
    // Model, days and demand are the same as before, so a stale result would still read 1,287.
    EXPECT_EQ(headline(s_)[0].value, "1,572 pcs in 1 day"); // Weld twice as fast: Cut holds
}

TEST_F(CapacitySessionTest, UnreadableFileIsToldAndChangesNothing) {
    // The reading fails before the session is touched: path and names are still those of the
    // workbook loaded in SetUp.
    const auto m = load_db(s_, dir_.file("missing.zal"));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->kind, zal::reports::Message::Kind::error);
    EXPECT_EQ(m->title, "Capacity Analysis");
    // rfind with position 0 matches only at the start, so this tests a prefix. The details after
    // it are left open.
    EXPECT_EQ(m->text.rfind("Could not open the workbook.\n\nDetails: ", 0), 0u) << m->text;
    EXPECT_EQ(s_.db_path, book_);
    EXPECT_EQ(s_.names.size(), 4u);

    write_text(book_, R"({"not": "a workbook"})");
    // Valid JSON without models is not an error. The load succeeds and replaces the session's
    // content with nothing, unlike the missing file above.
    EXPECT_FALSE(load_db(s_, book_));
    EXPECT_TRUE(s_.names.empty());
    EXPECT_FALSE(s_.analysis);
    EXPECT_EQ(s_.status, "This workbook has no models.");
    EXPECT_TRUE(zal::capacity::export_precheck(s_));
}

// One bad model does not stop the workbook from loading; it shows only when that model is
// selected. The status then holds the reason, and the export check repeats it.
TEST_F(CapacitySessionTest, AModelTheComputationCannotReadLeavesNoFigures) {
    with("broken", "");
    EXPECT_FALSE(s_.analysis);
    EXPECT_EQ(s_.status, "This model cannot be analysed: the model's operations are not a list");
    const auto m = zal::capacity::export_precheck(s_);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->text, "There is nothing to export: " + s_.status);
}

TEST_F(CapacitySessionTest, HeadlineTexts) {
    using H = std::vector<std::pair<std::string, std::string>>;
    auto texts = [this] {
        H out;
        for (const auto& h : headline(s_)) {
            out.emplace_back(h.caption, h.value);
        }
        return out;
    };
    // Without a demand there is nothing to compare with, so gap and takt time read "-". The outer
    // parentheses keep the preprocessor from splitting the brace list at its commas.
    EXPECT_EQ(texts(), (H{{"Line throughput", "1,287 pcs in 1 day"},
                          {"Demand", "None"},
                          {"Gap", "-"},
                          {"Takt time", "-"}}));
    with("Line", "1500");
    // 1,500 - 1,286.6 = 213.4, shown as 213 pcs short. A takt time of 19.20 s over 1,500 pieces
    // makes 28,800 s of working time.
    EXPECT_EQ(texts(), (H{{"Line throughput", "1,287 pcs in 1 day"},
                          {"Demand", "1,500 pcs/day"},
                          {"Gap", "213 pcs short"},
                          {"Takt time", "19.20 s/pc"}}));
    // Set before with(), which recomputes. Five days make 5 × 1,286.604 = 6,433 pieces, while the
    // demand stays a figure per day, so 1,000 is met.
    s_.days_text = "5";
    with("Line", "1000");
    EXPECT_EQ(texts()[0].second, "6,433 pcs in 5 days");
    EXPECT_EQ(texts()[2].second, "None, demand met");
}

TEST_F(CapacitySessionTest, TablesInTheirOrder) {
    // The table functions need their namespace written out: their argument's type lives in zal,
    // not in zal::capacity. load_db and recompute are found through the session's type.
    const auto ops = zal::capacity::operations_table(*s_.analysis);
    EXPECT_EQ(ops.header,
              (std::vector<std::string>{"Rank", "Op", "Operation", "Output at full load", "Load",
                                        "Headroom", "Load ≥ uptime"}));
    // One note per column, in the order of the header, so index 4 belongs to "Load".
    ASSERT_EQ(ops.header_notes.size(), 7u);
    EXPECT_EQ(ops.header_notes[4], "Load: (received + rework) ÷ net capacity");
    ASSERT_EQ(ops.rows.size(), 3u);
    // Weld makes at full load just what Pack needs to pass on today's throughput.
    EXPECT_EQ(ops.rows[0], (std::vector<std::string>{"1", "20", "Weld", "1,300 pcs", "115.0 %",
                                                     "0.0 %", "Yes"}));
    // Rows run from the tightest operation to the loosest. Cut's headroom is 1,588 / 1,300 =
    // 1.222, so the line could grow by 22.2 % before Cut held it.
    EXPECT_EQ(ops.rows[1], (std::vector<std::string>{"2", "10", "Cut", "1,588 pcs", "100.0 %",
                                                     "+22.2 %", "Yes"}));
    EXPECT_EQ(ops.rows[2], (std::vector<std::string>{"3", "30", "Pack", "6,772 pcs", "15.2 %",
                                                     "+426.3 %", "No"}));
    const auto best = zal::capacity::improvements_table(*s_.analysis);
    ASSERT_EQ(best.header.size(), 9u);
    EXPECT_EQ(best.header[7], "Operators added");
    EXPECT_EQ(best.header[8], "Per operator");
    ASSERT_EQ(best.rows.size(), 5u);
    // Weld's second machine is staffed with two operators: 1,571.7 pcs over 8.
    EXPECT_EQ(best.rows[0],
              (std::vector<std::string>{"1", "20", "Weld", "+1 equipment", "1,572 pcs",
                                        "+285.1 pcs", "+22.2 %", "+2", "196.5 pcs"}));
    // Halving scrap adds no operators, so 1,293.1 pcs are shared by today's six: 215.5 each.
    EXPECT_EQ(best.rows[4],
              (std::vector<std::string>{"5", "30", "Pack", "scrap halved", "1,293 pcs", "+6.5 pcs",
                                        "+0.5 %", "0", "215.5 pcs"}));
    // One more Weld machine brings the line to 1,572, still below 1,600, because Cut then holds
    // it. The plan therefore needs one for Cut as well.
    with("Line", "1600");
    EXPECT_EQ(zal::capacity::equipment_plan_table(*s_.analysis).rows,
              (std::vector<std::vector<std::string>>{{"10", "Cut", "+1"}, {"20", "Weld", "+1"}}));
}

TEST_F(CapacitySessionTest, PlanSummaries) {
    const struct {
        const char* model;
        const char* demand;
        const char* summary;
    } cases[] = {
        {"Line", "", "Enter a demand to see the equipment that meets it."},
        {"Line", "1000", "The line meets the demand today: no equipment is needed."},
        {"Line", "1500", "With 1 more equipment the line makes 1,572 pcs: demand met."},
        {"Scrapped", "1500",
         "Equipment alone cannot meet the demand: operation 30 Pack holds the line."},
        {"Alpha", "10", "Equipment alone cannot meet the demand: the line has no operations."},
    };
    // Alpha has no operations but still gets an analysis, so dereferencing it works for each of
    // these models. "broken" would have none.
    for (const auto& c : cases) {
        with(c.model, c.demand);
        EXPECT_EQ(zal::capacity::equipment_plan_summary(*s_.analysis), c.summary)
            << c.model << " " << c.demand;
    }
}

// Where equipment falls short, the additions that raise the line are counted in the summary.
TEST(CapacityTexts, ShortPlanSummaryAgreesWithItsCount) {
    // Built by hand, because the worked example gives no plan that adds equipment and still falls
    // short.
    zal::CapacityAnalysis a;
    // The plan is optional and has to exist before the reference below is bound to it.
    a.equipment_plan.emplace();
    auto& p = *a.equipment_plan;
    p.throughput = 3241.4;
    p.equipment_cannot_meet = true;
    p.holding_operation = zal::Bottleneck{40, "Mill"};
    p.additions = {{20, "Turn", 1}};
    EXPECT_EQ(zal::capacity::equipment_plan_summary(a),
              "Equipment alone cannot meet the demand (1 more equipment brings the line to 3,241 "
              "pcs): operation 40 Mill holds the line.");
    // The count is the sum over the operations, 1 + 1,200 = 1,201, not the number of entries. The
    // verb changes with it, from "brings" to "bring".
    p.additions.push_back({30, "Deburr", 1200});
    EXPECT_EQ(zal::capacity::equipment_plan_summary(a),
              "Equipment alone cannot meet the demand (1,201 more equipment bring the line to "
              "3,241 pcs): operation 40 Mill holds the line.");
}

// A lever whose effect rounds to nothing on screen is not listed, and no figure reads "-0.0".
TEST(CapacityTexts, NoFigureReadsMinusZero) {
    zal::CapacityAnalysis a;
    a.line_throughput = 1000.0;
    a.operations.push_back({});
    a.operations[0].op_num = 10;
    // Tiny negative values are what rounding in floating point leaves behind. Printed with one
    // decimal, this one would read "-0.0".
    a.operations[0].headroom = -1e-12;
    // The 0 is a position in operations, not an operation number; the lever below refers to its
    // operation in the same way.
    a.constraint_order = {0};
    // A gain of -0.04 rounds to zero at one decimal and must lose its sign too.
    a.lowering_levers.push_back({0, zal::Lever::equipment, 999.96, -0.04, 0.0, std::nullopt});
    EXPECT_EQ(zal::capacity::operations_table(a).rows[0][5], "0.0 %");
    const auto row = zal::capacity::lowering_table(a).rows[0];
    EXPECT_EQ(row[5], "0.0 pcs");
    EXPECT_EQ(row[6], "0.0 %");
    EXPECT_EQ(row[8], "-");
}

TEST_F(CapacitySessionTest, CsvHoldsTheThreeTables) {
    with("Line", "1500");
    const auto records = zal::reports::parse_csv(zal::capacity::capacity_csv(s_), true);
    // Finds the first record that starts with the given text. The return type is spelled out to
    // hand back a reference into records and not a copy.
    auto at = [&records](const std::string& first) -> const CsvRecord& {
        for (const auto& r : records) {
            if (!r.empty() && r[0] == first) {
                return r;
            }
        }
        // Static, so the reference returned for a missing record stays valid after the call.
        static const CsvRecord NONE;
        return NONE;
    };
    EXPECT_EQ(records.front(), (CsvRecord{"Capacity Analysis", "Line"}));
    // The file keeps three decimals where the screen shows 1,287, and the unit stands in the
    // caption, so the value remains a plain number.
    EXPECT_EQ(at("Line throughput (pcs)"), (CsvRecord{"Line throughput (pcs)", "1286.604"}));
    EXPECT_EQ(at("Takt time (s/pc)"), (CsvRecord{"Takt time (s/pc)", "19.200"}));
    EXPECT_EQ(at("Rank"), (CsvRecord{"Rank", "Op", "Operation", "Output at full load (pcs)",
                                     "Load (%)", "Headroom (%)", "Load ≥ uptime"}));
    // The levers table also has a row that starts with "1". This finds Weld's row because the
    // operations table comes first in the file.
    EXPECT_EQ(at("1"), (CsvRecord{"1", "20", "Weld", "1299.600", "115.00", "0.00", "1"}));
    EXPECT_EQ(at("#"),
              (CsvRecord{"#", "Op", "Operation", "Lever", "Line throughput (pcs)", "Gain (pcs)",
                         "Gain (%)", "Operators added", "Throughput per operator (pcs)"}));
    EXPECT_EQ(at("Equipment plan"),
              (CsvRecord{"Equipment plan",
                         "With 1 more equipment the line makes 1,572 pcs: demand met."}));
    EXPECT_EQ(at("Demand met"), (CsvRecord{"Demand met", "Yes"}));
    EXPECT_EQ(at("Levers that lower the throughput"), CsvRecord{}); // none on this line
    std::size_t lever_rows = 0;
    for (const auto& r : records) {
        if (r.size() == 9 && r[2] == "Weld" && r[3] == "+1 equipment") {
            EXPECT_EQ(r[7], "2.00");
            EXPECT_EQ(r[8], "196.465");
        }
        // Adds 0 or 1 for each record. The checks above run only if a matching row turns up, so
        // the count after the loop is needed to notice missing rows.
        lever_rows += r.size() == 9 && (r[3] == "+1 equipment" || r[3] == "scrap halved");
    }
    EXPECT_EQ(lever_rows, 2u); // Weld's extra machine and Pack's scrap

    // Below a file, where no folder can be made.
    EXPECT_THROW(zal::capacity::write_capacity_csv(dir_.file("book.zal/x.csv"), s_),
                 zal::FileError);
    // The file must hold exactly the text that capacity_csv returns, so the checks on that text
    // above apply to the file too.
    zal::capacity::write_capacity_csv(dir_.file("x.csv"), s_);
    EXPECT_EQ(zal::test::read_text(dir_.file("x.csv")), zal::capacity::capacity_csv(s_));
}

} // namespace
