/*
 * Runs the simulate command on a workbook with stored line parameters and checks the JSON it
 * prints, how options replace stored values, that a seed repeats its result, and how bad input is
 * refused. simulate() serves runs that must succeed; the seed and error tests call cli()
 * themselves, as they compare raw output or expect failure. Several tests read the workbook before
 * and after, because a run must leave it as it was.
 */
#include "cli/cli_fixture.h"

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

using zal::test::read_text;
using zal::test::write_text;

// Two 60-second operations round the clock, with 80 % uptime at the second one; the stored
// parameters hold the buffer between them at 0 and the MTTR at 60 minutes.
const char* const WORKBOOK_JSON = R"({"models": {
  "Line": {"operations": [
    {"op_num": 10, "op_name": "Cut", "cycle_time_sec": 60, "availability_hours_per_day": 24},
    {"op_num": 20, "op_name": "Weld", "cycle_time_sec": 60, "availability_hours_per_day": 24,
     "uptime_pct": 0.8}]},
  "Broken": {"operations": [{"op_num": 10}]},
  "Odd": {"operations": 5}
}, "line_dynamics": {"Line": {"mttr_min": 60, "buffer": null,
                              "operations": {"10": {"buffer": 0}}},
                     "Broken": {"cv": "high"}},
 "other": true})";

class SimulateCli : public zal::test::CliTest {
protected:
    SimulateCli() : CliTest(WORKBOOK_JSON) {}

    // The extra options follow the fixed ones. A failed run still reaches the parser, which throws
    // on empty output.
    boost::json::object simulate(std::vector<std::string> extra) {
        std::vector<std::string> args = {"simulate", book_, "--model",        "Line",
                                         "--days",   "4",   "--replications", "4"};
        args.insert(args.end(), extra.begin(), extra.end());
        const auto r = cli(args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        return boost::json::parse(r.out).as_object();
    }
};

TEST_F(SimulateCli, PrintsTheResultsOfTheStoredParametersAndWritesNothing) {
    const std::string before = read_text(book_);
    const auto json = simulate({});
    EXPECT_EQ(read_text(book_), before);
    // 24 hours are 86,400 s, or 1,440 pieces at 60 s each; Weld's 80 % uptime leaves 1,152.
    EXPECT_EQ(json.at("static_throughput_per_day"), 1152.0);
    // Boost.JSON does not treat 4.0 and 4 as equal, so these lines also fix that days are printed
    // as doubles and the counts as integers.
    EXPECT_EQ(json.at("days"), 4.0);
    // Neither the call nor the workbook sets a warm-up or a seed; the 1 day here and the seed 1
    // below are filled in by the command.
    EXPECT_EQ(json.at("warmup_days"), 1.0);
    EXPECT_EQ(json.at("replications"), 4);
    EXPECT_EQ(json.at("seed"), 1);
    EXPECT_EQ(json.at("buffer_plan"), nullptr);
    // The stored buffer of 0 after Cut: it waits whenever Weld is down.
    EXPECT_EQ(json.at("buffers"), boost::json::parse(R"([{"after_op_num": 10, "capacity": 0,
        "mean_content": 0.0, "full": 1.0, "empty": 1.0}])"));
    const auto& cut = json.at("operations").at(0).as_object();
    EXPECT_EQ(cut.at("op_name"), "Cut");
    EXPECT_GT(cut.at("blocked").as_double(), 0.1);
    EXPECT_EQ(json.at("bottleneck"), (boost::json::array{20, "Weld"}));
    // The static 1,152 counts Weld's downtime but not the waiting between the operations, which
    // lowers the simulated mean.
    EXPECT_LT(json.at("throughput_per_day").at("mean").as_double(), 1152.0);
}

TEST_F(SimulateCli, ValueOptionsReplaceTheStoredOnesForTheRunOnly) {
    const std::string before = read_text(book_);
    // Unlimited buffers: Weld never waits on Cut, and Cut is never blocked.
    const auto open = simulate({"--buffer", "unlimited", "--mttr", "1,5"});
    EXPECT_EQ(open.at("buffers").at(0).at("capacity"), nullptr);
    EXPECT_EQ(open.at("operations").at(0).at("blocked"), 0.0);
    EXPECT_EQ(open.at("operations").at(1).at("starved"), 0.0);
    const auto plan = simulate({"--buffer", "1", "--buffer-plan", "2", "--cv", "1"});
    EXPECT_EQ(plan.at("buffers").at(0).at("capacity"), 1);
    EXPECT_TRUE(plan.at("buffer_plan").is_array());
    EXPECT_EQ(read_text(book_), before);
}

TEST_F(SimulateCli, TheSameSeedPrintsTheSameTextOnOneThreadAndOnAll) {
    // The seed is the largest unsigned 64-bit number, which a signed or floating type on the way
    // could not hold.
    const std::vector<std::string> base = {
        "simulate", book_,  "--model", "Line",   "--days",
        "2",        "--cv", "0.5",     "--seed", "18446744073709551615"};
    // Options added here follow the base ones, so --seed 2 comes second and has to win over the
    // first.
    auto with = [&](std::vector<std::string> extra) {
        auto args = base;
        args.insert(args.end(), extra.begin(), extra.end());
        return cli(args);
    };
    const auto one = with({"--threads", "1"});
    ASSERT_EQ(one.status, 0) << one.err;
    EXPECT_EQ(with({}).out, one.out);
    EXPECT_NE(with({"--seed", "2"}).out, one.out);
}

TEST_F(SimulateCli, BadInputExitsTwoAndSaysWhy) {
    // Broken and Odd fail on the workbook rather than on an option: one has a text where cv needs
    // a number, the other a 5 where the operations belong.
    const struct {
        std::vector<std::string> args;
        const char* error;
    } cases[] = {
        {{"--days", "1"}, "option '--model' is required"},
        {{"--model", "nope"}, "Model 'nope' not found"},
        {{"--model", "Line", "--days", "abc"}, "--days needs a number of days above 0, not 'abc'"},
        {{"--model", "Line", "--days", "0"}, "--days needs a number of days above 0, not '0'"},
        {{"--model", "Line", "--warmup", "-1"}, "--warmup needs a number of days of at least 0"},
        {{"--model", "Line", "--replications", "0"},
         "--replications needs a whole number from 1 to 10000, not '0'"},
        {{"--model", "Line", "--seed", "-3"}, "--seed needs a whole number from 0 to"},
        {{"--model", "Line", "--threads", "two"}, "--threads needs a whole number from 0 to 1024"},
        {{"--model", "Line", "--mttr", "0"}, "--mttr needs a number of minutes above 0"},
        {{"--model", "Line", "--cv", "11"}, "--cv needs a number from 0 to 10, not '11'"},
        {{"--model", "Line", "--buffer", "-1"}, "--buffer needs a whole number from 0 to"},
        {{"--model", "Line", "--buffer", "lots"}, "--buffer needs a whole number from 0 to"},
        {{"--model", "Line", "--buffer-plan", "x"}, "--buffer-plan needs a whole number"},
        {{"--model", "Line", "--colour", "red"}, "unknown option '--colour'"},
        {{"--model", "Broken"},
         "The Line Dynamics parameters of 'Broken': cv must be a number from 0 to 10, not "
         "\"high\""},
        {{"--model", "Odd"}, "Model 'Odd': the operations are not a list"},
    };
    const std::string before = read_text(book_);
    for (const auto& c : cases) {
        std::vector<std::string> args = {"simulate", book_};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto r = cli(args);
        EXPECT_EQ(r.status, 2) << c.error;
        EXPECT_EQ(r.out, "");
        // rfind from position 0 can match at the start alone, so the program name has to open the
        // message.
        EXPECT_EQ(r.err.rfind("zalvenn-cli: ", 0), 0U) << r.err;
        EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
    }
    EXPECT_EQ(read_text(book_), before);
}

} // namespace
