/*
 * Checks the diff and playbook commands: the JSON they print, the CSV they write and the messages
 * they give when they refuse. Expected figures are worked out by hand from the workbook texts, so
 * changing an equipment count, cycle time or uptime there shifts numbers in several tests. Tests
 * that need another model overwrite book_ before they run the tool. Refused runs must end with
 * status 2, a message on standard error and nothing on standard output.
 */
#include "cli/cli_fixture.h"
#include "engine/json_writer.h"
#include "engine/workbook.h"

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <filesystem>

namespace {

using zal::test::read_text;

// Better changes two figures of Cut, drops Weld and adds Pack, which gives one change of each kind
// that diff has to order. Same repeats Base exactly, for the run without changes.
const char* const WORKBOOK_JSON = R"({"models": {
  "Base": {"operations": [
    {"op_num": 10, "op_name": "Cut", "equipment_available": 2, "cycle_time_sec": 45,
     "uptime_pct": 0.85},
    {"op_num": 20, "op_name": "Weld", "equipment_available": 2.5, "cycle_time_sec": 30}]},
  "Better": {"operations": [
    {"op_num": 10, "op_name": "Cut", "equipment_available": 2, "cycle_time_sec": 40,
     "uptime_pct": 0.9},
    {"op_num": 30, "op_name": "Pack", "cycle_time_sec": 10}]},
  "Same": {"operations": [
    {"op_num": 10, "op_name": "Cut", "equipment_available": 2, "cycle_time_sec": 45,
     "uptime_pct": 0.85},
    {"op_num": 20, "op_name": "Weld", "equipment_available": 2.5, "cycle_time_sec": 30}]}
}})";

class ReportCli : public zal::test::CliTest {
protected:
    ReportCli() : CliTest(WORKBOOK_JSON) {}
};

TEST_F(ReportCli, DiffPrintsTheChangesWithCumulativeKpis) {
    const std::string csv = dir_.file("out/changes.csv");
    const auto r = cli({"diff", book_, "--baseline", "Base", "--improved", "Better", "--csv", csv});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto list = boost::json::parse(r.out).as_array();
    // Cycle time, uptime, removal, addition. The figures build up change by change: Base makes 2 x
    // 640 x 0.85 = 1,088 a day, 40 s gives 2 x 720 x 0.85 = 1,224, and 90 % uptime gives 1,296.
    // Removing Weld and adding Pack leave 1,296, as Cut stays the slowest step.
    ASSERT_EQ(list.size(), 4u);
    std::vector<std::string> keys;
    for (const auto& kv : list[0].as_object()) {
        keys.emplace_back(kv.key());
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"seq", "op_num", "op_name", "field", "field_label",
                                              "variable", "unit", "before", "after", "delta",
                                              "summary", "phase", "notes", "throughput_hr",
                                              "operators_req", "productivity", "pcs_per_day",
                                              "pcs_per_hour", "hours_per_day"}));
    EXPECT_EQ(list[0].at("summary"), "Reduce cycle time from 45.00 to 40.00 seconds.");
    EXPECT_EQ(list[0].at("before"), 45.0);
    EXPECT_EQ(list[2].at("field"), "__removed__");
    // The added operation takes its place at the end: the line is the improved model, Cut at
    // 40 s and 90 % (1,296 pcs a day) feeding Pack, with 3 operators.
    EXPECT_TRUE(list[3].at("before").is_null());
    EXPECT_NEAR(list[3].at("throughput_hr").as_double(), 1296.0, 1e-9);
    EXPECT_EQ(list[3].at("operators_req"), 3.0);
    // Operation 10 alone, at 40 s and 90 %: 2 x 720 x 0.9 pieces a day.
    EXPECT_NEAR(list[2].at("pcs_per_day").as_double(), 1296.0, 1e-9);
    const std::string text = read_text(csv);
    EXPECT_EQ(text.rfind("Seq,Operation,Variable,Original,Improved,Summary,", 0), 0u);
    // A removed operation has no before or after value, so those two cells are empty. The
    // throughput is quoted because its thousands comma would otherwise split the cell.
    EXPECT_NE(text.find("\r\n3,Op 20 - Weld,Removed Operation,,,Operation removed.,\"1,296 pcs\","),
              std::string::npos);
}

// A class of its own because the workbook text is fixed when the fixture is constructed.
class HandTypedPercentCli : public zal::test::CliTest {
protected:
    // Percentages typed into the file as 90 rather than 0.9.
    HandTypedPercentCli()
        : CliTest(R"({"models": {
  "Base": {"operations": [{"op_num": 10, "op_name": "Cut", "uptime_pct": 90, "scrap_pct": 2}]},
  "Better": {"operations": [{"op_num": 10, "op_name": "Cut", "uptime_pct": 0.95,
                             "scrap_pct": 0.02}]}}})") {}
};

TEST_F(HandTypedPercentCli, DiffReadsTypedPercentagesAsTheComputationDoes) {
    const auto r = cli({"diff", book_, "--baseline", "Base", "--improved", "Better"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto list = boost::json::parse(r.out).as_array();
    // A scrap of 2 and one of 0.02 both mean 2 %, so they are no change; only the uptime, 90
    // against 0.95, is listed.
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].at("summary"), "Increase uptime from 90.00% to 95.00%.");
    // The JSON carries the fraction, 0.9, while the summary shows it as a percentage.
    EXPECT_EQ(list[0].at("before"), 0.9);
    EXPECT_EQ(list[0].at("after"), 0.95);
}

TEST_F(ReportCli, DiffPrintsTheListInTheWorkbookLayout) {
    const auto r = cli({"diff", book_, "--baseline", "Base", "--improved", "Better"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Printed a change at a time, the text is the one the whole list would give.
    EXPECT_EQ(r.out, zal::write_json(zal::parse_json(r.out), "\n") + "\n");
    // Parsing and writing again would also pass if the shared writer changed its layout, so the
    // indentation is pinned here: 19 characters, up to the comma after the first member.
    EXPECT_EQ(r.out.substr(0, 19), "[\n  {\n    \"seq\": 1,");
}

TEST_F(ReportCli, DiffWithoutChangesAndBadInput) {
    const std::string csv = dir_.file("none.csv");
    auto r = cli({"diff", book_, "--baseline", "Base", "--improved", "Same", "--csv", csv});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "[]\n");
    // Nothing to export is not an error: the status stays 0, the note goes to standard error, and
    // standard output is still a valid, empty list.
    EXPECT_NE(r.err.find("There are no changes to export."), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(csv));

    // Each message is a fragment to be found in standard error. A blank model name counts as none
    // selected, while a name the workbook lacks is reported as not found.
    const struct {
        std::vector<std::string> args;
        const char* error;
    } cases[] = {
        {{"diff", book_, "--baseline", "Base", "--improved", "Nope"},
         "The selected models were not found."},
        {{"diff", book_, "--baseline", " ", "--improved", "Base"},
         "Select Baseline and Improved models."},
        {{"diff", book_, "--baseline", "Base"}, "usage:"},
        {{"diff", dir_.file("missing.zal"), "--baseline", "A", "--improved", "B"},
         "does not exist"},
        {{"diff", book_, "--baseline", "Base", "--improved", "Better", "--csv",
          dir_.path().string()},
         "Cannot"},
        {{"playbook", book_}, "usage:"},
        {{"playbook", book_, "--model", "Nope"}, "Model 'Nope' not found"},
        // A file that is no change list, or an empty one, is refused as Open CSV refuses it.
        {{"diff", "--from-csv", dir_.file("playbook.csv")},
         "The file is not a change list: its first row must name the columns Seq, Operation,"},
        {{"diff", "--from-csv", dir_.file("blank.csv")}, "The file is empty."},
    };
    // The table above holds only paths, so these files can be written after it, but they must
    // exist before the loop runs.
    zal::test::write_text(dir_.file("playbook.csv"), "Operation Number,Name\r\n10,Cut\r\n");
    zal::test::write_text(dir_.file("blank.csv"), "");
    for (const auto& c : cases) {
        r = cli(c.args);
        EXPECT_EQ(r.status, 2) << c.error;
        EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty()) << r.out;
    }
}

TEST_F(ReportCli, PlaybookPrintsLinesLettersAndKpis) {
    const std::string csv = dir_.file("playbook.csv");
    const auto r = cli({"playbook", book_, "--model", "Base", "--csv", csv});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto v = boost::json::parse(r.out).as_object();
    std::vector<std::string> keys;
    for (const auto& kv : v) {
        keys.emplace_back(kv.key());
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"lines", "headcount", "total_operators", "letters",
                                              "full_letters", "fractional_letters", "line_letters",
                                              "shares", "throughput_per_hour", "productivity"}));
    // Equipment of 2 and 2.5 becomes lines of 1, 1, 1, 1 and 0.5. Full lines take A to D by
    // themselves; the half line has no operator until one is assigned, so its entry is null and E
    // stands at 0 %.
    EXPECT_EQ(v.at("line_letters"), boost::json::parse(R"(["A", "B", "C", "D", null])"));
    EXPECT_EQ(v.at("shares").as_array()[0],
              boost::json::parse(R"({"letter": "A", "percent": 100.0, "over": false})"));
    EXPECT_EQ(v.at("shares").as_array()[4],
              boost::json::parse(R"({"letter": "E", "percent": 0.0, "over": false})"));
    ASSERT_EQ(v.at("lines").as_array().size(), 5u);
    EXPECT_EQ(v.at("lines").as_array()[4], boost::json::parse(R"({"op_num": "20",
        "op_name": "Weld", "qty": 0.5, "operator": ""})"));
    EXPECT_EQ(v.at("headcount"), 4.5);
    // The headcount of 4.5 needs five people: four full and one part-time. boost::json compares
    // the kind of number too, so this must be printed as an integer; 5.0 would fail.
    EXPECT_EQ(v.at("total_operators"), 5);
    EXPECT_EQ(v.at("full_letters"), boost::json::parse(R"(["A", "B", "C", "D"])"));
    EXPECT_EQ(v.at("fractional_letters"), boost::json::parse(R"(["E"])"));
    EXPECT_GT(v.at("throughput_per_hour").as_double(), 0.0);
    // Full lines show "-" as operator, and the unassigned half line leaves the cell empty.
    EXPECT_EQ(read_text(csv), "Operation Number,Operation,Operator Quantity,Operator\r\n"
                              "10,Cut,1,-\r\n10,Cut,1,-\r\n20,Weld,1,-\r\n20,Weld,1,-\r\n"
                              "20,Weld,0.5,\r\n");
}

TEST_F(ReportCli, PlaybookLettersGoOnPastZ) {
    std::string ops;
    for (int i = 1; i <= 30; ++i) {
        // The first raw string ends right after S and the second begins with the closing quote, so
        // the name comes out as S1, S2 and so on. The trailing comma is needed because the Half
        // operation follows.
        ops += R"({"op_name": "S)" + std::to_string(i) + R"(", "equipment_available": 1},)";
    }
    zal::test::write_text(book_, R"({"models": {"Long": {"operations": [)" + ops +
                                     R"({"op_name": "Half", "equipment_available": 0.5}]}}})");
    // --assign counts lines from 1, so 31 is the half line after the 30 full ones, index 30 in the
    // arrays below. The letter may be typed in lower case and comes back as AE.
    const auto r = cli({"playbook", book_, "--model", "Long", "--assign", "31=ae"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto v = boost::json::parse(r.out).as_object();
    const auto& full = v.at("full_letters").as_array();
    ASSERT_EQ(full.size(), 30u);
    EXPECT_EQ(full[25], "Z");
    // A to Z cover the first 26 lines; the 27th, index 26, starts the two-letter names.
    EXPECT_EQ(full[26], "AA");
    EXPECT_EQ(full[29], "AD");
    EXPECT_EQ(v.at("fractional_letters"), boost::json::parse(R"(["AE"])"));
    EXPECT_EQ(v.at("lines").as_array()[30].at("operator"), "Operator AE");
    EXPECT_EQ(v.at("line_letters").as_array()[30], "AE");
    // The share is the part of a person in use: one line of 0.5 gives 50 %.
    EXPECT_EQ(v.at("shares").as_array()[30],
              boost::json::parse(R"({"letter": "AE", "percent": 50.0, "over": false})"));
}

TEST_F(ReportCli, APlaybookTooLargeToBuildIsRefused) {
    // 1,000 operations of 1e9 equipment each in a small file.
    std::string ops;
    for (int i = 0; i < 1000; ++i) {
        // The comma goes before each operation but the first, so the list closes without a stray
        // one.
        ops += std::string(i ? "," : "") + R"({"op_name": "x", "equipment_available": 1e9})";
    }
    zal::test::write_text(book_, R"({"models": {"Huge": {"operations": [)" + ops + "]}}}");
    const std::string csv = dir_.file("huge.csv");
    const auto r = cli({"playbook", book_, "--model", "Huge", "--csv", csv});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    // 1,000 x 1e9 = 1e12 lines could not be held in memory, so the total has to be reckoned before
    // lines are built. The message is compared whole, in Spanish and with commas grouping the
    // thousands.
    EXPECT_EQ(r.err, "zalvenn-cli: El modelo necesita 1,000,000,000,000 líneas de operador; un "
                     "playbook admite como máximo 100,000.\n");
    EXPECT_FALSE(std::filesystem::exists(csv));
}

} // namespace
