/*
 * Checks where the tool's output goes and what it refuses to write. An output that names an input
 * or another output, an option with an empty file name, and a horizon too long to compute end with
 * status 2 and nothing on standard output. Pipes, links and "-" are written into rather than
 * replaced. Cells that a spreadsheet would run as formulas, and negative zero, are checked in the
 * text itself. Tests share the fixture's folder and workbook, and diff() builds the command line
 * that several of them extend.
 */
#include "cli/cli_fixture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using zal::test::read_text;
using zal::test::write_text;

const char* const WORKBOOK_JSON = R"({"models": {
  "Base": {"operations": [
    {"op_num": 10, "op_name": "Cut", "equipment_available": 2, "cycle_time_sec": 45},
    {"op_num": 20, "op_name": "Weld", "equipment_available": 2.5, "cycle_time_sec": 30}]},
  "Better": {"operations": [
    {"op_num": 10, "op_name": "Cut", "equipment_available": 2, "cycle_time_sec": 40},
    {"op_num": 20, "op_name": "Weld", "equipment_available": 2.5, "cycle_time_sec": 30}]}
}})";

class OutputCli : public zal::test::CliTest {
protected:
    OutputCli() : CliTest(WORKBOOK_JSON) {}

    // The two models differ in one figure, the cycle time of Cut (45 against 40), so the command
    // has a change to write.
    std::vector<std::string> diff(std::vector<std::string> more) const {
        std::vector<std::string> args = {"diff", book_,        "--baseline",
                                         "Base", "--improved", "Better"};
        args.insert(args.end(), more.begin(), more.end());
        return args;
    }

    // The folder's file names but the fixture's own, sorted.
    std::vector<std::string> files() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_.path())) {
            // A run leaves its standard error in this file, so counting it would make the folder
            // look changed after the first refused command.
            if (e.path().filename() != "stderr.txt") {
                names.push_back(e.path().filename().string());
            }
        }
        // directory_iterator gives no fixed order, and the lists are compared element by element.
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(OutputCli, AnOutputThatIsAnInputOrAnotherOutputIsRefused) {
    const std::string link = dir_.file("link.zal");
    fs::create_symlink(book_, link);
    const std::string hard = dir_.file("hard.zal");
    // A hard link is the same file under a second name with no link to follow, so comparing
    // resolved paths would miss it; the file's identity has to be compared.
    fs::create_hard_link(book_, hard);
    const std::string changes = dir_.file("changes.csv");
    write_text(changes, "Seq,Operation,Variable\r\n1,Op 10 - Cut,Cycle Time\r\n");
    // This file is never created, so a clash between two outputs has to be found from their names,
    // before either exists.
    const std::string x = dir_.file("x.out");
    const std::string tail = "; choose another file (nothing was written)\n";
    const struct {
        std::vector<std::string> args;
        std::string error;
    } cases[] = {
        {diff({"--csv", book_}), "--csv '" + book_ + "' names the workbook '" + book_ + "'"},
        {diff({"--pdf", book_}), "--pdf '" + book_ + "' names the workbook '" + book_ + "'"},
        {diff({"--csv", link}), "--csv '" + link + "' names the workbook '" + book_ + "'"},
        {{"playbook", book_, "--model", "Base", "--pdf", book_},
         "--pdf '" + book_ + "' names the workbook '" + book_ + "'"},
        {{"playbook", book_, "--model", "Base", "--csv", hard},
         "--csv '" + hard + "' names the workbook '" + book_ + "'"},
        {{"compute", book_, "--model", "Base", "--pdf", link},
         "--pdf '" + link + "' names the workbook '" + book_ + "'"},
        {diff({"--csv", x, "--pdf", x}),
         "--pdf '" + x + "' names the same file as --csv '" + x + "'"},
        {diff({"--csv", "-", "--pdf", "-"}), "--pdf '-' names the same file as --csv '-'"},
        {{"diff", "--from-csv", changes, "--csv", changes},
         "--csv '" + changes + "' names --from-csv '" + changes + "'"},
    };
    // Taken after the links and the change list are made, so a later difference can only come from
    // a refused run, such as a half-written output or a leftover temporary file.
    const std::vector<std::string> before = files();
    for (const auto& c : cases) {
        const auto r = cli(c.args);
        EXPECT_EQ(r.status, 2) << c.error;
        EXPECT_EQ(r.err, "zalvenn-cli: " + c.error + tail);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(read_text(book_), WORKBOOK_JSON);
        EXPECT_EQ(files(), before) << c.error;
    }
}

TEST_F(OutputCli, AnEmptyFileNameSaysWhichOption) {
    // For an output the message offers "-" as a way out; for --from-csv, which is read, it asks
    // for a file name only.
    const struct {
        std::vector<std::string> args;
        const char* error;
    } cases[] = {
        {{"diff", book_, "--baseline", "Base", "--improved", "Better", "--csv", ""},
         "zalvenn-cli: option '--csv' is empty; give it a file name, or - for standard output\n"},
        {{"playbook", book_, "--model", "Base", "--pdf", ""},
         "zalvenn-cli: option '--pdf' is empty; give it a file name, or - for standard output\n"},
        {{"compute", book_, "--model", "Base", "--pdf", ""},
         "zalvenn-cli: option '--pdf' is empty; give it a file name, or - for standard output\n"},
        {{"diff", "--from-csv", ""},
         "zalvenn-cli: option '--from-csv' is empty; give it a file name\n"},
    };
    for (const auto& c : cases) {
        const auto r = cli(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, c.error);
        EXPECT_EQ(r.out, "");
    }
}

TEST_F(OutputCli, APipeIsWrittenIntoAndADashIsStandardOutput) {
    const std::string csv = dir_.file("changes.csv");
    ASSERT_EQ(cli(diff({"--csv", csv})).status, 0);
    // The bytes of an ordinary file are the yardstick for the pipe, the dash and the link below.
    const std::string expected = read_text(csv);
    ASSERT_EQ(expected.rfind("Seq,Operation,Variable,", 0), 0u) << expected;

    // A pipe, and a link to one, stay what they are; the reader gets the file.
    const std::string fifo = dir_.file("pipe.csv");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string fifo_link = dir_.file("pipe_link.csv");
    fs::create_symlink(fifo, fifo_link);
    // Opening a pipe for writing waits until a reader has it open, so the test holds it open
    // first. On Linux O_RDWR opens it at once with no other end present, and O_NONBLOCK makes the
    // later read return instead of hanging when the tool wrote nothing. The short file fits in the
    // pipe's buffer, so the tool can finish before anything is read.
    const int reader = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    for (const std::string& target : {fifo, fifo_link}) {
        const auto r = cli(diff({"--csv", target}));
        EXPECT_EQ(r.status, 0) << r.err;
        struct stat st {};
        ASSERT_EQ(::stat(fifo.c_str(), &st), 0);
        // An output put in place by renaming a finished file over the name would leave a regular
        // file here, and the reader would get nothing.
        EXPECT_TRUE(S_ISFIFO(st.st_mode)) << target;
        // The 16 spare bytes let surplus output show up as a mismatch instead of being cut off
        // unseen.
        std::string got(expected.size() + 16, '\0');
        const ssize_t n = ::read(reader, got.data(), got.size());
        // A failed read gives -1, which becomes an empty string and so fails the comparison.
        got.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
        EXPECT_EQ(got, expected) << target;
    }
    ::close(reader);
    EXPECT_TRUE(fs::is_symlink(fifo_link));

    // "-" is standard output, which the file then has alone.
    auto r = cli(diff({"--csv", "-"}));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, expected);
    EXPECT_FALSE(fs::exists(dir_.file("-")));

    // A link to this process's standard output is written into: the file, then the JSON.
    const std::string out_link = dir_.file("stdout.csv");
    // /proc/self is looked up by the process that opens it, so the link leads to the tool's own
    // standard output, not the test's.
    fs::create_symlink("/proc/self/fd/1", out_link);
    r = cli(diff({"--csv", out_link}));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.substr(0, expected.size()), expected);
    // The CSV must be out in full before the JSON begins; otherwise the two would mix in one
    // stream.
    EXPECT_EQ(r.out.substr(expected.size(), 2), "[\n");
    EXPECT_TRUE(fs::is_symlink(out_link));
}

TEST_F(OutputCli, AFormulaInACellIsWrittenAsText) {
    const std::string formulas = dir_.file("formulas.zal");
    // The json delimiter is needed because the formula contains )" and would end a plain raw
    // string early.
    write_text(formulas, R"json({"models": {
      "A": {"operations": [{"op_num": 10, "op_name": "=HYPERLINK(\"http://x\";\"y\")",
                            "equipment_available": 1, "operators_per_equipment": 1,
                            "cycle_time_sec": 45}]},
      "B": {"operations": [{"op_num": 10, "op_name": "@Cut", "cycle_time_sec": 40}]}}})json");
    const std::string playbook = dir_.file("playbook.csv");
    ASSERT_EQ(cli({"playbook", formulas, "--model", "A", "--csv", playbook}).status, 0);
    // The apostrophe makes the cell text. As the name contains quotes, the whole cell is quoted
    // and each inner quote is doubled, with the apostrophe inside the outer quotes.
    EXPECT_EQ(read_text(playbook), "Operation Number,Operation,Operator Quantity,Operator\r\n"
                                   "10,\"'=HYPERLINK(\"\"http://x\"\";\"\"y\"\")\",1,-\r\n");
    const std::string changes = dir_.file("changes.csv");
    ASSERT_EQ(
        cli({"diff", formulas, "--baseline", "A", "--improved", "B", "--csv", changes}).status, 0);
    const std::string text = read_text(changes);
    EXPECT_NE(text.find(",'@Cut,"), std::string::npos) << text;
    EXPECT_EQ(text.find(",=HYPERLINK"), std::string::npos) << text;

    // Read back, the list shows the names as they were.
    const auto r = cli({"diff", "--from-csv", changes});
    ASSERT_EQ(r.status, 0) << r.err;
    // The apostrophe belongs to the CSV only: reading the list takes it off again, so a name
    // survives the round trip unchanged.
    EXPECT_NE(r.out.find("\"after\": \"@Cut\","), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("\"'@Cut\""), std::string::npos) << r.out;
}

TEST_F(OutputCli, AHorizonWhoseFiguresOverflowIsRefused) {
    // Base makes 2 x 28,800 / 45 = 1,280 pieces a day, and 1,280 x 1e308 is beyond the largest
    // double, about 1.8e308. Without --model the refusal still names the model at fault.
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"compute", book_, "--model", "Base", "--days", "1e308"},
             {"compute", book_, "--days", "1e308"},
             {"analyse", book_, "--model", "Base", "--days", "1e308"},
         }) {
        const auto r = cli(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, "zalvenn-cli: Model 'Base': the figures over 1e308 days are too large to "
                         "compute; give a shorter --days\n");
        EXPECT_EQ(r.out, "");
    }
    // A very long horizon is still accepted while its figures fit: 1,280 x 1e9 is about 1.3e12.
    const auto r = cli({"compute", book_, "--model", "Base", "--days", "1e9"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\"days\": 1000000000.0"), std::string::npos) << r.out;
}

TEST_F(OutputCli, NegativeZeroPrintsAsZero) {
    write_text(book_, R"({"models": {
      "Base": {"operations": [{"op_num": 10, "op_name": "Cut", "cycle_time_sec": -0.0}]},
      "Better": {"operations": [{"op_num": 10, "op_name": "Cut", "cycle_time_sec": 40}]}}})");
    const auto r = cli(diff({}));
    ASSERT_EQ(r.status, 0) << r.err;
    // Checked as text because -0.0 and 0.0 compare equal as numbers, so parsing the JSON would
    // hide the sign.
    EXPECT_NE(r.out.find("\"before\": 0.0,"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find(": -0.0"), std::string::npos) << r.out;
}

} // namespace
