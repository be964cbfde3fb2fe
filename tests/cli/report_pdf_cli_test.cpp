/*
 * Runs the diff and playbook commands on a small workbook and checks the PDF reports they write,
 * read back as lines of text. Each test takes exit status, standard output and standard error from
 * cli(); read() then checks a report and returns its pages. The changes for diff come from two
 * models of the workbook or from a CSV list, and one test feeds the CSV that diff wrote back into
 * diff. Failing runs must exit with 2 and print nothing on standard output.
 */
#include "cli/cli_fixture.h"
#include "support/pdf_reader.h"

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <filesystem>

namespace {

using zal::test::lines_of;

// Better differs from Base in two cycle times, 45 to 40 s at operation 10 and 20 to 18 s at
// operation 30, so diff must list two changes. Equipment of 2, 3, 0.5 and 0.5 gives the playbook
// five full lines and two halves. The & and <> in the first name would come out altered if a
// report took names as markup.
const char* const WORKBOOK_JSON = R"({"models": {
  "Base": {"operations": [
    {"op_num": 10, "op_name": "Cut & <Saw>", "equipment_available": 2, "cycle_time_sec": 45},
    {"op_num": 20, "op_name": "Weld", "equipment_available": 3, "cycle_time_sec": 30},
    {"op_num": 30, "op_name": "Paint", "equipment_available": 0.5, "cycle_time_sec": 20},
    {"op_num": 40, "op_name": "Pack", "equipment_available": 0.5, "cycle_time_sec": 20}]},
  "Better": {"operations": [
    {"op_num": 10, "op_name": "Cut & <Saw>", "equipment_available": 2, "cycle_time_sec": 40},
    {"op_num": 20, "op_name": "Weld", "equipment_available": 3, "cycle_time_sec": 30},
    {"op_num": 30, "op_name": "Paint", "equipment_available": 0.5, "cycle_time_sec": 18},
    {"op_num": 40, "op_name": "Pack", "equipment_available": 0.5, "cycle_time_sec": 20}]}
}})";

class ReportPdfCli : public zal::test::CliTest {
protected:
    ReportPdfCli() : CliTest(WORKBOOK_JSON) {}

    // The checks are EXPECT because ASSERT cannot be used in a function that returns a value, so
    // the content comes back even when a check has failed.
    zal::test::PdfContent read(const std::string& path) {
        EXPECT_EQ(zal::test::qpdf_problems(path, dir_.file("qpdf.txt")), "");
        auto c = zal::test::read_pdf(QString::fromStdString(path));
        EXPECT_TRUE(c.loaded) << path;
        return c;
    }
};

// A list read from its file keeps its figures: a phase shows its last row's, and the overall
// result is the last row of the list, whatever phase it belongs to.
TEST_F(ReportPdfCli, DiffFromACsvSumsUpWithTheListsLastFigures) {
    const std::string csv = dir_.file("plan.csv");
    // Rows 1 and 3 belong to phase 1 and row 2 to none. The last row's 950 is neither the highest
    // figure nor the sum, so a report that took the maximum or added up would fail.
    zal::test::write_text(
        csv,
        "Seq,Operation,Variable,Original,Improved,Summary,Throughput/Hr,Operators req,"
        "Productivity,Phase,Notes\r\n"
        "1,Op 10 - Cut,Cycle Time,45.00 s,40.00 s,Faster cut.,900 pcs,4.00 ops,28.13 pcs/op,1,\r\n"
        "2,Op 20 - Weld,Cycle Time,30.00 s,25.00 s,Faster weld.,\"1,000 pcs\",4.00 ops,"
        "31.25 pcs/op,,\r\n"
        "3,Op 30 - Paint,Cycle Time,20.00 s,18.00 s,Faster paint.,950 pcs,4.00 ops,"
        "29.69 pcs/op,1,\r\n");
    const std::string pdf = dir_.file("out/plan.pdf");
    const auto r = cli({"diff", "--from-csv", csv, "--pdf", pdf});
    ASSERT_EQ(r.status, 0) << r.err;
    const QStringList got = lines_of(read(pdf).text());
    const QString all = got.join(QLatin1Char('\n'));
    // 29.6900 is the file's own 29.69 with more decimals. Worked out anew from 950 pieces, 4
    // operators and 8 hours it would read 29.6875.
    EXPECT_TRUE(got.contains(QStringLiteral("Results after completing Phase #1 950.0 4.0 29.6900")))
        << all.toStdString();
    EXPECT_TRUE(got.contains(
        QStringLiteral("Results after completing unassigned changes 1,000.0 4.0 31.2500")))
        << all.toStdString();
    EXPECT_TRUE(got.contains(
        QStringLiteral("OVERALL Results after completing all phases 950.0 4.0 29.6900")))
        << all.toStdString();
}

TEST_F(ReportPdfCli, DiffWritesThePhaseReportOfTheDetectedList) {
    const std::string pdf = dir_.file("out/phase.pdf");
    const std::string csv = dir_.file("out/changes.csv");
    const auto r = cli(
        {"diff", book_, "--baseline", "Base", "--improved", "Better", "--pdf", pdf, "--csv", csv});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, ""); // nothing but the command's own errors on stderr
    EXPECT_EQ(boost::json::parse(r.out).as_array().size(), 2u);
    const auto c = read(pdf);
    ASSERT_EQ(c.pages.size(), 1u);
    // Sizes are in points, 72 to the inch: 11 by 8.5 inches, a Letter page on its side.
    EXPECT_DOUBLE_EQ(c.pages[0].size.width(), 792.0);
    EXPECT_DOUBLE_EQ(c.pages[0].size.height(), 612.0);
    const QString text = c.text();
    // The texts are listed in reading order, from the model names through the changes to the
    // totals; a negative position in the loop below fails the test.
    const auto at = zal::test::positions_in_order(
        text,
        {QStringLiteral("Baseline Model: Base"), QStringLiteral("Improved Model: Better"),
         QStringLiteral("Current operation conditions"), QStringLiteral("OP 10 - Cut & <Saw>"),
         QStringLiteral("Unassigned"), QStringLiteral("OP 30 - Paint"),
         QStringLiteral("Results after completing unassigned changes"), QStringLiteral("RESULTS"),
         QStringLiteral("OVERALL"), QStringLiteral("VARIATION")});
    for (auto a : at) {
        EXPECT_GE(a, 0) << text.toStdString();
    }

    // The same list read back from its CSV file: its pieces per day come back, while the
    // baseline, the pieces per hour and the variation are not in it and stay empty.
    const std::string again = dir_.file("out/from_csv.pdf");
    const auto r2 = cli({"diff", "--from-csv", csv, "--pdf", again});
    ASSERT_EQ(r2.status, 0) << r2.err;
    EXPECT_EQ(boost::json::parse(r2.out).as_array().size(), 2u);
    const QStringList got = lines_of(read(again).text());
    EXPECT_TRUE(got.contains(QStringLiteral("Baseline Current operation conditions")))
        << got.join(QLatin1Char('\n')).toStdString();
    // Operation 40 still needs 20 s on half a machine, 40 s a piece, so the improved line makes
    // 28,800 / 40 = 720 pieces in 8 hours. With 2 + 3 + 0.5 + 0.5 = 6 operators that is 720 / (6 x
    // 8) = 15 pieces per operator hour.
    EXPECT_TRUE(got.contains(
        QStringLiteral("OVERALL Results after completing all phases 720.0 6.0 15.0000")))
        << got.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(got.contains(QStringLiteral("VARIATION Variation vs baseline")))
        << got.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(got.join(QLatin1Char('\n')).contains(QStringLiteral("Baseline Model")));
}

TEST_F(ReportPdfCli, PlaybookWithAndWithoutChosenOperators) {
    const std::string plain = dir_.file("plain.pdf");
    auto r = cli({"playbook", book_, "--model", "Base", "--pdf", plain});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    QStringList got = lines_of(read(plain).text());
    // Cut's 2 machines take operators A and B and Weld's 3 take C, D and E, so E is the last full
    // line. The halves have no operator yet, which keeps Paint off the page.
    EXPECT_TRUE(got.contains(QStringLiteral("OP A Cut & <Saw> 100% 100%")))
        << got.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(got.contains(QStringLiteral("OP E Weld 100% 100%")));
    EXPECT_FALSE(got.join(QLatin1Char('\n')).contains(QStringLiteral("Paint")));

    // Lines 6 and 7 are the two halves; both take Operator F, as in the window.
    const std::string chosen = dir_.file("chosen.pdf");
    // The lower-case f counts as F, and the two halves of 50% fill F to 100%.
    r = cli({"playbook", book_, "--model", "Base", "--assign", "6=F", "--assign", "7=f", "--pdf",
             chosen});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto lines = boost::json::parse(r.out).at("lines").as_array();
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[5].at("operator"), "Operator F");
    EXPECT_EQ(lines[6].at("operator"), "Operator F");
    got = lines_of(read(chosen).text());
    EXPECT_TRUE(got.contains(QStringLiteral("OP F Paint 50% Pack 50% 100%")))
        << got.join(QLatin1Char('\n')).toStdString();
}

TEST_F(ReportPdfCli, BadAssignmentsAndFailedWritesExitTwoWithoutOutput) {
    // A plain file where a folder is needed: the last run below asks for a report inside it.
    zal::test::write_text(dir_.file("plain"), "a file, not a folder");
    const std::string pdf = dir_.file("never.pdf");
    const struct {
        std::vector<std::string> args;
        const char* error;
    } cases[] = {
        {{"--assign", "1=F"}, "line 1 is a full line"},
        {{"--assign", "6=A"}, "Operator A is not offered on line 6 (offered: Operator F)"},
        {{"--assign", "8=F"}, "no line 8"},
        {{"--assign", "six=F"}, "--assign needs LINE=LETTER"},
        {{"--assign", "6=F1"}, "--assign needs LINE=LETTER"},
        {{"--assign", "6=FF"}, "Operator FF is not offered on line 6 (offered: Operator F)"},
    };
    for (const auto& tc : cases) {
        std::vector<std::string> args = {"playbook", book_, "--model", "Base", "--pdf", pdf};
        args.insert(args.end(), tc.args.begin(), tc.args.end());
        const auto r = cli(args);
        EXPECT_EQ(r.status, 2) << tc.error;
        EXPECT_NE(r.err.find(tc.error), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_FALSE(std::filesystem::exists(pdf));
    }

    const auto r = cli({"diff", book_, "--baseline", "Base", "--improved", "Better", "--pdf",
                        dir_.file("plain") + "/phase.pdf"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    // One line break means the failure is told in a single line.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(zal::test::read_text(dir_.file("plain")), "a file, not a folder");
}

TEST_F(ReportPdfCli, PlaybookWithoutLinesWritesNoPdf) {
    // Equipment of 0 yields no playbook lines, so the report has nothing to show.
    zal::test::write_text(book_, R"({"models": {"Empty": {"operations": [
        {"op_name": "Idle", "equipment_available": 0}]}}})");
    const std::string pdf = dir_.file("empty.pdf");
    const std::string csv = dir_.file("empty.csv");
    // Asking for a CSV as well must not change the outcome: neither file may be left behind.
    for (const auto& extra : {std::vector<std::string>{}, std::vector<std::string>{"--csv", csv}}) {
        std::vector<std::string> args = {"playbook", book_, "--model", "Empty", "--pdf", pdf};
        args.insert(args.end(), extra.begin(), extra.end());
        const auto r = cli(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, "zalvenn-cli: No hay datos para generar el reporte.\n");
        EXPECT_EQ(r.out, "");
        EXPECT_FALSE(std::filesystem::exists(pdf));
        EXPECT_FALSE(std::filesystem::exists(csv));
    }
    // The CSV alone still gets its header, as the window's Save CSV writes it.
    const auto r = cli({"playbook", book_, "--model", "Empty", "--csv", csv});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(zal::test::read_text(csv),
              "Operation Number,Operation,Operator Quantity,Operator\r\n");
}

} // namespace
