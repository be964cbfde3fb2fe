/*
 * Compares the models of one workbook in a ComparisonWindow and checks the table, the chart and
 * the exported files against figures that can be worked out by hand. SetUp writes four small
 * scenarios around a single press, one of them broken on purpose. A test opens the window, chooses
 * the base model and then types, clicks a caption or exports. The helpers read the table through
 * window_, so open has to come before them. File dialogs take their answers from a queue filled in
 * advance.
 */
#include "report_windows/comparison/comparison_window.h"

#include "report_windows/comparison/comparison_chart.h"
#include "support/gtest_qtry.h"
#include "support/pdf_reader.h"
#include "support/scripted_dialog_service.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QBrush>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

#include <memory>

namespace {

using zal::comparison::ComparisonWindow;
namespace cmp = zal::comparison;

// One press at 60 s a piece makes 480 pcs in 8 hours. A second press, or 16 hours in place of 8,
// doubles that to 960. The operations of "broken" are a string where a list is expected, so that
// model can be listed but not computed.
const char* const SCENARIOS = R"({"models": {
  "Today": {"operations": [{"op_num": 10, "op_name": "Press", "cycle_time_sec": 60}]},
  "+1 press": {"operations": [
      {"op_num": 10, "op_name": "Press", "cycle_time_sec": 60, "equipment_available": 2}]},
  "Two shifts": {"operations": [{"op_num": 10, "op_name": "Press", "cycle_time_sec": 60,
      "availability_hours_per_day": 16, "shifts_per_day": 2}]},
  "broken": {"operations": "x"}
}})";

class ComparisonWindowTest : public ::testing::Test {
protected:
    void SetUp() override { zal::test::write_text(book_, SCENARIOS); }

    // Destroys the window before looking at the dialog service, so that anything asked during
    // destruction is counted too.
    void TearDown() override {
        window_.reset();
        EXPECT_EQ(dialogs_.unanswered(), QStringList());
    }

    // Hands out a reference to the object held by window_, which a second call destroys. Closing
    // must not delete the window, since window_ does that.
    ComparisonWindow& open(const std::string& path) {
        window_ = std::make_unique<ComparisonWindow>(dialogs_, QString::fromStdString(path));
        window_->setAttribute(Qt::WA_DeleteOnClose, false);
        window_->show();
        return *window_;
    }

    QString cell(int row, int column, int role = Qt::DisplayRole) const {
        return window_->table_view()->model()->index(row, column).data(role).toString();
    }

    // A cell without a brush of its own yields a default QBrush, whose colour is black. That
    // equals none of the expected colours, so a missing colour fails the test.
    QColor colour(int row, int column) const {
        return window_->table_view()
            ->model()
            ->index(row, column)
            .data(Qt::ForegroundRole)
            .value<QBrush>()
            .color();
    }

    // Reads the names in the order the table shows them, which lets the tests check both the place
    // of the base and the sorting.
    QStringList first_column() const {
        QStringList out;
        for (int r = 0; r < window_->table_view()->model()->rowCount(); ++r) {
            out << cell(r, cmp::COL_MODEL);
        }
        return out;
    }

    // dir_ must stay ahead of book_, whose initialiser uses it, and dialogs_ ahead of window_, so
    // that the service outlives the window.
    zal::test::TempDir dir_;
    std::string book_ = dir_.file("book.zal");
    zal::ScriptedDialogService dialogs_;
    std::unique_ptr<ComparisonWindow> window_;
};

TEST_F(ComparisonWindowTest, OpensWithTheFirstModelAsBaseAndEveryChangeColoured) {
    auto& w = open(book_);
    // Models are ordered by name and not by their place in the file, where "Today" comes first.
    // The plus sign sorts before the letters, so "+1 press" becomes the base.
    EXPECT_EQ(w.base_selector()->currentText(), QStringLiteral("+1 press"));
    EXPECT_EQ(w.base_selector()->count(), 4);
    EXPECT_TRUE(w.description_label()->text().contains(
        QStringLiteral("computed as the reports compute them")));
    EXPECT_TRUE(w.status_label()->isHidden());
    w.base_selector()->setCurrentText(QStringLiteral("Today"));
    // The base moves to row 0 and is marked. The others keep the order of their names, with
    // capitals before small letters, which leaves "broken" last.
    EXPECT_EQ(first_column(),
              (QStringList{QStringLiteral("Today (base)"), QStringLiteral("+1 press"),
                           QStringLiteral("Two shifts"), QStringLiteral("broken")}));
    EXPECT_EQ(cell(1, cmp::COL_THROUGHPUT), QStringLiteral("960 pcs"));
    // 960 against the base's 480 is twice as much, hence +100.0%.
    EXPECT_EQ(cell(1, cmp::COL_THROUGHPUT_CHANGE), QStringLiteral("+100.0%"));
    EXPECT_EQ(colour(1, cmp::COL_THROUGHPUT_CHANGE), QColor(0x15, 0x80, 0x3D));
    // The same +100.0% gets another colour here, because more operators count as worse while more
    // pieces count as better. The colour depends on the column as well as on the sign.
    EXPECT_EQ(colour(1, cmp::COL_OPERATORS_CHANGE), QColor(0xB9, 0x1C, 0x1C));
    // Two shifts make 960 pcs in 16 hours, 60 an hour, just as the base makes 480 in 8. No change
    // has a third colour, neither that of a gain nor that of a loss.
    EXPECT_EQ(colour(2, cmp::COL_PER_HOUR_CHANGE), QColor(0x4B, 0x55, 0x63));
    // A screen reader hears the caption with every value.
    EXPECT_EQ(cell(1, cmp::COL_THROUGHPUT, Qt::AccessibleTextRole),
              QStringLiteral("Throughput, 960 pcs"));
    EXPECT_EQ(cell(1, cmp::COL_OPERATORS_CHANGE, Qt::AccessibleTextRole),
              QStringLiteral("Operators against the base, +100.0%, worse"));
    EXPECT_EQ(w.table_view()
                  ->model()
                  ->headerData(cmp::COL_OPERATORS_CHANGE, Qt::Horizontal, Qt::AccessibleTextRole)
                  .toString(),
              QStringLiteral("Operators against the base"));
    // The broken model's error runs across the figures.
    EXPECT_EQ(cell(3, cmp::COL_THROUGHPUT),
              QStringLiteral("This model cannot be computed: the model's operations are not a "
                             "list."));
    // The error takes every column except the one with the model's name. A row that can be
    // computed keeps a span of 1, as the next line checks.
    EXPECT_EQ(w.table_view()->columnSpan(3, cmp::COL_THROUGHPUT), cmp::COLUMN_COUNT - 1);
    EXPECT_EQ(w.table_view()->columnSpan(1, cmp::COL_THROUGHPUT), 1);
    // The broken model has no bar but keeps its label on the axis, so there are three bars and
    // four labels.
    EXPECT_EQ(w.chart()->bar_count(), 3);
    EXPECT_EQ(w.chart()->axis_labels(),
              (QStringList{QStringLiteral("Today"), QStringLiteral("+1 press"),
                           QStringLiteral("Two shifts"), QStringLiteral("broken")}));
    EXPECT_FALSE(w.chart()->demand_line());
    EXPECT_EQ(w.chart()->note_count(), 1); // "no figures" where broken's bar would be
}

TEST_F(ComparisonWindowTest, TypingDaysOrDemandRecomputesAfterThePause) {
    auto& w = open(book_);
    w.base_selector()->setCurrentText(QStringLiteral("Today"));
    QTest::keyClicks(w.demand_field(), QStringLiteral("1,200"));
    EXPECT_TRUE(w.recompute_pending());
    // Row 0 is the base, Today: 1,200 - 480 = 720 pcs short.
    QTRY_COMPARE(cell(0, cmp::COL_DEMAND), QStringLiteral("720 pcs short"));
    EXPECT_EQ(w.demand_hint()->text(), QStringLiteral("Read as 1,200 pcs/day"));
    EXPECT_EQ(w.demand_hint()->accessibleName(),
              QStringLiteral("Demand note, Read as 1,200 pcs/day"));
    EXPECT_EQ(w.chart()->demand_line(), 1200.0);
    // Selecting the text makes the typed 2 replace it. The demand is per day, so both sides
    // double: 480 x 2 = 960 made, 1,200 x 2 = 2,400 wanted, 1,440 short. The chart's line stands
    // at the demand of the whole period.
    w.days_field()->selectAll();
    QTest::keyClicks(w.days_field(), QStringLiteral("2"));
    QTRY_COMPARE(cell(0, cmp::COL_THROUGHPUT), QStringLiteral("960 pcs"));
    EXPECT_EQ(cell(0, cmp::COL_DEMAND), QStringLiteral("1,440 pcs short"));
    EXPECT_EQ(w.chart()->demand_line(), 2400.0);
    // The selection is gone by now, so the field holds "2x". That is no number and counts as 1
    // day, which brings back 480 pcs.
    QTest::keyClicks(w.days_field(), QStringLiteral("x"));
    w.recompute_now();
    EXPECT_EQ(w.days_hint()->text(), QStringLiteral("Not a number: 1 day is used"));
    EXPECT_EQ(cell(0, cmp::COL_THROUGHPUT), QStringLiteral("480 pcs"));
}

TEST_F(ComparisonWindowTest, ClickingACaptionSortsAndAgainTurnsTheOrderRound) {
    auto& w = open(book_);
    w.base_selector()->setCurrentText(QStringLiteral("broken"));
    auto* header = w.table_view()->horizontalHeader();
    // Clicks the middle of a caption. The position is taken relative to the viewport, which is the
    // widget that receives the header's mouse events.
    auto click = [&](int column) {
        const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                        header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    };
    click(cmp::COL_PRODUCTIVITY);
    // The base stays in row 0 whatever the order, even though "broken" has no figures to sort by.
    // The other rows are sorted below it.
    EXPECT_EQ(first_column(),
              (QStringList{QStringLiteral("broken (base)"), QStringLiteral("Two shifts"),
                           QStringLiteral("+1 press"), QStringLiteral("Today")}));
    EXPECT_EQ(header->sortIndicatorSection(), cmp::COL_PRODUCTIVITY);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
    // The first click on a new column sorts it upwards and the second turns it round. The two
    // models that make 960 then stand above Today's 480, and between themselves they keep the
    // order of their names.
    click(cmp::COL_THROUGHPUT);
    click(cmp::COL_THROUGHPUT);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
    EXPECT_EQ(first_column(),
              (QStringList{QStringLiteral("broken (base)"), QStringLiteral("+1 press"),
                           QStringLiteral("Two shifts"), QStringLiteral("Today")}));
    // The chart follows the table's order.
    EXPECT_EQ(w.chart()->axis_labels().at(1), QStringLiteral("+1 press"));
}

TEST_F(ComparisonWindowTest, ExportsTheTableAsCsvAndPdf) {
    auto& w = open(book_);
    const QString csv = QString::fromStdString(dir_.file("out.csv"));
    const QString pdf = QString::fromStdString(dir_.file("out.pdf"));
    dialogs_.queue_path(csv);
    w.export_csv();
    dialogs_.queue_path(pdf);
    w.export_pdf();
    const auto saves = dialogs_.records_of(QStringLiteral("save_file"));
    ASSERT_EQ(saves.size(), 2U);
    // The proposed name comes from the workbook, book.zal, and not from a model, since the table
    // covers all of them.
    EXPECT_TRUE(saves[0].text.endsWith(QStringLiteral("/book compared.csv")))
        << saves[0].text.toStdString();
    EXPECT_TRUE(saves[1].text.endsWith(QStringLiteral("/book compared.pdf")))
        << saves[1].text.toStdString();
    const auto messages = dialogs_.messages();
    ASSERT_EQ(messages.size(), 2U);
    EXPECT_EQ(messages[0].text, QStringLiteral("CSV file saved:\n") + csv);
    EXPECT_EQ(messages[1].text, QStringLiteral("PDF file saved:\n") + pdf);
    // Searching backwards from position 0 can match only at the start, so the result is 0 just
    // when the file begins with this line. The apostrophe before "+1 press" keeps a spreadsheet
    // from reading the name as a formula; the PDF below prints it without one.
    EXPECT_EQ(zal::test::read_text(csv.toStdString()).rfind("Compare Models,Base,'+1 press\r\n", 0),
              0U);
    const auto c = zal::test::read_pdf(pdf);
    ASSERT_TRUE(c.loaded);
    EXPECT_TRUE(c.text().contains(QStringLiteral("Base: +1 press")));
    EXPECT_TRUE(c.text().contains(QStringLiteral("Operation # 10 Press")));

    // The workbook itself is refused as an output, and stays as it was.
    dialogs_.queue_path(QString::fromStdString(book_));
    // The dialog hands back the workbook's own path. The refusal must come before anything is
    // written, which the comparison with SCENARIOS shows.
    w.export_csv();
    ASSERT_EQ(dialogs_.messages().size(), 3U);
    EXPECT_EQ(dialogs_.messages()[2].kind, QStringLiteral("error"));
    EXPECT_EQ(zal::test::read_text(book_), SCENARIOS);
}

TEST_F(ComparisonWindowTest, NoModelsOrNoFileSayWhy) {
    // Overwrites the workbook from SetUp. It has to happen before open, so that the window finds
    // the empty list of models.
    zal::test::write_text(book_, R"({"models": {}})");
    auto& w = open(book_);
    EXPECT_FALSE(w.status_label()->isHidden());
    EXPECT_EQ(w.status_label()->text(), QStringLiteral("This workbook has no models."));
    EXPECT_EQ(w.table_view()->model()->rowCount(), 0);
    EXPECT_EQ(w.chart()->bar_count(), 0);
    w.export_pdf();
    ASSERT_EQ(dialogs_.messages().size(), 1U);
    EXPECT_EQ(dialogs_.messages()[0].text,
              QStringLiteral("There is nothing to export: This workbook has no models."));
    EXPECT_TRUE(dialogs_.records_of(QStringLiteral("save_file")).empty());

    dialogs_.clear();
    // Replaces the window above, so w is dead from here on. The messages were cleared first, which
    // leaves the failure to open as the single one.
    open(dir_.file("missing.zal"));
    const auto m = dialogs_.messages();
    ASSERT_EQ(m.size(), 1U);
    EXPECT_EQ(m[0].kind, QStringLiteral("error"));
    EXPECT_EQ(m[0].title, QStringLiteral("Compare Models"));
    EXPECT_TRUE(m[0].text.startsWith(QStringLiteral("Could not open the workbook.")));
}

} // namespace
