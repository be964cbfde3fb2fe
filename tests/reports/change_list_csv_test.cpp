/*
 * Checks the CSV form of a change list in both directions, and the commands that export and open
 * it. Changes are written as display texts and parsed back, so a round trip preserves what the
 * columns show and not every member of a DeltaChange. parse_changes_csv and read_changes_csv
 * report unusable input by throwing CsvError, while open_csv turns a failure into a message and
 * leaves the session's list alone. sample_changes supplies the list that most of the larger tests
 * start from.
 */
#include "reports/csv.h"
#include "reports/phase/change_format.h"
#include "reports/phase/change_list_csv.h"
#include "reports/phase/phase_plan.h"

#include "support/temp_dir.h"

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

using boost::json::parse;
using boost::json::value;
using namespace zal::phase;
using zal::test::read_text;
using zal::test::TempDir;
using zal::test::write_text;

// Covers the two parsers that turn cell text back into values: one finds a number within a text,
// the other splits an operation cell into number and name.
TEST(ChangeListCsv, NumberAndOperationParsers) {
    const struct {
        const char* text;
        std::optional<double> number;
    } numbers[] = {
        {"12,346 pcs", 12346.0},
        {"12.50 ops", 12.5},
        {"3.25 pcs/op", 3.25},
        {"-4", -4.0},
        {".5", 5.0},
        {"pcs", std::nullopt},
        {"", std::nullopt},
        {"  ", std::nullopt},
        {"1,234,567.5", 1234567.5},
        {"--4", -4.0},
        {"4.", 4.0},
    };
    // Commas are dropped and the first number found is taken, whatever text follows, so "12,346
    // pcs" gives 12346. A digit has to come before the decimal point, which is why ".5" reads as
    // 5. With "--4" only the sign next to the digit counts.
    for (const auto& n : numbers) {
        EXPECT_EQ(_parse_number_from_text(std::string_view(n.text)), n.number) << n.text;
    }
    // The overload for JSON values gives nothing for a null and passes a number through.
    EXPECT_EQ(_parse_number_from_text(value(nullptr)), std::nullopt);
    EXPECT_EQ(_parse_number_from_text(value(7)), 7.0);

    // A number is recognised only with the "Op" prefix or a dash after it: "7 - Paint" gives 7,
    // but a bare "7" is taken as a name with number 0. "Op 7 Paint" has no dash, so the whole text
    // becomes the name. Only the first dash splits, which keeps "Weld - Final" together, and a
    // name may contain a line break.
    const struct {
        const char* text;
        long long num;
        const char* name;
    } ops[] = {
        {"Op 7", 7, ""},
        {"7 - Paint", 7, "Paint"},
        {"op7-Paint", 7, "Paint"},
        {"Paint", 0, "Paint"},
        {"Op 20 - Weld - Final", 20, "Weld - Final"},
        {"  OP 20 - Weld  ", 20, "Weld"},
        {"Op 20 -", 20, ""},
        {"7", 0, "7"},
        {"Op 7 Paint", 0, "Op 7 Paint"},
        {"Op 10 - Line\nTwo", 10, "Line\nTwo"},
        {"", 0, ""},
    };
    for (const auto& o : ops) {
        const auto [num, name] = _parse_operation_text(o.text);
        EXPECT_EQ(num, o.num) << o.text;
        EXPECT_EQ(name, o.name) << o.text;
    }
}

// Yields five changes in a fixed order that the tests index: the rename, cycle time and uptime of
// operation 10, the hours of operation 20, and the added operation 30. The new name, the notes and
// the edited summary contain commas, quotes and a line break, so they can survive only if the
// writer quotes and escapes them.
std::vector<DeltaChange> sample_changes() {
    const auto base = parse(R"({"operations": [
        {"op_num": 10, "op_name": "Weld", "uptime_pct": 0.85, "cycle_time_sec": 45},
        {"op_num": 20, "op_name": "", "availability_hours_per_day": 8}]})");
    const auto impr = parse(R"({"operations": [
        {"op_num": 10, "op_name": "Welding", "uptime_pct": 0.9, "cycle_time_sec": 40},
        {"op_num": 20, "op_name": "", "availability_hours_per_day": 10},
        {"op_num": 30, "op_name": "Pack, \"fast\""}]})");
    auto changes = _detect_changes(base, impr);
    // Fills the KPI members, without which the three KPI columns would be empty and the round trip
    // would prove nothing about them.
    recompute_cumulative_kpis(&base, changes);
    changes[0].phase = "1";
    changes[1].notes = "needs a new fixture, \"soon\"\nsecond line";
    changes[2].summary = "Raise uptime, then \"check\".";
    return changes;
}

// First checks exact pieces of the written file, then reads it back and compares row by row.
TEST(ChangeListCsv, WrittenTextsAndRoundTrip) {
    const auto changes = sample_changes();
    ASSERT_EQ(changes.size(), 5u);
    TempDir dir;
    const std::string path = dir.file("changes.csv");
    write_changes_csv(path, changes);
    const std::string text = read_text(path);
    // rfind with position 0 matches only at the start of the text, so this pins the header row,
    // its column order and its CRLF ending.
    EXPECT_EQ(text.rfind("Seq,Operation,Variable,Original,Improved,Summary,Throughput/Hr,"
                         "Operators req,Productivity,Phase,Notes\r\n",
                         0),
              0u);
    EXPECT_NE(text.find("\r\n1,Op 10 - Welding,Operation Name,Weld,Welding,"), std::string::npos);
    // A quote inside a quoted field is doubled, and the percent texts stand in the cells instead
    // of the stored fractions.
    EXPECT_NE(text.find(",Uptime,85.00%,90.00%,\"Raise uptime, then \"\"check\"\".\","),
              std::string::npos);
    // Operation 20 has no name, so its cell is "Op 20" without a trailing dash.
    EXPECT_NE(text.find("Op 20,Avail Hours/Day,8.00 h,10.00 h,"), std::string::npos);
    EXPECT_NE(text.find("\"Op 30 - Pack, \"\"fast\"\"\",Added Operation,,,Operation added.,"),
              std::string::npos);
    EXPECT_EQ(text.find("Operation added.,,"), std::string::npos) << "an added operation has KPIs";

    const auto back = _load_changes_csv(path);
    ASSERT_EQ(back.size(), changes.size());
    // KPIs are compared as cell texts because the file holds rounded figures, and a number read
    // back can differ from the original beyond the printed digits.
    for (std::size_t i = 0; i < back.size(); ++i) {
        const auto& a = changes[i];
        const auto& b = back[i];
        EXPECT_EQ(b.seq, a.seq);
        EXPECT_EQ(operation_text(b), operation_text(a));
        EXPECT_EQ(b.op_num, a.op_num);
        EXPECT_EQ(b.op_name, a.op_name);
        EXPECT_EQ(b.variable, a.variable);
        EXPECT_EQ(original_text(b), original_text(a));
        EXPECT_EQ(improved_text(b), improved_text(a));
        EXPECT_EQ(b.summary, a.summary);
        EXPECT_EQ(throughput_cell_text(b.throughput_hr), throughput_cell_text(a.throughput_hr));
        EXPECT_EQ(operators_cell_text(b.operators_req), operators_cell_text(a.operators_req));
        EXPECT_EQ(productivity_cell_text(b.productivity), productivity_cell_text(a.productivity));
        EXPECT_EQ(b.phase, a.phase);
        EXPECT_EQ(b.notes, a.notes);
        // These members have no column in the file, so a list that was read cannot supply them.
        EXPECT_TRUE(b.field.empty() && b.unit.empty() && !b.delta && !b.pcs_per_hour &&
                    !b.hours_per_day);
        // The throughput column holds pieces per day, and they come back as such.
        EXPECT_EQ(b.pcs_per_day, b.throughput_hr);
    }
    // An original value with a percent sign comes back as text, not as the fraction 0.85.
    EXPECT_EQ(back[2].before, value("85.00%"));
    ASSERT_TRUE(back[1].operators_req);
    EXPECT_DOUBLE_EQ(*back[1].operators_req, 2.0);
}

// Cells that begin with =, +, - or @ would run as formulas in a spreadsheet, so the writer puts an
// apostrophe before them and the reader takes it off again. The reader removes an apostrophe only
// if such a sign follows: "'=kept" loses it, while "'plain" and a lone "'" keep theirs.
TEST(ChangeListCsv, FormulasReadFromAFileAreWrittenBackAsText) {
    const std::string given = "Seq,Operation,Variable,Original,Improved,Summary,Phase,Notes\r\n"
                              "1,Op 10 - @Cut,=1+1,=A1,-x,@SUM(A1),+2,-2+3\r\n"
                              "2,Op 20 - Weld,'plain,'=kept,-4,,1,'\r\n";
    const auto read = parse_changes_csv(given);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].op_name, "@Cut");
    EXPECT_EQ(read[0].variable, "=1+1");
    EXPECT_EQ(read[0].summary, "@SUM(A1)");
    EXPECT_EQ(read[0].phase, "+2");
    EXPECT_EQ(read[0].notes, "-2+3");
    EXPECT_EQ(read[1].variable, "'plain");
    EXPECT_EQ(original_text(read[1]), "=kept"); // its apostrophe was the guard
    EXPECT_EQ(read[1].notes, "'");

    // The operation cell begins with "Op", so the @ in its name needs no guard. The three empty
    // cells before the phase are the KPI columns, which the given file did not have.
    const std::string written = changes_to_csv(read);
    EXPECT_NE(written.find("\r\n1,Op 10 - @Cut,'=1+1,'=A1,'-x,'@SUM(A1),,,,'+2,'-2+3\r\n"),
              std::string::npos)
        << written;
    // The cell -4 is a plain number, so it is written as -4.00 without an apostrophe, unlike "-x"
    // or "-2+3".
    EXPECT_NE(written.find("\r\n2,Op 20 - Weld,'plain,'=kept,-4.00,,,,,1,'\r\n"), std::string::npos)
        << written;

    // Reading the written text gives the same values again, so apostrophes do not pile up over
    // repeated saves.
    const auto back = parse_changes_csv(written);
    ASSERT_EQ(back.size(), read.size());
    for (std::size_t i = 0; i < back.size(); ++i) {
        EXPECT_EQ(back[i].op_name, read[i].op_name);
        EXPECT_EQ(back[i].variable, read[i].variable);
        EXPECT_EQ(original_text(back[i]), original_text(read[i]));
        EXPECT_EQ(improved_text(back[i]), improved_text(read[i]));
        EXPECT_EQ(back[i].summary, read[i].summary);
        EXPECT_EQ(back[i].phase, read[i].phase);
        EXPECT_EQ(back[i].notes, read[i].notes);
    }
}

// Columns are found by name, not by position. A Seq that is not a number falls back to the row's
// position, so "x" in the second record becomes 2, and 2.9 is cut to 2.
TEST(ChangeListCsv, ReaderToleratesOtherFiles) {
    const struct {
        const char* text;
        std::vector<long long> seqs;
        std::vector<std::optional<double>> throughput;
    } cases[] = {
        // Byte-order mark, LF line ends, blank lines, columns in another order.
        {"\xEF\xBB\xBF"
         "Operation,Seq,Throughput/Hr\n\nOp 1,5,\"1,200 pcs\"\n\nOp 2,x,\n",
         {5, 2},
         {1200.0, std::nullopt}},
        // "seq" is not "Seq": numbered by position. No throughput column.
        {"seq,Operation\r\n9,Op 1\r\n0,Op 2\r\n", {1, 2}, {std::nullopt, std::nullopt}},
        // Short records read the missing columns as empty.
        {"Seq,Operation,Variable,Original,Improved,Summary,Throughput/Hr\r\n3\r\n",
         {3},
         {std::nullopt}},
        {"Seq,Operation\r\n2.9\r\n", {2}, {std::nullopt}},
    };
    for (const auto& c : cases) {
        const auto changes = parse_changes_csv(c.text);
        ASSERT_EQ(changes.size(), c.seqs.size()) << c.text;
        for (std::size_t i = 0; i < changes.size(); ++i) {
            EXPECT_EQ(changes[i].seq, c.seqs[i]) << c.text;
            EXPECT_EQ(changes[i].throughput_hr, c.throughput[i]) << c.text;
        }
    }
}

// Three refusals are told apart: nothing in the file, a header without an Operation column in
// exactly that spelling, and a valid header with no records. A byte-order mark or blank lines
// alone count as an empty file.
TEST(ChangeListCsv, ReaderRefusesWhatIsNoChangeList) {
    const std::string expected =
        "The file is not a change list: its first row must name the columns Seq, Operation, "
        "Variable, Original, Improved, Summary, Throughput/Hr, Operators req, Productivity, "
        "Phase, Notes (Operation at least).";
    const struct {
        const char* text;
        std::string error;
    } cases[] = {
        {"", "The file is empty."},
        {"\r\n\n\r\n", "The file is empty."},
        {"\xEF\xBB\xBF", "The file is empty."},
        {"a,b\r\n1,2\r\n3,4\r\n", expected},
        {"Seq,Summary,Phase\r\n1,Faster.,2\r\n", expected},
        {"operation,Variable\r\nOp 1,Cycle Time\r\n", expected},
        {"Seq,Operation,Variable\r\n", "The file holds no changes."},
    };
    for (const auto& c : cases) {
        // The exception is caught by hand so that its whole text can be compared; returning
        // without one is recorded as a failure.
        try {
            parse_changes_csv(c.text);
            ADD_FAILURE() << "read: " << c.text;
        } catch (const zal::reports::CsvError& e) {
            EXPECT_EQ(e.what(), c.error) << c.text;
        }
    }

    // The list on show stays as it was.
    TempDir dir;
    PhaseSession s;
    s.changes = sample_changes();
    // A full copy, so that a change to any compared member of the list would show.
    const auto before = s.changes;
    write_text(dir.file("other.csv"), "Operation Number,Name\r\n10,Weld\r\n20,Pack\r\n");
    const auto refused = open_csv(s, dir.file("other.csv"));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->text, "Could not open the CSV.\n\nDetails: " + expected);
    write_text(dir.file("empty.csv"), "");
    EXPECT_EQ(open_csv(s, dir.file("empty.csv"))->text,
              "Could not open the CSV.\n\nDetails: The file is empty.");
    EXPECT_EQ(s.changes, before);
}

TEST(ChangeListCsv, ExportAndOpenCommands) {
    EXPECT_EQ(export_precheck({}),
              (zal::reports::Message{zal::reports::Message::Kind::info, "Export",
                                     "There are no changes to export."}));
    TempDir dir;
    const auto changes = sample_changes();
    // The path names an existing directory, which makes opening it for writing fail.
    const auto failed = export_csv(dir.path().string(), changes); // a folder is not a file
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->text.rfind("Could not export the CSV.\n\nDetails: ", 0), 0u);

    const std::string path = dir.file("list.csv");
    // An empty result means success, here and for open_csv.
    ASSERT_FALSE(export_csv(path, changes));

    PhaseSession s;
    s.baseline_selection = "A";
    // Opening a CSV has to discard this snapshot, while the name of the selected baseline stays.
    s.baseline_snapshot = parse(R"({"operations": []})");
    s.changes = changes;
    // Reversed, the list starts with operation 30, so finding "Welding" first after opening proves
    // that the rows came from the file.
    std::reverse(s.changes.begin(), s.changes.end());
    ASSERT_FALSE(open_csv(s, path));
    EXPECT_FALSE(s.baseline_snapshot);
    EXPECT_EQ(s.baseline_selection, "A");
    ASSERT_EQ(s.changes.size(), changes.size());
    EXPECT_EQ(s.changes[0].op_name, "Welding");

    // Read KPIs are never recomputed, and a drag moves them with their rows.
    const auto kpi0 = s.changes[0].throughput_hr;
    ASSERT_TRUE(move_change(s.changes, 0, 2, s.snapshot()));
    EXPECT_EQ(s.changes[2].throughput_hr, kpi0);
    // The row that was moved takes the sequence number of its new place.
    EXPECT_EQ(s.changes[2].seq, 3);

    // The byte FF never occurs in valid UTF-8, so the file cannot be read as text.
    write_text(path, "Seq,Operation\r\n1,Op \xFF\r\n");
    const auto before = s.changes;
    const auto bad = open_csv(s, path);
    ASSERT_TRUE(bad);
    EXPECT_EQ(bad->title, "Open CSV");
    EXPECT_EQ(bad->text.rfind("Could not open the CSV.\n\nDetails: ", 0), 0u);
    EXPECT_EQ(s.changes, before);
    EXPECT_TRUE(open_csv(s, dir.file("missing.csv")));
}

TEST(ChangeListCsv, ALongerListIsRefusedAtTheRecordPastTheLimit) {
    // An endless list: the reader stops at the fourth change, never reading far past it.
    std::size_t given = 0;
    const std::string header = "Seq,Operation,Variable\r\n";
    const std::string row = "1,Op 10 - Cut,Cycle Time\r\n";
    zal::reports::CsvReader endless(
        [&]() -> std::string_view {
            // A given of 0 means nothing was handed out yet, so the header goes first and then the
            // same row forever. The views point into header and row, which have to outlive the
            // reader.
            const std::string_view piece = given == 0 ? header : row;
            given += piece.size();
            return piece;
        },
        false);
    try {
        read_changes_csv(endless, 3);
        ADD_FAILURE() << "read";
    } catch (const zal::reports::CsvError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "The file holds more than 3 changes, more than a change list holds.");
    }
    // The header is 24 bytes and each row 26, so the fourth change ends at byte 128. The limit of
    // 200 leaves room for two rows read ahead, not three.
    EXPECT_LE(given, 200u);
    // A list exactly as long as the limit is accepted.
    const std::string text = header + row + row + row;
    zal::reports::CsvReader three(zal::reports::csv_text_pieces(text), false);
    EXPECT_EQ(read_changes_csv(three, 3).size(), 3u);
}

// The note is 17 MiB long, just over the limit of 16 MiB for one field. The header counts as
// record 1, which is why the message names record 2.
TEST(ChangeListCsv, AFieldTooLargeIsRefusedWithTheListKept) {
    TempDir dir;
    write_text(dir.file("big.csv"),
               "Seq,Operation,Notes\r\n1,Op 10," + std::string(17u << 20, 'n') + "\r\n");
    PhaseSession s;
    s.changes = sample_changes();
    const auto before = s.changes;
    const auto refused = open_csv(s, dir.file("big.csv"));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->text, "Could not open the CSV.\n\nDetails: The file is too large to read: "
                             "record 2 has a field of more than 16 MiB.");
    EXPECT_EQ(s.changes, before);
}

} // namespace
