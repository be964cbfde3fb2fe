/*
 * Checks the files that simulate writes beside its JSON: the CSV must carry the same mean
 * throughput as the JSON of that run, and the PDF must load and hold its headings. A dash as the
 * CSV path puts the CSV on standard output in place of the JSON, and an output path equal to the
 * workbook is refused. run_args() builds the command line the tests share.
 */
#include "cli/cli_fixture.h"
#include "reports/csv.h"
#include "support/pdf_reader.h"

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <filesystem>

namespace {

using zal::test::read_text;

// Two operations with a small buffer between them, the second the slower one.
const char* const WORKBOOK_JSON = R"({"models": {
  "Line": {"operations": [
    {"op_num": 10, "op_name": "Cut", "cycle_time_sec": 50, "uptime_pct": 0.9},
    {"op_num": 20, "op_name": "Weld", "cycle_time_sec": 60, "uptime_pct": 0.85}]}},
  "line_dynamics": {"Line": {"buffer": 2}}})";

class SimulateOutputCli : public zal::test::CliTest {
protected:
    SimulateOutputCli() : CliTest(WORKBOOK_JSON) {}

    std::vector<std::string> run_args(std::vector<std::string> extra) const {
        std::vector<std::string> args = {"simulate", book_, "--model",        "Line",
                                         "--days",   "3",   "--replications", "3"};
        args.insert(args.end(), extra.begin(), extra.end());
        return args;
    }
};

TEST_F(SimulateOutputCli, WritesTheCsvAndPdfBesideTheJson) {
    const std::string csv = dir_.file("line.csv");
    const std::string pdf = dir_.file("line.pdf");
    // --buffer-plan is passed because the PDF check below looks for the Buffer plan section.
    const auto r = cli(run_args({"--csv", csv, "--pdf", pdf, "--buffer-plan", "2"}));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const auto json = boost::json::parse(r.out).as_object();
    const double mean = json.at("throughput_per_day").at("mean").as_double();

    const auto records = zal::reports::parse_csv(read_text(csv), true);
    ASSERT_GT(records.size(), 10u);
    EXPECT_EQ(records[0], (zal::reports::CsvRecord{"Line Dynamics", "Line"}));
    // Without this flag a CSV that lacks the row would pass, as the loop would compare nothing.
    // The figure is read from text, hence the tolerance of 0.001.
    bool found = false;
    for (const auto& rec : records) {
        if (rec.size() == 2 && rec[0] == "Simulated throughput (pcs/day)") {
            EXPECT_NEAR(std::stod(rec[1]), mean, 0.001);
            found = true;
        }
    }
    EXPECT_TRUE(found);

    EXPECT_EQ(zal::test::qpdf_problems(pdf, dir_.file("qpdf.txt")), "");
    const auto content = zal::test::read_pdf(QString::fromStdString(pdf));
    ASSERT_TRUE(content.loaded);
    const QString text = content.text();
    for (const char* expected :
         {"Line Dynamics", "Model: Line", "Simulated throughput", "Static throughput",
          "Where each operation spends its working time", "Working", "Blocked", "Starved", "Down",
          "Buffer plan", "20 Weld"}) {
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected;
    }
}

TEST_F(SimulateOutputCli, CsvOnStandardOutputTakesItAlone) {
    const auto r = cli(run_args({"--csv", "-"}));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.rfind("Line Dynamics,Line\r\n", 0), 0u) << r.out.substr(0, 80);
    // The JSON would bring a brace with it, so none may appear.
    EXPECT_EQ(r.out.find('{'), std::string::npos);
}

TEST_F(SimulateOutputCli, AnOutputOntoTheWorkbookIsRefusedBeforeAnythingRuns) {
    // Writing the CSV first would destroy the run's own input, so the file must be unchanged after
    // the refusal.
    const std::string before = read_text(book_);
    const auto r = cli(run_args({"--csv", book_}));
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("--csv"), std::string::npos) << r.err;
    EXPECT_EQ(read_text(book_), before);
}

} // namespace
