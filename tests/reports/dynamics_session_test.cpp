/*
 * Drives a line dynamics session the way a window would: load a workbook, select a model, edit
 * cells as text, then save the parameters or prepare a run. The session keeps what was typed, and
 * reading the table turns it into parameters or into one message that names the bad cell. The
 * fixture writes a fresh workbook for each test, and the save tests read that file again to see
 * what changed. The last tests need no session: they format a hand-made simulation result as
 * headline, tables, summaries and CSV.
 */
#include "reports/dynamics/dynamics_session.h"

#include "reports/csv.h"
#include "support/temp_dir.h"
#include "support/worked_example.h"

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using zal::dynamics::BufferCapacity;
using zal::dynamics::DynamicsSession;
using zal::dynamics::SimulationResult;
using zal::reports::Message;
using zal::test::read_text;
using zal::test::TempDir;
using zal::test::write_text;

// The worked example as "Line" with stored parameters (one for an operation number the model no
// longer has), a model whose two rows share number 10, and one with no operations.
std::string workbook_text() {
    boost::json::object models;
    models["Line"] = zal::test::worked_example_model();
    models["Twins"] = boost::json::parse(R"({"operations": [
        {"op_num": 10, "op_name": "Left", "cycle_time_sec": 30},
        {"op_num": 10, "op_name": "Right", "cycle_time_sec": 30},
        {"op_num": 20, "op_name": "Join", "cycle_time_sec": 20}]})");
    models["Empty"] = boost::json::parse(R"({"operations": []})");
    boost::json::object book{{"models", models}};
    // A null buffer stands for unlimited, while a value that is left out shows as a blank cell;
    // the table test relies on both.
    book["line_dynamics"] = boost::json::parse(R"({"Line": {"mttr_min": 45.0, "cv": 0.5,
        "buffer": 8, "operations": {"20": {"mttr_min": 12.5, "buffer": null},
                                    "99": {"cv": 2.0}}}})");
    return boost::json::serialize(book);
}

class DynamicsSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        write_text(book_, workbook_text());
        // An empty return means the workbook loaded; otherwise it holds a message and the fixture
        // stops here. The session functions are called without a namespace because the compiler
        // finds them through the type of their argument.
        ASSERT_FALSE(load_db(s_, book_));
        select_model(s_, "Line");
    }

    // Must stay declared before the path below, whose initializer already uses the folder.
    TempDir dir_;
    std::string book_ = dir_.file("book.zal");
    DynamicsSession s_;
};

TEST(DynamicsCells, ReadAsTypedOrSayWhatIsWrong) {
    struct Case {
        const char* text;
        std::optional<double> mttr; // nullopt: blank or a problem, see mttr_ok
        bool mttr_ok;
        std::optional<double> cv;
        bool cv_ok;
    };
    // A comma followed by three digits groups thousands, and one followed by one or two digits is
    // a decimal comma: 1,500 is 1500 and 1,5 is 1.5. The repair time must be above 0, while cv
    // accepts 0 to 10 with both ends included, so the same text can be good for one and bad for
    // the other.
    const std::vector<Case> cases = {
        {"", std::nullopt, true, std::nullopt, true},
        {"45", 45.0, true, std::nullopt, false},
        {" 1,5 ", 1.5, true, 1.5, true},
        {"1,500", 1500.0, true, std::nullopt, false},
        {"0,25", 0.25, true, 0.25, true},
        {"0", std::nullopt, false, 0.0, true},
        {"-2", std::nullopt, false, std::nullopt, false},
        {"abc", std::nullopt, false, std::nullopt, false},
        {"inf", std::nullopt, false, std::nullopt, false},
        {"10", 10.0, true, 10.0, true},
        {"10.5", 10.5, true, std::nullopt, false},
    };
    for (const auto& c : cases) {
        const auto m = zal::dynamics::read_mttr_text(c.text);
        EXPECT_EQ(m.ok(), c.mttr_ok) << c.text;
        EXPECT_EQ(m.value, c.mttr) << c.text;
        const auto v = zal::dynamics::read_cv_text(c.text);
        EXPECT_EQ(v.ok(), c.cv_ok) << c.text;
        EXPECT_EQ(v.value, c.cv) << c.text;
    }
    EXPECT_EQ(zal::dynamics::read_mttr_text("0").problem,
              "MTTR must be a number of minutes above 0");
}

TEST(DynamicsCells, BufferIsWholePiecesOrUnlimited) {
    struct Case {
        const char* text;
        std::optional<BufferCapacity> value;
        bool ok;
    };
    // Zero is a valid capacity and differs from blank, which gives no value at all. The word for
    // unlimited is read in any case and with spaces around it, but is written back in lower case.
    const std::vector<Case> cases = {
        {"", std::nullopt, true},
        {"0", BufferCapacity{false, 0}, true},
        {"5", BufferCapacity{false, 5}, true},
        {"1,000", BufferCapacity{false, 1000}, true},
        {"Unlimited", BufferCapacity{true, 0}, true},
        {" UNLIMITED ", BufferCapacity{true, 0}, true},
        {"2.5", std::nullopt, false},
        {"-1", std::nullopt, false},
        {"1e12", std::nullopt, false},
        {"lots", std::nullopt, false},
    };
    for (const auto& c : cases) {
        const auto b = zal::dynamics::read_buffer_text(c.text);
        EXPECT_EQ(b.ok(), c.ok) << c.text;
        EXPECT_EQ(b.value, c.value) << c.text;
    }
    EXPECT_EQ(zal::dynamics::buffer_text(BufferCapacity{true, 0}), "unlimited");
    EXPECT_EQ(zal::dynamics::buffer_text(BufferCapacity{false, 12}), "12");
}

TEST_F(DynamicsSessionTest, TableShowsTheStoredParametersOneRowPerOperation) {
    // The names come out in alphabetical order, although the workbook text was built with Line
    // first.
    EXPECT_EQ(s_.names, (std::vector<std::string>{"Empty", "Line", "Twins"}));
    EXPECT_EQ(s_.default_mttr, "45");
    EXPECT_EQ(s_.default_cv, "0.5");
    EXPECT_EQ(s_.default_buffer, "8");
    ASSERT_EQ(s_.rows.size(), 3u);
    EXPECT_EQ(s_.rows[0].op_num, 10);
    EXPECT_EQ(s_.rows[0].op_name, "Cut");
    EXPECT_EQ(s_.rows[0].mttr, "");
    EXPECT_EQ(s_.rows[1].mttr, "12.5");
    EXPECT_EQ(s_.rows[1].buffer_after, "unlimited");
    EXPECT_FALSE(has_pending_edits(s_));

    // Nothing is stored for this model, so the line-wide fields show the built-in defaults.
    select_model(s_, "Empty");
    EXPECT_EQ(s_.default_mttr, "30");
    EXPECT_EQ(s_.default_cv, "0");
    EXPECT_EQ(s_.default_buffer, "unlimited");
    EXPECT_TRUE(s_.rows.empty());
}

TEST_F(DynamicsSessionTest, PendingEditsFollowTheTableAgainstTheFile) {
    // Pending edits are a comparison with the stored values, not a record of keystrokes, so typing
    // a value and clearing it again leaves nothing to save.
    set_cell(s_, 0, zal::dynamics::COL_CV, "1");
    EXPECT_TRUE(has_pending_edits(s_));
    set_cell(s_, 0, zal::dynamics::COL_CV, "");
    EXPECT_FALSE(has_pending_edits(s_));
    // A cell that does not read is an edit, and the table says where it is.
    set_cell(s_, 2, zal::dynamics::COL_MTTR, "soon");
    EXPECT_TRUE(has_pending_edits(s_));
    const auto t = read_table(s_);
    EXPECT_FALSE(t.parameters);
    // The message names the row by its operation number, 30, not by its index, 2.
    EXPECT_EQ(t.problem, "Num 30, MTTR (min): MTTR must be a number of minutes above 0");
    EXPECT_EQ(cell_problem(s_, 2, zal::dynamics::COL_MTTR),
              "MTTR must be a number of minutes above 0");
    EXPECT_EQ(cell_problem(s_, 1, zal::dynamics::COL_MTTR), "");
}

TEST_F(DynamicsSessionTest, TheLastRowsBufferIsNotReadAndUnknownNumbersKeepTheirValues) {
    // No operation follows the last row, so its buffer has no meaning and even unreadable text
    // there must not block reading the table.
    set_cell(s_, 2, zal::dynamics::COL_BUFFER, "not a buffer");
    const auto t = read_table(s_);
    ASSERT_TRUE(t.parameters) << t.problem;
    // Number 99 has no row to show it, yet its values must come through reading the table, or the
    // next save would drop them from the workbook.
    EXPECT_EQ(t.parameters->operations.count("99"), 1u);
    EXPECT_EQ(t.parameters->operations.at("99").cv, 2.0);
}

TEST_F(DynamicsSessionTest, RowsOfOneNumberShareTheirValues) {
    select_model(s_, "Twins");
    // Parameters are stored by operation number, so both rows numbered 10 stand for one entry. An
    // edit in either must show in the other, or the table would hold two answers for the same key.
    set_cell(s_, 1, zal::dynamics::COL_MTTR, "20");
    EXPECT_EQ(s_.rows[0].mttr, "20");
    EXPECT_EQ(s_.rows[2].mttr, "");
    const auto t = read_table(s_);
    ASSERT_TRUE(t.parameters);
    EXPECT_EQ(t.parameters->operations.at("10").mttr_min, 20.0);
}

TEST_F(DynamicsSessionTest, SetEveryBufferAtOnce) {
    set_cell(s_, 0, zal::dynamics::COL_BUFFER, "3");
    // Sets the line-wide buffer and blanks the cells of the rows, so that no row's own value
    // overrides it. Row 1 loses its stored unlimited in this way. Text that does not read gives a
    // warning and changes nothing.
    EXPECT_FALSE(set_every_buffer(s_, "4"));
    EXPECT_EQ(s_.default_buffer, "4");
    EXPECT_EQ(s_.rows[0].buffer_after, "");
    EXPECT_EQ(s_.rows[1].buffer_after, "");
    const auto bad = set_every_buffer(s_, "-4");
    ASSERT_TRUE(bad);
    EXPECT_EQ(bad->kind, Message::Kind::warning);
    EXPECT_EQ(s_.default_buffer, "4");
}

TEST_F(DynamicsSessionTest, SaveWritesTheParametersWithTheModelAndKeepsTheRest) {
    set_cell(s_, 0, zal::dynamics::COL_MTTR, "60");
    s_.default_buffer = "unlimited";
    const auto m = save_parameters(s_);
    EXPECT_EQ(m.kind, Message::Kind::info) << m.text;
    EXPECT_EQ(m.text, "The parameters of 'Line' are saved in the workbook.");
    // A save also renews the values that edits are compared with; otherwise the table would still
    // count as changed.
    EXPECT_FALSE(has_pending_edits(s_));

    const auto file = boost::json::parse(read_text(book_)).as_object();
    const auto& entry = file.at("line_dynamics").at("Line").as_object();
    EXPECT_EQ(entry.at("buffer"), nullptr);
    EXPECT_EQ(entry.at("operations").at("10").at("mttr_min").to_number<double>(), 60.0);
    // The entry without a row and all three models must survive, as the save replaces one model's
    // parameters inside the existing workbook.
    EXPECT_EQ(entry.at("operations").at("99").at("cv").to_number<double>(), 2.0);
    EXPECT_EQ(file.at("models").as_object().size(), 3u);
    EXPECT_EQ(file.at("models").at("Line"), zal::test::worked_example_model());

    // Another window opening the file sees them.
    DynamicsSession other;
    ASSERT_FALSE(load_db(other, book_));
    select_model(other, "Line");
    EXPECT_EQ(other.rows[0].mttr, "60");
    EXPECT_EQ(other.default_buffer, "unlimited");
}

TEST_F(DynamicsSessionTest, AFailedSaveLeavesTheFileAsItWasAndSaysWhy) {
    // The repair time edited below stays unsaved through all the cases, so edits must still be
    // pending after each failure.
    const std::string before = read_text(book_);
    set_cell(s_, 0, zal::dynamics::COL_MTTR, "60");
    struct Case {
        const char* what;
        std::function<void()> arrange;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"a cell that does not read", [this] { s_.default_cv = "-1"; },
         "The parameters were not saved: Line-wide cv: cv must be a number from 0 to 10 (0: "
         "every piece takes its mean time)."},
        {"the model gone from the file",
         [this] {
             // The session still has the model in memory, so this case fails only because saving
             // looks at the file again instead of relying on what was loaded.
             auto book = boost::json::parse(read_text(book_)).as_object();
             book.at("models").as_object().erase("Line");
             write_text(book_, boost::json::serialize(book));
         },
         "The parameters were not saved: the model 'Line' is no longer in the workbook."},
        {"a file that is no workbook", [this] { write_text(book_, "[1, 2]"); },
         "The parameters were not saved: the file is not a workbook, so it is left as it is."},
        {"the file gone", [this] { std::filesystem::remove(book_); },
         "The parameters were not saved: the workbook file '" + book_ + "' is no longer there."},
    };
    for (const auto& c : cases) {
        // Each case starts from the original file and a readable cv, since the one before may have
        // altered, replaced or removed them.
        write_text(book_, before);
        s_.default_cv = "0.5";
        c.arrange();
        const bool there = std::filesystem::exists(book_);
        // Taken after the case has done its damage: a failed save must leave the file as it found
        // it, which here need not be the original workbook. A removed file must not be created
        // again either.
        const std::string arranged = there ? read_text(book_) : std::string();
        const auto m = save_parameters(s_);
        EXPECT_EQ(m.kind, Message::Kind::error) << c.what;
        EXPECT_EQ(m.title, "Save parameters") << c.what;
        EXPECT_EQ(m.text, c.text) << c.what;
        EXPECT_EQ(std::filesystem::exists(book_), there) << c.what;
        if (there) {
            EXPECT_EQ(read_text(book_), arranged) << c.what;
        }
        EXPECT_TRUE(has_pending_edits(s_)) << c.what;
    }

    // The last case removed the file, so it is written again before its write permission is taken
    // away.
    write_text(book_, before);
    s_.default_cv = "0.5";
    std::filesystem::permissions(book_, std::filesystem::perms::owner_read |
                                            std::filesystem::perms::group_read);
    const auto m = save_parameters(s_);
    std::filesystem::permissions(book_, std::filesystem::perms::owner_read |
                                            std::filesystem::perms::owner_write);
    EXPECT_EQ(m.kind, Message::Kind::error);
    // A search limited to position 0 finds the text only at the very start, so this tests how the
    // message begins.
    EXPECT_EQ(m.text.rfind("Could not save the parameters.\n\nDetails: ", 0), 0u) << m.text;
    EXPECT_NE(m.text.find("read-only"), std::string::npos) << m.text;
    EXPECT_EQ(read_text(book_), before);
}

TEST(DynamicsRunFields, EachFieldSaysWhatItNeeds) {
    using zal::dynamics::RunFields;
    const auto ok = read_run_fields(RunFields{});
    ASSERT_TRUE(ok.options);
    EXPECT_EQ(ok.options->days, 20.0);
    EXPECT_EQ(ok.options->warmup_days, 1.0);
    EXPECT_EQ(ok.options->replications, 10);
    EXPECT_EQ(ok.options->seed, 1u);
    // No slot count means that no buffer plan was asked for; with the plan switched on, the
    // untouched field gives 10.
    EXPECT_FALSE(ok.options->buffer_plan_slots);

    RunFields plan;
    plan.buffer_plan = true;
    EXPECT_EQ(read_run_fields(plan).options->buffer_plan_slots, 10);

    struct Case {
        RunFields fields;
        std::string problem;
    };
    // Changes the default fields in one place, so the problem reported can only come from that
    // change.
    auto with = [](auto change) {
        RunFields f;
        change(f);
        return f;
    };
    const std::vector<Case> cases = {
        {with([](RunFields& f) { f.days = "0"; }), "Days must be a number above 0"},
        {with([](RunFields& f) { f.warmup_days = "-1"; }),
         "Warm-up days must be a number, 0 or more"},
        {with([](RunFields& f) { f.replications = "2.5"; }),
         "Replications must be a whole number from 1 to 10,000"},
        {with([](RunFields& f) { f.seed = "-3"; }), "The seed must be a whole number, 0 or more"},
        {with([](RunFields& f) {
             f.buffer_plan = true;
             f.plan_slots = "0";
         }),
         "The buffer plan's slots must be a whole number from 1 to 1,000"},
    };
    for (const auto& c : cases) {
        const auto r = read_run_fields(c.fields);
        EXPECT_FALSE(r.options) << c.problem;
        EXPECT_EQ(r.problem, c.problem);
    }
}

TEST_F(DynamicsSessionTest, ARunNeedsAModelWithOperationsAndReadableInput) {
    const auto ready = prepare_run(s_);
    // Preparing a run gives either a request or a message. The request carries its own operations
    // and parameters, read from the table as it stands.
    ASSERT_TRUE(ready.request);
    EXPECT_EQ(ready.request->model, "Line");
    EXPECT_EQ(ready.request->operations.size(), 3u);
    EXPECT_EQ(ready.request->parameters.mttr_min, 45.0);

    s_.run.days = "none";
    EXPECT_EQ(prepare_run(s_).message->text,
              "The run cannot start: Days must be a number above 0.");
    select_model(s_, "Empty");
    EXPECT_EQ(prepare_run(s_).message->text, "The model 'Empty' has no operations to simulate.");
}

// A result as the simulation could give it, with figures that show each format.
SimulationResult sample_result(bool with_plan) {
    SimulationResult r;
    r.static_throughput_per_day = 1287.4;
    r.scheduled_hours = 16.0;
    r.throughput_per_day = {1180.26, 12.5};
    r.throughput_per_hour = 73.77;
    r.loss_pct = 8.32;
    r.wip = 42.25;
    r.lead_time_min = 512.34;
    // An index into the operations below, not an operation number: 1 is Weld, number 20.
    r.bottleneck = 1;
    // The four shares of an operation add up to 1. The first and the last together are the time
    // working or down: 0.6123 + 0.1877 = 0.80 for Cut and 0.81 + 0.15 = 0.96 for Weld, which makes
    // Weld the bottleneck.
    r.operations = {{10, "Cut", 0.6123, 0.2, 0.0, 0.1877, 1190.0, 2, 7.5},
                    {20, "Weld", 0.81, 0.0, 0.04, 0.15, 1180.26, 1, 8.0}};
    r.buffers = {{10, 0, BufferCapacity{false, 5}, 2.345, 0.125, 0.3}};
    if (with_plan) {
        // The steps continue from the buffer's 5 pieces, to 6 and then 7, each with the throughput
        // reached after it.
        r.buffer_plan =
            std::vector<zal::dynamics::BufferPlanStep>{{10, 0, 6, 1195.5}, {10, 0, 7, 1201.0}};
    }
    r.events = 1234567;
    return r;
}

TEST(DynamicsTexts, HeadlineNamesEveryFigureAndTheBottleneckCriterion) {
    // The interval is the mean plus and minus the half-width: 1180.26 - 12.5 = 1167.76 and 1180.26
    // + 12.5 = 1192.76, shown as 1,168 and 1,193. Rounding is for display only and comes last.
    const auto h = zal::dynamics::headline(sample_result(false));
    std::vector<std::string> lines;
    lines.reserve(h.size());
    for (const auto& f : h) {
        lines.push_back(f.caption + ": " + f.value);
    }
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "Simulated throughput: 1,180 pcs/day (95 % CI 1,168 – 1,193)",
                         "Static throughput: 1,287 pcs/day",
                         "Loss against static: 8.3 %",
                         "Per scheduled hour: 73.8 pcs/h",
                         "Work in process: 42.2 pcs",
                         "Lead time: 512.3 min",
                         "Dynamic bottleneck: 20 Weld, 96.0 % working or down",
                     }));
    EXPECT_EQ(zal::dynamics::bottleneck_note(),
              "The dynamic bottleneck is the operation with the largest share of working time "
              "working or down (ties: the first in line order).");

    auto single = sample_result(false);
    // One replication has no spread to build an interval from, so the text has to say so. The
    // positions checked below follow the order of the full headline above.
    single.throughput_per_day.half_width.reset();
    single.loss_pct.reset();
    single.bottleneck.reset();
    const auto s = zal::dynamics::headline(single);
    EXPECT_EQ(s[0].value, "1,180 pcs/day (one replication: no interval)");
    EXPECT_EQ(s[2].value, "-");
    EXPECT_EQ(s[6].value, "None");
}

TEST(DynamicsTexts, TablesWriteSharesAndPieces) {
    const auto r = sample_result(true);
    const auto states = zal::dynamics::states_table(r);
    EXPECT_EQ(states.rows[0], (std::vector<std::string>{"10", "Cut", "61.2 %", "20.0 %", "0.0 %",
                                                        "18.8 %", "1,190 pcs"}));
    const auto buffers = zal::dynamics::buffers_table(r);
    EXPECT_EQ(buffers.rows[0],
              (std::vector<std::string>{"10", "5 pcs", "2.3 pcs", "12.5 %", "30.0 %"}));
    const auto plan = zal::dynamics::plan_table(r);
    ASSERT_EQ(plan.rows.size(), 2u);
    // The gain is measured against the step before, and for the first step against the simulated
    // throughput: 1195.5 - 1180.26 = 15.24, then 1201.0 - 1195.5 = 5.5.
    EXPECT_EQ(plan.rows[0],
              (std::vector<std::string>{"1", "10", "6 pcs", "1,196 pcs/day", "+15.2 pcs"}));
    EXPECT_EQ(plan.rows[1][4], "+5.5 pcs");

    zal::dynamics::RunOptions o;
    o.buffer_plan_slots = 10;
    EXPECT_EQ(zal::dynamics::plan_summary(r, o),
              "2 slots of 10 placed: the throughput rises from 1,180 pcs/day to 1,201 pcs/day. "
              "The plan stopped there: no further slot gains more than the confidence interval's "
              "half-width.");
    // The summary follows the result, not the options: ten slots are asked for here, but the
    // result holds no plan.
    EXPECT_EQ(zal::dynamics::plan_summary(sample_result(false), o), "No buffer plan in this run.");
    auto none = sample_result(false);
    // A plan that is present but empty means the search ran and found no worthwhile slot, which
    // needs another text than a run without a plan.
    none.buffer_plan.emplace();
    EXPECT_EQ(zal::dynamics::plan_summary(none, o),
              "No extra buffer slot raises the throughput by more than the confidence interval's "
              "half-width (12.5 pcs/day); more replications narrow it.");
    EXPECT_EQ(zal::dynamics::run_summary(r, o),
              "20 measured days after 1 warm-up day, 10 replications, seed 1; 1,234,567 events.");
}

TEST(DynamicsTexts, CsvHoldsTheFiguresWithoutGrouping) {
    zal::dynamics::RunOptions o;
    o.buffer_plan_slots = 10;
    // Blank lines are kept as records without fields, which is why the search below tests for an
    // empty record before it looks at the first field.
    const auto records = zal::reports::parse_csv(
        zal::dynamics::dynamics_csv("Line, main", sample_result(true), o), true);
    // Gives the first record whose first field matches, so the order of the sections matters: 20
    // finds the Weld row of the states, and 2 finds the second step of the plan.
    auto find = [&records](const std::string& first) {
        for (const auto& r : records) {
            if (!r.empty() && r[0] == first) {
                return r;
            }
        }
        return zal::reports::CsvRecord{};
    };
    EXPECT_EQ(records[0], (zal::reports::CsvRecord{"Line Dynamics", "Line, main"}));
    EXPECT_EQ(find("Simulated throughput (pcs/day)")[1], "1180.260");
    // Figures carry a fixed number of decimals and no thousands separators, so that another
    // program can read them as numbers: 1180.26 - 12.5 is written as 1167.760.
    EXPECT_EQ(find("95 % CI low (pcs/day)")[1], "1167.760");
    EXPECT_EQ(find("Loss against static (%)")[1], "8.32");
    EXPECT_EQ(find("Dynamic bottleneck"),
              (zal::reports::CsvRecord{"Dynamic bottleneck", "20", "Weld",
                                       "largest share of working time working or down"}));
    EXPECT_EQ(find("20"), (zal::reports::CsvRecord{"20", "Weld", "81.00", "0.00", "4.00", "15.00",
                                                   "1180.260"}));
    EXPECT_EQ(find("2"), (zal::reports::CsvRecord{"2", "10", "7", "1201.000"}));
}

} // namespace
