/*
 * Checks the compare command by running the built tool: the JSON table on standard output, the CSV
 * beside it or in its place, and the errors that end with status 2. CompareCli hands its
 * three-model workbook to the base fixture, and compare() runs the command on it, expects success
 * and returns the parsed JSON. Tests of refused runs, or of CSV on standard output, call cli()
 * directly, because compare() accepts only a run that prints JSON. The last test reads the shipped
 * scenarios instead.
 */
#include "cli/cli_fixture.h"

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using zal::test::read_text;

// One press of 60 s a piece over 8 hours: 480 pieces a day with one operator; a second press,
// and a model whose operations are not a list.
const char* const WORKBOOK_JSON = R"({"models": {
  "Today": {"operations": [{"op_num": 10, "op_name": "Press", "cycle_time_sec": 60}]},
  "+1 press": {"operations": [
      {"op_num": 10, "op_name": "Press", "cycle_time_sec": 60, "equipment_available": 2}]},
  "broken": {"operations": [1, 2]}
}})";

class CompareCli : public zal::test::CliTest {
protected:
    CompareCli() : CliTest(WORKBOOK_JSON) {}

    // Uses EXPECT because ASSERT returns void from the function it stands in, and this one returns
    // a value. After a failed run the parse still happens and throws on text that is not JSON,
    // which ends the test there.
    boost::json::value compare(const std::vector<std::string>& extra) {
        std::vector<std::string> args{"compare", book_};
        args.insert(args.end(), extra.begin(), extra.end());
        const auto r = cli(args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        return boost::json::parse(r.out);
    }
};

TEST_F(CompareCli, EveryModelInTheTablesOrderWithTheIssuesMembers) {
    const auto v = compare({"--base", "Today", "--days", "2", "--demand", "600"});
    EXPECT_EQ(v.at("base"), "Today");
    const auto& models = v.at("models").as_array();
    ASSERT_EQ(models.size(), 3U);
    EXPECT_EQ(models[0].at("name"), "Today");
    EXPECT_EQ(models[1].at("name"), "+1 press");
    EXPECT_EQ(models[2].at("name"), "broken");
    const auto& today = models[0].as_object();
    std::vector<std::string> keys;
    // A boost::json object keeps its members in the order they were parsed, so this catches a
    // reordered member as well as a missing one.
    for (const auto& kv : today) {
        keys.emplace_back(kv.key());
    }
    EXPECT_EQ(keys,
              (std::vector<std::string>{"name", "line_throughput_horizon", "line_throughput_phour",
                                        "hours_per_day", "operators_required", "productivity",
                                        "bottleneck", "demand_met", "gap", "error"}));
    // Throughput covers the whole horizon: 480 pieces a day x 2 days = 960. Demand is per day and
    // grows the same way: 600 x 2 = 1,200, which leaves a gap of 240.
    EXPECT_EQ(today.at("line_throughput_horizon").to_number<double>(), 960.0);
    EXPECT_EQ(today.at("line_throughput_phour").to_number<double>(), 60.0);
    EXPECT_EQ(today.at("productivity").to_number<double>(), 60.0);
    EXPECT_EQ(today.at("demand_met"), false);
    EXPECT_EQ(today.at("gap").to_number<double>(), 240.0);
    EXPECT_EQ(boost::json::serialize(today.at("bottleneck")), R"([10,"Press"])");
    EXPECT_TRUE(today.at("error").is_null());
    EXPECT_EQ(models[1].at("demand_met"), true);
    EXPECT_EQ(models[1].at("operators_required").to_number<double>(), 2.0);
    // The broken model is listed, never aborting the table.
    EXPECT_EQ(models[2].at("error"),
              "This model cannot be computed: an operation record is not an object.");
    // Figures that cannot be computed are null, not 0, which would read as a line that makes
    // nothing.
    EXPECT_TRUE(models[2].at("line_throughput_horizon").is_null());
    EXPECT_TRUE(models[2].at("gap").is_null());
}

TEST_F(CompareCli, DefaultsToTheFirstModelAsBaseAndNoDemand) {
    const auto v = compare({});
    // The base heads the table. Without --base it is the first model by name, not by place in the
    // file: '+' sorts before 'T', so "+1 press" goes ahead of "Today", which the workbook lists
    // first.
    EXPECT_EQ(v.at("base"), "+1 press");
    const auto& first = v.at("models").as_array()[0];
    EXPECT_EQ(first.at("name"), "+1 press");
    // Without --days the horizon is one day: 2 presses x 480 = 960.
    EXPECT_EQ(first.at("line_throughput_horizon").to_number<double>(), 960.0);
    EXPECT_TRUE(first.at("demand_met").is_null());
    EXPECT_TRUE(first.at("gap").is_null());
}

TEST_F(CompareCli, NoModelsGiveAnEmptyTable) {
    zal::test::write_text(book_, R"({"models": {}})");
    const auto v = compare({});
    EXPECT_EQ(boost::json::serialize(v), R"({"base":null,"models":[]})");
}

TEST_F(CompareCli, BadInputIsOneLineOnStderrAndStatusTwo) {
    const struct {
        std::vector<std::string> args;
        const char* err;
    } cases[] = {
        {{"--base", "Tomorrow"}, "zalvenn-cli: Model 'Tomorrow' not found\n"},
        {{"--days", "lots"}, "zalvenn-cli: --days needs a number, not 'lots'\n"},
        {{"--demand", "1.500,5"}, "zalvenn-cli: --demand needs a number, not '1.500,5'\n"},
        {{"--sort", "name"}, "zalvenn-cli: unknown option '--sort'\n"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{"compare", book_};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto r = cli(args);
        EXPECT_EQ(r.status, 2) << c.err;
        EXPECT_EQ(r.out, "") << c.err;
        // Compares the first line, newline included. If there is no newline, find() gives npos,
        // npos + 1 wraps to 0, and the empty substring fails the comparison.
        EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1), c.err);
    }
    const auto missing = cli({"compare", dir_.file("nothing.zal")});
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(std::count(missing.err.begin(), missing.err.end(), '\n'), 1) << missing.err;
    // The workbook is never an output.
    const auto onto = cli({"compare", book_, "--csv", book_});
    EXPECT_EQ(onto.status, 2);
    EXPECT_EQ(read_text(book_), WORKBOOK_JSON);
}

TEST_F(CompareCli, CsvBesideTheJsonOrAloneOnStandardOutput) {
    const std::string csv = dir_.file("compare.csv");
    const auto v = compare({"--base", "Today", "--csv", csv});
    EXPECT_EQ(v.at("models").as_array().size(), 3U);
    const std::string text = read_text(csv);
    // rfind() from position 0 can match only at the very start, so this pins the opening rows.
    EXPECT_EQ(text.rfind("Compare Models,Base,Today\r\nDays,1.0000\r\n", 0), 0U) << text;
    // A name that starts with "+" is kept from running as a formula.
    EXPECT_NE(text.find("\r\n'+1 press,960.0000,100.00,"), std::string::npos) << text;

    const auto r = cli({"compare", book_, "--base", "Today", "--csv", "-"});
    EXPECT_EQ(r.status, 0);
    // With "-" the CSV takes the place of the JSON, so standard output must equal the file byte
    // for byte.
    EXPECT_EQ(r.out, text);
}

// The six scenarios the README shows: every one listed, the draft with its error.
TEST(CompareScenarios, TheShippedWorkbookAsTheReadmeShowsIt) {
    zal::test::TempDir dir;
    const auto r = zal::test::run_process(
        ZAL_CLI_PATH,
        {"compare", ZAL_SCENARIOS_WORKBOOK, "--base", "Today", "--days", "5", "--demand", "900"},
        dir.file("stderr.txt"));
    ASSERT_EQ(r.status, 0) << r.err;
    const auto v = boost::json::parse(r.out);
    std::vector<std::string> names;
    for (const auto& m : v.at("models").as_array()) {
        names.emplace_back(m.at("name").as_string());
    }
    EXPECT_EQ(names,
              (std::vector<std::string>{"Today", "+1 drill", "New layout", "Quick changeover",
                                        "Robot cell (draft)", "Three shifts"}));
    const auto& today = v.at("models").as_array()[0];
    // Over 5 days the demand is 900 x 5 = 4,500 pieces, more than the 4,291.85 made, so it is not
    // met.
    EXPECT_NEAR(today.at("line_throughput_horizon").to_number<double>(), 4291.85, 0.01);
    EXPECT_EQ(today.at("demand_met"), false);
    EXPECT_FALSE(v.at("models").as_array()[4].at("error").is_null());
}

} // namespace
