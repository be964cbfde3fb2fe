/*
 * Exports model reports to PDF through the real window, reads the files back and compares their
 * text, layout and chart image with what the tab shows. The fixture writes a workbook to a
 * temporary folder, opens the window on it and answers the save dialog from a script, so a test
 * calls open(), then export_to(), then read(). The expected row texts come from the live process
 * sheet, which ties the page to the window, and a few literal figures pin the window itself. Where
 * ZAL_CLI_PATH is defined, the command-line program runs on the same kind of workbook and its PDF,
 * output and exit code are checked too.
 */
#include "model_tab/model_app.h"

#include "engine/workbook.h"
#include "model_tab/chart/throughput_chart.h"
#include "model_tab/parts/kpi_strip.h"
#include "model_tab/parts/process_sheet.h"
#include "support/pdf_reader.h"
#include "support/scripted_dialog_service.h"
#include "support/temp_dir.h"
#include "support/worked_example.h"

#include <boost/json.hpp>

#include <QDir>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>

namespace {

using namespace zal;
using boost::json::object;
using boost::json::parse;
using zal::test::lines_of;
using zal::test::PdfContent;

// The last entry is searched for just before the card values, so it must stay the title that the
// report prints last.
const QStringList CARD_TITLES = {
    QStringLiteral("Number of Days"),     QStringLiteral("Scheduled Hours per Day"),
    QStringLiteral("Total Throughput"),   QStringLiteral("Throughput per Hour"),
    QStringLiteral("Operators Required"), QStringLiteral("Indirect Labor"),
    QStringLiteral("Productivity"),       QStringLiteral("Bottleneck")};

// The system's temporary folder pointed at a folder of the test's own while it runs, so the
// chart image of an export can be looked for.
class ScopedTempFolder {
public:
    // The old value is read in the initializer, before the body overwrites TMPDIR. The folder is
    // created as well, since the emptiness checks need an existing one.
    explicit ScopedTempFolder(const std::string& folder) : previous_(qgetenv("TMPDIR")) {
        std::filesystem::create_directories(folder);
        qputenv("TMPDIR", QByteArray::fromStdString(folder));
    }
    ~ScopedTempFolder() {
        // qgetenv gives an empty array both for an unset and for an empty variable, so either case
        // ends up unset.
        if (previous_.isEmpty()) {
            qunsetenv("TMPDIR");
        } else {
            qputenv("TMPDIR", previous_);
        }
    }
    // A copy would restore the variable a second time, possibly while another scope still relies
    // on its own folder.
    ScopedTempFolder(const ScopedTempFolder&) = delete;
    ScopedTempFolder& operator=(const ScopedTempFolder&) = delete;

private:
    QByteArray previous_;
};

class ModelReportExport : public ::testing::Test {
protected:
    // The window is destroyed first, so a dialog it asks for while closing still counts among the
    // unanswered ones. googletest calls this after a fatal failure in the test body too.
    void TearDown() override {
        app_.reset();
        EXPECT_EQ(dialogs_.unanswered(), QStringList()) << "dialogs without a scripted answer";
    }

    // The workbook must be on disk before the window is built from its path. A second call in the
    // same test rewrites the file and replaces the window. A failed ASSERT here leaves only this
    // helper, not the calling test.
    void open(const object& models) {
        object book;
        book["models"] = models;
        save_json_file(path_, book);
        app_ = std::make_unique<ModelApp>(dialogs_, QString::fromStdString(path_));
        app_->resize(1500, 950);
        app_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(app_.get()));
    }

    // Exports to `pdf` through the scripted save dialog and returns the messages shown.
    std::vector<DialogRecord> export_to(const std::string& pdf) {
        // Clearing comes before queueing, so the records returned belong to this export alone and
        // the new answer stays queued.
        dialogs_.clear();
        dialogs_.queue_path(QString::fromStdString(pdf));
        app_->export_to_pdf();
        return dialogs_.records_of(QStringLiteral("message_dialog"));
    }

    // The checks here don't stop the test, so a PDF that failed to load is still returned; callers
    // assert the page count before they index pages.
    PdfContent read(const std::string& pdf) {
        EXPECT_EQ(zal::test::qpdf_problems(pdf, dir_.file("qpdf.txt")), "");
        auto c = zal::test::read_pdf(QString::fromStdString(pdf));
        EXPECT_TRUE(c.loaded) << pdf;
        return c;
    }

    // The sheet row as one line of the PDF's text: the non-empty cells, one blank apart.
    QString row_line(int r) const {
        // Empty cells are skipped because they leave no text on the page. A blank operation has an
        // empty name, so its line starts "0 1.00" with nothing between. Needs an open window and
        // an existing row.
        QStringList cells;
        for (const auto& c : app_->process_sheet()->rows()[r]) {
            if (!c.isEmpty()) {
                cells << c;
            }
        }
        return cells.join(QLatin1Char(' '));
    }

    // Declaration order matters: path_ is built from dir_, and app_ works with dialogs_, so the
    // window must be destroyed before the dialogs and the folder.
    test::TempDir dir_;
    std::string path_ = dir_.file("book.zal");
    ScriptedDialogService dialogs_;
    std::unique_ptr<ModelApp> app_;
};

TEST_F(ModelReportExport, WorkedExampleAsTheTabShowsItAfterAFreshRun) {
    open(object{{"Line A", test::worked_example_model()}});
    // Typed but not yet run: the export runs first.
    app_->kpi_strip()->indirect_field()->setText(QStringLiteral("2"));
    // Guards the premise: had the run already happened, the export would have nothing left to
    // bring up to date and the test would prove nothing about it.
    ASSERT_TRUE(app_->autorun_pending());

    const std::string pdf = dir_.file("worked.pdf");
    const auto shown = export_to(pdf);
    // Exactly one message is expected, and the fatal check also protects the indexing below.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, QStringLiteral("Done"));
    EXPECT_EQ(shown[0].text, QStringLiteral("PDF exported successfully."));
    const auto asked = dialogs_.records_of(QStringLiteral("save_file"));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].title, QStringLiteral("Export to PDF"));
    // The suggested file name is the model's name followed by " report.pdf".
    EXPECT_EQ(asked[0].text, QStringLiteral("Line A report.pdf"));
    EXPECT_EQ(asked[0].detail, QStringLiteral("PDF files (*.pdf)"));

    const auto c = read(pdf);
    ASSERT_EQ(c.pages.size(), 1u);
    // A4 landscape in points: 297 mm * 72 / 25.4 = 841.89 and 210 mm * 72 / 25.4 = 595.28.
    EXPECT_NEAR(c.pages[0].size.width(), 841.89, 0.01);
    EXPECT_NEAR(c.pages[0].size.height(), 595.28, 0.01);
    const QString text = lines_of(c.text()).join(QLatin1Char('\n'));

    QStringList cards;
    for (int i = 0; i < KpiStrip::CARD_COUNT; ++i) {
        cards << app_->kpi_strip()->value_text(static_cast<KpiStrip::Card>(i));
    }
    // The figures hang together: 1,286.604 pcs over 8 hours is 161 per hour, and over (6 + 2
    // people) * 8 hours = 64 it is 20.1032. The typed 2 is part of that divisor, so a stale run
    // would show another productivity.
    EXPECT_EQ(cards, (QStringList{QStringLiteral("1.00"), QStringLiteral("8.00"),
                                  QStringLiteral("1,287 pcs"), QStringLiteral("161 pcs/hour"),
                                  QStringLiteral("6.00"), QStringLiteral("2"),
                                  QStringLiteral("20.1032"), QStringLiteral("Operation # 20")}));
    // The texts in reading order. Short values such as "2" occur in many places, so they mean
    // something only when searched for after the texts before them.
    QStringList order = {QStringLiteral("Zalvenn"), QStringLiteral("Model: Line A")};
    order << CARD_TITLES.last() << cards << QStringLiteral("Throughput Chart")
          << QStringLiteral("Process Conditions");
    for (int r = 0; r < 3; ++r) {
        order << row_line(r);
    }
    // One position per text; a negative one marks a text not found in its turn, and the message
    // then names it and prints the whole page.
    const auto at = zal::test::positions_in_order(text, order);
    for (std::size_t i = 0; i < at.size(); ++i) {
        EXPECT_GE(at[i], 0) << order[static_cast<int>(i)].toStdString() << "\n"
                            << text.toStdString();
    }
    // A literal row is needed because the loop above compares the page only with the window, and
    // both could be wrong in the same way.
    EXPECT_EQ(row_line(0), QStringLiteral("10 Cut 2.00 1.00 1.00 30.00 8.00 1 1,920 1.00 30.00 "
                                          "90.00 2.00 0.00"));

    // The chart image fills its box whatever its own proportions.
    const auto images = zal::test::run_process("pdfimages", {"-list", pdf}, dir_.file("err.txt"));
    ASSERT_EQ(images.status, 0) << images.err;
    const QStringList listed = QString::fromStdString(images.out).split(QLatin1Char('\n'));
    // pdfimages prints two heading lines before its entries, so index 2 is the first image.
    ASSERT_GE(listed.size(), 3);
    // simplified() collapses the column padding. Fields 3 and 4 are then the width and height in
    // pixels, 12 and 13 the horizontal and vertical resolution in ppi.
    const QStringList fields = listed[2].simplified().split(QLatin1Char(' '));
    ASSERT_GE(fields.size(), 14) << images.out;
    const double px_w = fields[3].toDouble();
    const double px_h = fields[4].toDouble();
    // Pixels * 72 / ppi gives the printed size in points. The width is the page less both margins:
    // 841.89 - 2 * 27.36 = 787.17. The listed ppi is rounded, hence the wide tolerance.
    EXPECT_NEAR(px_w * 72.0 / fields[12].toDouble(), 787.17, 2.0);
    EXPECT_NEAR(px_h * 72.0 / fields[13].toDouble(), 201.84, 2.0);
    // Rendered at 180 dpi from the 12 x 3.1 in figure, cropped to what is drawn: its
    // proportions are near the box's, so the chart's texts are not squeezed.
    EXPECT_LE(px_w, 12 * 180);
    // Cropping may take less than one inch off the 12 inch width, so between 1980 and 2160 pixels
    // remain.
    EXPECT_GT(px_w, 11 * 180);
    // The box is 787.17 / 201.84 = 3.9 times as wide as it is high.
    EXPECT_NEAR(px_w / px_h, 3.9, 0.3);
}

TEST_F(ModelReportExport, LongSheetWithBlankRowsAndMarkupCharacters) {
    boost::json::array ops;
    for (int k = 1; k <= 160; ++k) {
        // Operations 40, 80, 120 and 160 are blank, which puts four identical lines among the 160
        // rows.
        if (k % 40 == 0) {
            ops.push_back(parse(R"({"op_num": 0, "op_name": ""})"));
            continue;
        }
        // The name holds characters that would vanish or change if the report treated them as
        // markup, e.g. "Step <1> & co".
        ops.push_back(object{{"op_num", k * 10},
                             {"op_name", "Step <" + std::to_string(k) + "> & co"},
                             {"cycle_time_sec", 10 + k % 7}});
    }
    open(object{{"A & <B>", object{{"operations", ops}}}});
    const std::string pdf = dir_.file("long.pdf");
    // at(0) throws when no message was shown, which fails the test instead of reading past the
    // end.
    ASSERT_EQ(export_to(pdf).at(0).title, QStringLiteral("Done"));
    const auto c = read(pdf);
    ASSERT_GE(c.pages.size(), 3u);
    EXPECT_TRUE(c.pages[0].text.contains(QStringLiteral("Model: A & <B>")));

    // Every sheet row, blank ones too, in sheet order, each once.
    QStringList lines;
    for (std::size_t i = 0; i < c.pages.size(); ++i) {
        SCOPED_TRACE(i);
        const auto& p = c.pages[i];
        const auto head = p.find(QStringLiteral("Num"));
        // The table heading must appear once on each page. On later pages it has to start within 8
        // points of the 27.36 point top margin, as nothing else precedes the table there.
        ASSERT_EQ(head.size(), 1u);
        if (i > 0) {
            EXPECT_LT(head[0].box.top(), 27.36 + 8);
        }
        for (const auto& w : p.words) {
            // Positions are measured from the top left corner, so the lowest allowed bottom edge
            // is 595.28 - 27.36 = 567.92. The sides get half a point of slack.
            EXPECT_LE(w.box.bottom(), 595.28 - 27.36) << w.text.toStdString();
            EXPECT_GE(w.box.left(), 27.36 - 0.5) << w.text.toStdString();
            EXPECT_LE(w.box.right(), 841.89 - 27.36 + 0.5) << w.text.toStdString();
        }
        lines << lines_of(p.text);
    }
    const int rows = static_cast<int>(app_->process_sheet()->rows().size());
    ASSERT_EQ(rows, 160);
    // Row 39 is operation 40, a blank one: it keeps its place in the sheet although its number is
    // 0.
    EXPECT_EQ(row_line(39), QStringLiteral("0 1.00 1.00 1.00 10.00 8.00 1 0.00 0.00 100.00 "
                                           "0.00 0.00"));
    int from = 0;
    for (int r = 0; r < rows; ++r) {
        // Whole lines are compared, and each search starts after the previous match. This enforces
        // the order and makes each of the identical blank rows find a line of its own.
        const int at = static_cast<int>(lines.indexOf(row_line(r), from));
        ASSERT_GE(at, 0) << "row " << r << ": " << row_line(r).toStdString();
        from = at + 1;
    }
}

TEST_F(ModelReportExport, CancelNoModelAndFailures) {
    open(object{{"Line A", test::worked_example_model()}});
    const std::string pdf = dir_.file("never.pdf");

    // Cancelled: nothing written, nothing shown.
    dialogs_.queue_path(QString());
    app_->export_to_pdf();
    EXPECT_TRUE(dialogs_.records_of(QStringLiteral("message_dialog")).empty());
    EXPECT_FALSE(std::filesystem::exists(pdf));

    // A target that cannot be written: the error, and no chart image left behind.
    {
        const std::string scratch = dir_.file("tmp");
        // Lives to the end of the block, so both exports inside write their chart image to the
        // scratch folder.
        const ScopedTempFolder temp(scratch);
        // A folder under a plain file: nobody can write there.
        const auto shown = export_to(path_ + "/out.pdf");
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].title, QStringLiteral("Error"));
        EXPECT_TRUE(
            shown[0].text.startsWith(QStringLiteral("Could not export the PDF.\nDetails: ")))
            << shown[0].text.toStdString();
        // The fixed opening is 35 characters long, so a length above 36 means a detail really
        // follows it.
        EXPECT_GT(shown[0].text.size(), 36);
        EXPECT_TRUE(std::filesystem::is_empty(scratch));

        // And a good one removes its image too.
        EXPECT_EQ(export_to(pdf).at(0).title, QStringLiteral("Done"));
        EXPECT_TRUE(std::filesystem::is_empty(scratch));
    }

    // Without a model: the notice and no file dialog.
    open(object{});
    dialogs_.clear();
    app_->export_to_pdf();
    const auto shown = dialogs_.records_of(QStringLiteral("message_dialog"));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, QStringLiteral("Attention"));
    EXPECT_EQ(shown[0].text, QStringLiteral("Please select a model first."));
    EXPECT_TRUE(dialogs_.records_of(QStringLiteral("save_file")).empty());
}

// A file dialog that, while it is open, lets another writer empty the workbook.
class DialogsWhileTheFileChanges : public ScriptedDialogService {
public:
    std::function<void()> meanwhile;
    QString save_file_name(QWidget* parent, const FileDialogRequest& request) override {
        // Calling an empty std::function would throw, so without a hook this behaves like its base
        // class.
        if (meanwhile) {
            meanwhile();
        }
        return ScriptedDialogService::save_file_name(parent, request);
    }
};

TEST(ModelReportReload, ModelGoneWhileTheDialogIsOpen) {
    test::TempDir dir;
    const std::string book = dir.file("book.zal");
    save_json_file(book, object{{"models", object{{"Line A", test::worked_example_model()}}}});
    // Declared before the window that uses it, so it is destroyed after it.
    DialogsWhileTheFileChanges dialogs;
    ModelApp app(dialogs, QString::fromStdString(book));
    ASSERT_EQ(app.current_model_name(), QStringLiteral("Line A"));
    // Set only once the window exists, because the hook reloads that window. The file is rewritten
    // first, so the reload finds no model.
    dialogs.meanwhile = [&] {
        save_json_file(book, object{{"models", object{}}});
        app._reload_db_from_disk_and_refresh_ui();
    };
    const std::string pdf = dir.file("out.pdf");
    // The dialog still answers with a usable path. The export must therefore notice after the
    // dialog closes that the model has gone, and write nothing.
    dialogs.queue_path(QString::fromStdString(pdf));
    app.export_to_pdf();
    const auto shown = dialogs.records_of(QStringLiteral("message_dialog"));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, QStringLiteral("Attention"));
    EXPECT_FALSE(std::filesystem::exists(pdf));
}

#ifdef ZAL_CLI_PATH
// The command-line report prints what the tab prints for the same model and field texts.
TEST_F(ModelReportExport, CommandLineWritesTheSameTexts) {
    object model = test::worked_example_model().as_object();
    // A blank operation and one with markup characters are added, so both programs must treat
    // these cases alike.
    model["operations"].as_array().push_back(parse(R"({"op_num": 0, "op_name": ""})"));
    model["operations"].as_array().push_back(
        parse(R"({"op_num": 40, "op_name": "Ship & <Store>", "uptime_pct": 90})"));
    open(object{{"Line & <A>", model}});
    // A decimal comma, passed to the command line as the same text; the report has to show it as
    // typed, "2,5", and not reformatted.
    app_->kpi_strip()->days_field()->setText(QStringLiteral("2,5"));
    app_->kpi_strip()->indirect_field()->setText(QStringLiteral("1.5"));
    const std::string window_pdf = dir_.file("window.pdf");
    ASSERT_EQ(export_to(window_pdf).at(0).title, QStringLiteral("Done"));

    const std::string cli_pdf = dir_.file("cli.pdf");
    const auto r = zal::test::run_process(ZAL_CLI_PATH,
                                          {"compute", path_, "--model", "Line & <A>", "--days",
                                           "2,5", "--indirect", "1.5", "--pdf", cli_pdf},
                                          dir_.file("stderr.txt"));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // Writing a PDF must leave standard output as plain JSON; parse throws on anything else.
    EXPECT_NO_THROW((void)parse(r.out));
    const auto window = read(window_pdf);
    const auto cli = read(cli_pdf);
    ASSERT_EQ(cli.pages.size(), window.pages.size());
    // Compares the text line by line and not the bytes of the files, so only what a reader sees
    // has to agree.
    EXPECT_EQ(lines_of(cli.text()), lines_of(window.text()));
    EXPECT_TRUE(cli.text().contains(QStringLiteral("Ship & <Store>")));
    EXPECT_TRUE(cli.text().contains(QStringLiteral("2,5")));
}

// Bad invocations and failures: exit 2, one line on stderr, no file and no JSON.
TEST_F(ModelReportExport, CommandLineRefusals) {
    // Only the workbook is needed here, so no window is opened and app_ stays null, which TearDown
    // accepts.
    save_json_file(path_, object{{"models", object{{"Line A", test::worked_example_model()}}}});
    const std::string pdf = dir_.file("out.pdf");
    // The last case leaves its error empty, so for it only the "zalvenn-cli: " prefix is required
    // and the rest of the message is free.
    const struct {
        std::vector<std::string> args;
        std::string error;
    } cases[] = {
        {{"--pdf", pdf}, "--pdf needs --model"},
        {{"--model", "Line A", "--indirect", "2"}, "--indirect is used only with --pdf"},
        {{"--model", "Nope", "--pdf", pdf}, "Model 'Nope' not found"},
        {{"--model", "Line A", "--pdf", path_ + "/out.pdf"}, ""},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"compute", path_};
        args.insert(args.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE(args.back());
        const auto r = zal::test::run_process(ZAL_CLI_PATH, args, dir_.file("stderr.txt"));
        EXPECT_EQ(r.status, 2);
        // This holds for the unwritable target too, so the figures must not be printed before the
        // PDF has been written.
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("zalvenn-cli: " + c.error), std::string::npos) << r.err;
        EXPECT_FALSE(std::filesystem::exists(pdf));
    }
}

// A model stored as Cut, Pack, Weld: the printed figures run the stored order (1,299.6 pcs), the
// PDF the tab's Num order (1,287 pcs), and stderr says which is which; in Num order it is quiet.
TEST_F(ModelReportExport, CommandLineSaysWhichReadingItsPdfFollows) {
    object mixed = test::worked_example_model().as_object();
    auto& ops = mixed["operations"].as_array();
    // Turns the order Cut, Weld, Pack into Cut, Pack, Weld while each operation keeps its number,
    // so stored order and Num order differ.
    std::swap(ops[1], ops[2]);
    save_json_file(path_, object{{"models", object{{"Mixed", mixed},
                                                   {"Sorted", test::worked_example_model()}}}});
    const struct {
        const char* model;
        double printed;
        const char* note;
    } cases[] = {
        {"Mixed", 1299.6,
         "zalvenn-cli: the operations of 'Mixed' are not stored in Num order: the PDF follows the "
         "MODEL tab's reading (sorted by Num), the figures printed here the stored line order, "
         "as the reports read it\n"},
        {"Sorted", 1286.604, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        const std::string pdf = dir_.file(std::string(c.model) + ".pdf");
        const auto r = zal::test::run_process(ZAL_CLI_PATH,
                                              {"compute", path_, "--model", c.model, "--pdf", pdf},
                                              dir_.file("stderr.txt"));
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, c.note);
        // to_number accepts an integer as well as a floating-point value, so the check doesn't
        // depend on how the figure is written in the JSON.
        EXPECT_NEAR(parse(r.out).at("line_throughput_horizon").to_number<double>(), c.printed,
                    1e-9);
        // Both PDFs must show 1,286.604 rounded to 1,287; a PDF that followed the stored order of
        // 'Mixed' would have 1,299.6 to round instead.
        EXPECT_TRUE(lines_of(read(pdf).text())
                        .join(QLatin1Char(' '))
                        .contains(QStringLiteral("1,287 pcs")));
    }
}
#endif

} // namespace
