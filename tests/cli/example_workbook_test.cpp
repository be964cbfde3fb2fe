#include "support/run_process.h"
#include "support/temp_dir.h"

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

// The example workbook shipped with the program, read by the command-line tool: a line a
// newcomer can believe, and an improved model whose changes the Phase Report can walk through.

namespace {

using boost::json::parse;

class ExampleWorkbook : public ::testing::Test {
protected:
    boost::json::value cli(const std::vector<std::string>& args) {
        const auto r = zal::test::run_process(ZAL_CLI_PATH, args, dir_.file("stderr.txt"));
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        return r.status == 0 ? parse(r.out) : boost::json::value();
    }
    boost::json::value compute(const char* model) {
        return cli({"compute", ZAL_EXAMPLE_WORKBOOK, "--model", model});
    }

    zal::test::TempDir dir_;
};

TEST_F(ExampleWorkbook, BaselineAndImprovedLineFigures) {
    const auto models =
        zal::test::run_process(ZAL_CLI_PATH, {"models", ZAL_EXAMPLE_WORKBOOK}, dir_.file("err"));
    EXPECT_EQ(models.out, "Pump housing - baseline\nPump housing - improved\n");
    const struct {
        const char* model;
        double pcs_per_day;
        double operators;
        const char* bottleneck;
    } cases[] = {
        {"Pump housing - baseline", 858.37, 25.0, R"([40, "Drill and tap"])"},
        {"Pump housing - improved", 1045.86, 22.0, R"([60, "Wash"])"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        const auto r = compute(c.model);
        EXPECT_EQ(r.at("hours_per_day").to_number<double>(), 16.0);
        EXPECT_NEAR(r.at("line_throughput_horizon").to_number<double>(), c.pcs_per_day, 0.005);
        EXPECT_EQ(r.at("operators_required").to_number<double>(), c.operators);
        EXPECT_EQ(r.at("bottleneck"), parse(c.bottleneck));
        // Eleven operations, stored in Num order, so every reading of the model agrees.
        const auto& rows = r.at("op_rows").as_array();
        ASSERT_EQ(rows.size(), 11u);
        EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
            return a.at("op_num").as_int64() < b.at("op_num").as_int64();
        }));
    }
}

TEST_F(ExampleWorkbook, TheImprovedModelDiffersByADozenChangesOfEveryKind) {
    const auto changes = cli({"diff", ZAL_EXAMPLE_WORKBOOK, "--baseline", "Pump housing - baseline",
                              "--improved", "Pump housing - improved"})
                             .as_array();
    EXPECT_EQ(changes.size(), 12u);
    std::multiset<std::string> kinds;
    for (const auto& c : changes) {
        kinds.insert(std::string(c.at("variable").as_string()));
    }
    for (const char* kind : {"Equipment", "Cycle Time", "Uptime", "Added Operation",
                             "Removed Operation", "Ops/Equip", "Min/Setup", "Scrap", "Rework"}) {
        EXPECT_GE(kinds.count(kind), 1u) << kind;
    }
    EXPECT_EQ(kinds.count("Ops/Equip"), 2u); // two part-time operators
    // Every change applied, the line makes what the improved model makes.
    EXPECT_NEAR(changes.back().at("pcs_per_day").to_number<double>(), 1045.86, 0.005);
}

} // namespace
