/*
 * Takes the change list out to CSV and PDF files and back, checking the dialogs, the messages and
 * the content. Paths and message answers are queued before a command runs, and afterwards the
 * tests read the recorded dialogs, shown_ and the written files. CSV files are checked by opening
 * them in a window again, PDF files by extracting their text.
 */
#include "phase_window_fixture.h"

#include "support/pdf_reader.h"

#include <QFile>
#include <QFileInfo>

namespace zal::test {
namespace {

namespace pw = phase_window;

TEST_F(PhaseWindowTest, ExportThenOpenCsvShowsTheSameTable) {
    auto& w = open(book(two_model_book()));
    w._generate_changes();
    auto& m = w.change_model();
    m.setData(m.index(0, pw::COL_PHASE), QStringLiteral("2"), Qt::EditRole);
    m.setData(m.index(2, pw::COL_PHASE), QStringLiteral("1"), Qt::EditRole);
    // The comma and the quotation marks force the writer to quote and escape this cell; a reader
    // that split on plain commas would shift the text into the wrong columns.
    m.setData(m.index(1, pw::COL_NOTES), QStringLiteral("Needs a jig, \"quick\""), Qt::EditRole);
    std::vector<QStringList> before;
    // Starts at COL_SEQ, so before[0] holds that column; the comparison further down subtracts
    // COL_SEQ to find the matching entry.
    for (int c = pw::COL_SEQ; c < pw::COLUMN_COUNT; ++c) {
        before.push_back(column(c));
    }
    const QString csv = file("changes.csv");
    dialogs_.queue_path(csv);
    w._export_csv();
    const auto save = dialogs_.records_of(QStringLiteral("save_file"));
    ASSERT_EQ(save.size(), 1U);
    EXPECT_EQ(save[0].detail, QStringLiteral("CSV (*.csv)"));
    ASSERT_TRUE(QFileInfo::exists(csv));

    // A fresh window with no models reads the file back.
    delete window_.data();
    // With no models in the book, the rows can only come from the file, not from a newly generated
    // list.
    auto& fresh = open(book("{\"models\": {}}", "empty.zal"));
    dialogs_.queue_path(csv);
    fresh._open_csv();
    const auto opened = dialogs_.records_of(QStringLiteral("open_file"));
    ASSERT_EQ(opened.size(), 1U);
    EXPECT_EQ(opened[0].title, QStringLiteral("Open CSV"));
    EXPECT_EQ(opened[0].detail, QStringLiteral("CSV files (*.csv);;All files (*.*)"));
    // Stops here if rows are missing, before the columns are compared one by one.
    ASSERT_EQ(fresh.change_model().rowCount(), 3);
    for (int c = pw::COL_SEQ; c < pw::COLUMN_COUNT; ++c) {
        EXPECT_EQ(column(c), before[static_cast<std::size_t>(c - pw::COL_SEQ)]) << "column " << c;
    }
}

TEST_F(PhaseWindowTest, CsvCommandMessages) {
    auto& w = open(book(two_model_book()));
    answer_messages(1);
    w._export_csv();
    EXPECT_EQ(shown_,
              (std::vector<ShownMessage>{{"info", "Export", "There are no changes to export."}}));
    EXPECT_TRUE(dialogs_.records_of(QStringLiteral("save_file")).empty()) << "no file asked for";

    // A file that is not UTF-8 is refused and the list on show stays.
    w._generate_changes();
    const QString bad = file("bad.csv");
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The bytes 0xFF and 0xFE never occur in UTF-8. The header does name Operation, so the
    // encoding is the only reason left to refuse the file.
    f.write("Seq,Operation\n1,\xff\xfe\n");
    f.close();
    shown_.clear();
    answer_messages(1);
    dialogs_.queue_path(bad);
    w._open_csv();
    ASSERT_EQ(shown_.size(), 1U);
    EXPECT_EQ(shown_[0].kind, "error");
    EXPECT_EQ(shown_[0].title, "Open CSV");
    // Only the fixed start of the message is compared; the details after it are left open.
    EXPECT_TRUE(shown_[0].text.starts_with("Could not open the CSV.\n\nDetails: "));
    EXPECT_EQ(w.change_model().rowCount(), 3);

    // Writing below a file, as if it were a folder.
    shown_.clear();
    answer_messages(1);
    dialogs_.queue_path(file("book.zal/out.csv"));
    w._export_csv();
    ASSERT_EQ(shown_.size(), 1U);
    EXPECT_EQ(shown_[0].title, "Export");
    EXPECT_TRUE(shown_[0].text.starts_with("Could not export the CSV.\n\nDetails: "));

    // Cancelling either dialog does nothing.
    dialogs_.queue_path({});
    w._open_csv();
    dialogs_.queue_path({});
    w._export_csv();
    EXPECT_EQ(w.change_model().rowCount(), 3);
}

TEST_F(PhaseWindowTest, PhasePlanMessagesAndDialog) {
    auto& w = open(book(two_model_book()));
    answer_messages(1);
    // With an empty list the command must stop at the message, before it asks where to save.
    w._generate_phase_plan();
    EXPECT_EQ(shown_,
              (std::vector<ShownMessage>{
                  {"info", "Phase Report", "There are no changes to generate the report."}}));
    EXPECT_TRUE(dialogs_.records_of(QStringLiteral("save_file")).empty());

    w._generate_changes();
    shown_.clear();
    const QString pdf = file("plan.pdf");
    dialogs_.queue_path(pdf);
    // Success is reported in a message too, so an answer has to be ready for it just as for an
    // error.
    answer_messages(1);
    w._generate_phase_plan();
    const auto save = dialogs_.records_of(QStringLiteral("save_file"));
    ASSERT_EQ(save.size(), 1U);
    EXPECT_EQ(save[0].title, QStringLiteral("Export Phase Report to PDF"));
    EXPECT_EQ(save[0].detail, QStringLiteral("PDF (*.pdf)"));
    EXPECT_EQ(shown_, (std::vector<ShownMessage>{
                          {"info", "Phase Report", "Report generated successfully."}}));
    const PdfContent content = read_pdf(pdf);
    // Text is looked up only in a PDF that could be loaded; otherwise the checks below would
    // report missing words instead of an unreadable file.
    ASSERT_TRUE(content.loaded);
    // Model A of the book is the baseline and B the improved one; swapping the two would fail
    // here.
    EXPECT_TRUE(content.text().contains(QStringLiteral("Baseline Model: A")));
    EXPECT_TRUE(content.text().contains(QStringLiteral("Improved Model: B")));

    shown_.clear();
    // The path lies below a file, so the PDF cannot be written; the command has to report that and
    // keep the list.
    dialogs_.queue_path(file("book.zal/plan.pdf"));
    answer_messages(1);
    w._generate_phase_plan();
    ASSERT_EQ(shown_.size(), 1U);
    EXPECT_EQ(shown_[0].kind, "error");
    EXPECT_TRUE(shown_[0].text.starts_with("Could not generate the PDF.\n\nDetails: "))
        << shown_[0].text;
    EXPECT_EQ(w.change_model().rowCount(), 3) << "the list is unaffected";
}

TEST_F(PhaseWindowTest, PhasePlanFromAnOpenedCsvUsesTheFilesKpis) {
    const QString csv = file("read.csv");
    // "1,234 pcs" is quoted because of its comma. The book's models are open as well, but the
    // figures given here must be the ones that reach the plan.
    write_text(csv.toStdString(),
               "Seq,Operation,Variable,Original,Improved,Summary,Throughput/Hr,Operators req,"
               "Productivity,Phase,Notes\r\n"
               "1,Op 10 - Cut,Cycle Time,45.00 s,40.00 s,Faster cut.,\"1,234 pcs\",7.25 ops,"
               "21.25 pcs/op,1,Buy blades\r\n");
    auto& w = open(book(two_model_book()));
    dialogs_.queue_path(csv);
    w._open_csv();
    ASSERT_EQ(w.change_model().rowCount(), 1);
    EXPECT_EQ(column(pw::COL_TPH), QStringList{QStringLiteral("1,234 pcs")});
    const QString pdf = file("from_csv.pdf");
    dialogs_.queue_path(pdf);
    answer_messages(1);
    w._generate_phase_plan();
    ASSERT_EQ(shown_.size(), 1U);
    EXPECT_EQ(shown_[0].text, "Report generated successfully.");
    const PdfContent content = read_pdf(pdf);
    ASSERT_TRUE(content.loaded);
    const QString text = content.text();
    // 7.25 lies exactly halfway between two one-decimal values, so it may print as 7.3 or 7.2
    // depending on the rounding rule; both are accepted.
    EXPECT_TRUE(text.contains(QStringLiteral("7.3")) || text.contains(QStringLiteral("7.2")))
        << text.toStdString();
    // Productivity is printed with four decimals, so 21.25 becomes 21.2500.
    EXPECT_TRUE(text.contains(QStringLiteral("21.2500"))) << text.toStdString();
    // The pieces per day come back from the file for the phase and the overall result.
    EXPECT_EQ(text.count(QStringLiteral("1,234.0")), 2) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Buy blades")));
    EXPECT_TRUE(text.contains(QStringLiteral("Phase #1")));
}

} // namespace
} // namespace zal::test
