/*
 * Runs the command-line program's analyse command as a separate process and checks the JSON, error
 * text and exit status that come back. The tests share one workbook text, which the fixture writes
 * afresh each time, and pick a line from it by name. Most successful runs go through a helper that
 * returns the parsed output, while runs that must fail look at the raw result. The expected
 * figures follow from the numbers in the workbook, so the two have to change together.
 */
#include "cli/cli_fixture.h"

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using zal::test::read_text;

// The worked example, a copy whose Pack scraps every piece, a line without operations, and one
// where more pieces into Trim lower what it passes on.
const char* const WORKBOOK_JSON = R"({"models": {
  "Line B": {"operations": [
    {"op_num": 10, "op_name": "Cut", "equipment_available": 2, "cycle_time_sec": 30,
     "setups_per_day": 1, "minutes_per_setup": 30, "uptime_pct": 0.9, "scrap_pct": 0.02},
    {"op_num": 20, "op_name": "Weld", "operators_per_equipment": 2, "cycle_time_sec": "20",
     "uptime_pct": "95%", "rework_pct": 0.05},
    {"op_num": 30, "op_name": "Pack", "pieces_per_cycle": 2, "cycle_time_sec": 8,
     "availability_hours_per_day": "10", "shifts_per_day": 2, "setups_per_day": 2,
     "minutes_per_setup": 15, "uptime_pct": 80, "scrap_pct": 0.01}]},
  "Scrapped": {"operations": [
    {"op_num": 10, "op_name": "Cut", "equipment_available": 2, "cycle_time_sec": 30},
    {"op_num": 20, "op_name": "Inspect", "cycle_time_sec": 20, "scrap_pct": "100%"}]},
  "Empty": {"operations": []},
  "Overfed": {"operations": [
    {"op_num": 1, "op_name": "Press", "cycle_time_sec": 20, "uptime_pct": 0.9},
    {"op_num": 2, "op_name": "Trim", "cycle_time_sec": 20, "uptime_pct": 0.9, "rework_pct": 0.1}]}
}})";

class AnalyseCli : public zal::test::CliTest {
protected:
    AnalyseCli() : CliTest(WORKBOOK_JSON) {}

    // Puts the test's options after the command and the workbook path. A failed exit status is
    // only recorded here, since an ASSERT needs a function returning void. If the output is not
    // JSON, parse throws, and that fails the test as well.
    boost::json::value analyse(const std::vector<std::string>& extra) {
        std::vector<std::string> args{"analyse", book_};
        args.insert(args.end(), extra.begin(), extra.end());
        const auto r = cli(args);
        EXPECT_EQ(r.status, 0) << r.err;
        return boost::json::parse(r.out);
    }
};

// The tolerance is relative above 1 and absolute below it: 1286.604 may be off by about 1.3e-6,
// and 0.0 by 1e-9. Integers and doubles are both accepted. The ASSERT leaves only this helper, so
// the calling test carries on.
void expect_number(const boost::json::value& v, double expected, const std::string& what) {
    ASSERT_TRUE(v.is_number()) << what;
    EXPECT_NEAR(v.to_number<double>(), expected, 1e-9 * std::max(1.0, std::abs(expected))) << what;
}

TEST_F(AnalyseCli, WorkedExampleWithDemand) {
    // Thousands separated as the window writes them.
    const auto r = cli({"analyse", book_, "--model", "Line B", "--demand", "1,500"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Searching backwards from position 0 can match only at the very start, so this fixes the
    // first key and its indent. Weld makes 28800 s x 0.95 / 20 s = 1368, less 5 % is 1299.6, and
    // Pack's 1 % scrap leaves 1286.604.
    EXPECT_EQ(r.out.rfind("{\n  \"line_throughput\": 1286.60", 0), 0u) << r.out;
    const auto v = boost::json::parse(r.out);
    // An eight-hour day over the demand, 28800 / 1500. The gap below is 1500 - 1286.604.
    expect_number(v.at("takt_time_sec"), 19.2, "takt");
    EXPECT_EQ(v.at("demand_met"), false);
    expect_number(v.at("gap"), 213.396, "gap");

    const auto& ops = v.at("operations").as_array();
    ASSERT_EQ(ops.size(), 3u);
    EXPECT_EQ(ops[1].at("op_num"), 20);
    EXPECT_EQ(ops[1].at("op_name"), "Weld");
    expect_number(ops[1].at("full_load_output"), 1299.6, "Weld full load");
    // Above 1 because Cut sends more than Weld can take: 1587.6 / 1440 cycles is 1.1025, and 0.05
    // x 0.95 = 0.0475 for rework brings it to 1.15.
    expect_number(ops[1].at("utilization"), 1.15, "Weld utilization");
    expect_number(ops[1].at("headroom"), 0.0, "Weld headroom"); // just what Pack needs
    // Cut gives 2 x 27000 s x 0.9 / 30 s = 1620 after its setup, less 2 % is 1587.6, about 22 %
    // over the 1299.6 of Weld.
    expect_number(ops[0].at("headroom"), 1587.6 / 1299.6 - 1, "Cut headroom");
    EXPECT_EQ(ops[1].at("bn_flag"), 1);
    std::vector<std::int64_t> ranks;
    for (const auto& o : ops) {
        // as_int64 throws on a double, so the ranks must be printed as integers. Rank 1 belongs to
        // Weld, the operation flagged as the bottleneck.
        ranks.push_back(o.at("constraint_rank").as_int64());
    }
    EXPECT_EQ(ranks, (std::vector<std::int64_t>{2, 1, 3}));

    const auto& imps = v.at("improvements").as_array();
    ASSERT_EQ(imps.size(), 5u);
    EXPECT_EQ(imps[0].at("op_name"), "Weld");
    EXPECT_EQ(imps[0].at("lever"), "+1 equipment");
    // With a second Weld, Cut becomes the limit: 1587.6 x 0.99 = 1571.724, which is 285.12 more
    // than before.
    expect_number(imps[0].at("throughput"), 1571.724, "best throughput");
    expect_number(imps[0].at("gain"), 285.12, "best gain");
    expect_number(imps[0].at("operators_added"), 2.0, "Weld is staffed with two");
    // The eight are two at Cut, four at the two Welds and two at Pack, whose single machine runs
    // two shifts.
    expect_number(imps[0].at("throughput_per_operator"), 1571.724 / 8, "best per operator");
    expect_number(imps[1].at("operators_added"), 0.0, "a faster cycle needs no one");
    EXPECT_TRUE(v.at("lowering_levers").as_array().empty());
    EXPECT_EQ(imps[1].at("lever"), "cycle time -10 %");

    const auto& plan = v.at("equipment_plan");
    EXPECT_EQ(plan.at("additions"),
              boost::json::parse(R"([{"op_num": 20, "op_name": "Weld", "added": 1}])"));
    // One added Weld is enough, since 1571.724 covers the demand of 1500, so no operation is left
    // holding the line back.
    expect_number(plan.at("throughput"), 1571.724, "plan throughput");
    EXPECT_EQ(plan.at("met"), true);
    EXPECT_TRUE(plan.at("holding_operation").is_null());
}

TEST_F(AnalyseCli, WithoutDemandTheDemandFiguresAreNull) {
    // The first element spells out its type because the list's element type cannot be deduced from
    // nested braces. A demand of zero or below counts as none and is not an error.
    for (const std::vector<std::string>& extra :
         {std::vector<std::string>{}, {"--demand", "0"}, {"--demand", "-20"}}) {
        std::vector<std::string> args{"--model", "Line B", "--days", "5"};
        args.insert(args.end(), extra.begin(), extra.end());
        const auto v = analyse(args);
        // Five days at 1286.604.
        expect_number(v.at("line_throughput"), 6433.02, "throughput over five days");
        for (const char* key : {"takt_time_sec", "demand_met", "gap", "equipment_plan"}) {
            EXPECT_TRUE(v.at(key).is_null()) << key;
        }
    }
}

TEST_F(AnalyseCli, TopLimitsTheImprovements) {
    EXPECT_EQ(analyse({"--model", "Line B", "--top", "2"}).at("improvements").as_array().size(),
              2u);
    EXPECT_TRUE(analyse({"--model", "Line B", "--top", "0"}).at("improvements").as_array().empty());
}

// The levers that lower the line are all listed, whatever --top says.
TEST_F(AnalyseCli, LoweringLeversWithTheirStaffing) {
    const auto v = analyse({"--model", "Overfed", "--top", "0"});
    EXPECT_TRUE(v.at("improvements").as_array().empty());
    const auto expected = boost::json::parse(R"([
      {"op_num": 1, "op_name": "Press", "lever": "+1 equipment", "throughput": 1166.4,
       "gain": -12.96, "operators_added": 1.0, "throughput_per_operator": 388.8},
      {"op_num": 1, "op_name": "Press", "lever": "cycle time -10 %", "throughput": 1166.4,
       "gain": -12.96, "operators_added": 0.0, "throughput_per_operator": 583.2},
      {"op_num": 1, "op_name": "Press", "lever": "uptime +5 points", "throughput": 1172.88,
       "gain": -6.48, "operators_added": 0.0, "throughput_per_operator": 586.44}])");
    const auto& rows = v.at("lowering_levers").as_array();
    ASSERT_EQ(rows.size(), 3u) << boost::json::serialize(rows);
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const auto& want = expected.at(k).as_object();
        // Equal sizes, together with the lookup of each expected key below, rule out extra keys.
        ASSERT_EQ(rows[k].as_object().size(), want.size());
        for (const auto& kv : want) {
            const std::string what = std::to_string(k) + " " + std::string(kv.key());
            // Numbers are compared with a tolerance, because computed doubles need not equal the
            // decimal text exactly.
            if (kv.value().is_number()) {
                expect_number(rows[k].at(kv.key()), kv.value().to_number<double>(), what);
            } else {
                EXPECT_EQ(rows[k].at(kv.key()), kv.value()) << what;
            }
        }
    }
}

TEST_F(AnalyseCli, ScrapLimitedLineNamesWhatHoldsIt) {
    const auto v = analyse({"--model", "Scrapped", "--demand", "100"});
    EXPECT_EQ(v.at("line_throughput").to_number<double>(), 0.0);
    // Nothing leaves Inspect, so there is no finite ratio to report as headroom for Cut.
    EXPECT_TRUE(v.at("operations").at(0).at("headroom").is_null());
    EXPECT_EQ(v.at("demand_met"), false);
    const auto& plan = v.at("equipment_plan");
    // More equipment cannot help when 100 % is scrapped, so the plan adds none and names Inspect
    // instead.
    EXPECT_TRUE(plan.at("additions").as_array().empty());
    EXPECT_EQ(plan.at("met"), false);
    EXPECT_EQ(plan.at("holding_operation"), boost::json::parse(R"([20, "Inspect"])"));
}

TEST_F(AnalyseCli, LineWithoutOperations) {
    const auto v = analyse({"--model", "Empty", "--demand", "100"});
    // Comparing whole values also catches a missing or extra key, whatever the key order. In
    // Boost.JSON a double never equals an integer, so 0.0 and 100.0 must be printed as doubles.
    // Takt stays null despite the demand, and the whole 100 is the gap.
    EXPECT_EQ(v, boost::json::parse(R"({"line_throughput": 0.0, "takt_time_sec": null,
        "demand_met": false, "gap": 100.0, "operations": [], "improvements": [],
        "lowering_levers": [], "equipment_plan": {"additions": [], "throughput": 0.0, "met": false,
                           "holding_operation": null}})"));
}

TEST_F(AnalyseCli, BadInputExitsTwo) {
    const std::string before = read_text(book_);
    // Each error is a fragment of the expected message. In 1,500,5 the last group lacks three
    // digits, so the commas are not read as thousands separators.
    const struct {
        std::vector<std::string> args;
        const char* error;
    } cases[] = {
        {{"analyse", book_}, "'--model' is required"},
        {{"analyse", book_, "--model", "nope"}, "Model 'nope' not found"},
        {{"analyse", book_, "--model", "Line B", "--demand", "lots"}, "--demand needs a number"},
        {{"analyse", book_, "--model", "Line B", "--demand", "1,500,5"}, "--demand needs a number"},
        {{"analyse", book_, "--model", "Line B", "--days", "x"}, "--days needs a number"},
        {{"analyse", book_, "--model", "Line B", "--top", "-1"}, "--top needs a whole number"},
        {{"analyse", book_, "--model", "Line B", "--top", "2.5"}, "--top needs a whole number"},
        {{"analyse", book_, "--model", "Line B", "--budget", "3"}, "unknown option"},
        {{"analyse", dir_.file("missing.zal"), "--model", "A"}, "missing.zal"},
    };
    for (const auto& c : cases) {
        const auto r = cli(c.args);
        EXPECT_EQ(r.status, 2) << c.error;
        EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
    }
    // One check after the loop is enough, as a change by any of the runs would still show here.
    EXPECT_EQ(read_text(book_), before);
}

} // namespace
