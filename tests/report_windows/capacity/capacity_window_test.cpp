/*
 * Drives a CapacityWindow through its own widgets and compares the texts, cells and chart state it
 * shows with fixed figures. SetUp writes one workbook with three models. Each test then opens the
 * window on a path, picks a model by its index in the selector and types or sets a demand or a
 * number of days. Typed input is recomputed after a pause, so tests either wait with QTRY_COMPARE
 * or call recompute_now. The dialogs are answered by a scripted service, whose answers have to be
 * queued before the action that asks for them.
 */
#include "report_windows/capacity/capacity_window.h"

#include "report_windows/capacity/capacity_chart.h"
#include "support/pdf_reader.h"
#include "support/scripted_dialog_service.h"
#include "support/temp_dir.h"
#include "support/worked_example.h"

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

#include <memory>

namespace {

using zal::capacity::CapacityWindow;

class CapacityWindowTest : public ::testing::Test {
protected:
    // Runs after the members are built, so book_ already names a path inside dir_. The models go
    // in as Line, Empty, Long, but the selector lists them by name, so the tests reach Line at
    // index 1 and Long at index 2. A new model whose name sorts before these would shift those
    // indexes.
    void SetUp() override {
        boost::json::object models;
        models["Line"] = zal::test::worked_example_model();
        models["Empty"] = boost::json::parse(R"({"operations": []})");
        // 120 operations numbered 1010, 1020, ...: far more numbers than the axis has room for.
        boost::json::array long_line;
        for (int j = 1; j <= 120; ++j) {
            long_line.push_back(boost::json::object{
                {"op_num", 1000 + 10 * j}, {"cycle_time_sec", 20}, {"scrap_pct", 0.001}});
        }
        models["Long"] = boost::json::object{{"operations", long_line}};
        zal::test::write_text(book_,
                              boost::json::serialize(boost::json::object{{"models", models}}));
    }

    // The window goes first, so whatever it asks of the dialog service while being destroyed is
    // still covered by the check on the next line.
    void TearDown() override {
        window_.reset();
        EXPECT_EQ(dialogs_.unanswered(), QStringList());
    }

    // Replaces the window of an earlier call, so a reference returned before is dead afterwards.
    // Delete-on-close is switched off because window_ owns the object and would otherwise delete
    // it a second time after a close.
    CapacityWindow& open(const std::string& path) {
        window_ = std::make_unique<CapacityWindow>(dialogs_, QString::fromStdString(path));
        window_->setAttribute(Qt::WA_DeleteOnClose, false);
        window_->show();
        return *window_;
    }

    static QString cell(QTableView* v, int row, int column) {
        return v->model()->index(row, column).data().toString();
    }

    // The order of these members matters. book_ is initialised from dir_, and window_ comes last
    // so that it is destroyed before the dialog service it was given.
    zal::test::TempDir dir_;
    std::string book_ = dir_.file("book.zal");
    zal::ScriptedDialogService dialogs_;
    std::unique_ptr<CapacityWindow> window_;
};

TEST_F(CapacityWindowTest, OpensOnTheFirstModelWithEveryFigureNamed) {
    auto& w = open(book_);
    QStringList names;
    for (int i = 0; i < w.model_selector()->count(); ++i) {
        names << w.model_selector()->itemText(i);
    }
    EXPECT_EQ(names, (QStringList{QStringLiteral("Empty"), QStringLiteral("Line"),
                                  QStringLiteral("Long")}));
    w.model_selector()->setCurrentIndex(1);
    // Line makes about 1,286.6 pcs a day, shown rounded. The shortage of 213 pcs at a demand of
    // 1,500 in the tests below follows from it: 1,500 - 1,287 = 213.
    EXPECT_EQ(w.headline_value(0)->text(), QStringLiteral("1,287 pcs in 1 day"));
    EXPECT_EQ(w.headline_value(0)->accessibleName(),
              QStringLiteral("Line throughput, 1,287 pcs in 1 day"));
    EXPECT_EQ(w.headline_value(1)->accessibleName(), QStringLiteral("Demand, None"));
    EXPECT_EQ(w.operations_view()->accessibleName(),
              QStringLiteral("Operations in constraint order"));
    EXPECT_EQ(cell(w.operations_view(), 0, 2), QStringLiteral("Weld"));
    EXPECT_EQ(cell(w.improvements_view(), 0, 3), QStringLiteral("+1 equipment"));
    EXPECT_EQ(w.chart()->bar_count(), 3);
    // Bars count from 0, so 1 is the second operation, number 20, Weld. The table of operations is
    // in constraint order instead, which puts the same Weld in row 0.
    EXPECT_EQ(w.chart()->highlighted_bar(), 1);
    EXPECT_TRUE(w.chart()->accessibleDescription().contains(QStringLiteral("bottleneck 20 Weld")));
    // isVisibleTo asks whether the view would show if the window did, so the answer does not
    // depend on the window being on screen.
    EXPECT_FALSE(w.lowering_view()->isVisibleTo(&w));
    EXPECT_EQ(w.plan_summary()->text(),
              QStringLiteral("Enter a demand to see the equipment that meets it."));
}

TEST_F(CapacityWindowTest, TypingADemandRecomputesAfterThePause) {
    auto& w = open(book_);
    w.model_selector()->setCurrentIndex(1);
    QTest::keyClicks(w.demand_field(), QStringLiteral("1500"));
    EXPECT_TRUE(w.recompute_pending()); // not on every key
    // Right after the last key the shortage is still the dash of a window without a demand. The
    // next line runs the event loop until the delayed recompute has replaced it.
    EXPECT_EQ(w.headline_value(2)->text(), QStringLiteral("-"));
    QTRY_COMPARE(w.headline_value(2)->text(), QStringLiteral("213 pcs short"));
    // Takt time is the working time divided by the demand: 19.20 s x 1,500 pcs = 28,800 s, which
    // is 8 hours.
    EXPECT_EQ(w.headline_value(3)->accessibleName(), QStringLiteral("Takt time, 19.20 s/pc"));
    EXPECT_EQ(w.plan_summary()->text(),
              QStringLiteral("With 1 more equipment the line makes 1,572 pcs: demand met."));
    EXPECT_EQ(cell(w.plan_view(), 0, 1), QStringLiteral("Weld"));
    EXPECT_TRUE(w.chart()->accessibleDescription().contains(QStringLiteral("demand 1,500 pcs")));

    // The key is added to the text already there, giving "1500x". The whole entry then counts as
    // no demand; the leading 1500 is not used.
    QTest::keyClicks(w.demand_field(), QStringLiteral("x"));
    QTRY_COMPARE(w.demand_hint()->text(), QStringLiteral("Not a number: no demand is used"));
    EXPECT_EQ(w.headline_value(1)->text(), QStringLiteral("None"));
}

// The fields take numbers as the window writes them and say beside them what they read.
TEST_F(CapacityWindowTest, FieldsReadThousandsSeparatorsAndSayWhatTheyRead) {
    auto& w = open(book_);
    w.model_selector()->setCurrentIndex(1);
    QTest::keyClicks(w.demand_field(), QStringLiteral("1,500"));
    QTRY_COMPARE(w.headline_value(1)->text(), QStringLiteral("1,500 pcs/day"));
    EXPECT_EQ(w.demand_hint()->text(), QStringLiteral("Read as 1,500 pcs/day"));
    EXPECT_EQ(w.demand_hint()->accessibleName(),
              QStringLiteral("Demand note, Read as 1,500 pcs/day"));
    EXPECT_EQ(w.headline_value(2)->text(), QStringLiteral("213 pcs short"));

    // The field starts with a value of its own, so it is emptied first; otherwise the keys would
    // be added to that value. The note repeats the number as 1,000.5 while the headline shows it
    // with two decimals, 1,000.50.
    w.days_field()->clear();
    QTest::keyClicks(w.days_field(), QStringLiteral("1,000.5"));
    QTRY_COMPARE(w.days_hint()->text(), QStringLiteral("Read as 1,000.5 days"));
    EXPECT_TRUE(w.headline_value(0)->text().endsWith(QStringLiteral("in 1,000.50 days")))
        << w.headline_value(0)->text().toStdString();

    // With "1,000.5x" in the field the window falls back to 1 day and does not keep the last good
    // number, so the headline returns to the figure for one day.
    QTest::keyClicks(w.days_field(), QStringLiteral("x"));
    QTRY_COMPARE(w.days_hint()->text(), QStringLiteral("Not a number: 1 day is used"));
    EXPECT_EQ(w.days_hint()->accessibleName(),
              QStringLiteral("Days note, Not a number: 1 day is used"));
    EXPECT_EQ(w.headline_value(0)->text(), QStringLiteral("1,287 pcs in 1 day"));
}

// The load column says what it is where a mouse or a screen reader looks for it.
TEST_F(CapacityWindowTest, LoadColumnCarriesItsDefinition) {
    auto& w = open(book_);
    w.model_selector()->setCurrentIndex(1);
    auto* m = w.operations_view()->model();
    EXPECT_EQ(m->headerData(4, Qt::Horizontal).toString(), QStringLiteral("Load"));
    EXPECT_EQ(m->headerData(6, Qt::Horizontal).toString(), QString::fromUtf8("Load ≥ uptime"));
    const QString definition = QString::fromUtf8("Load: (received + rework) ÷ net capacity");
    // The definition has to be given under both roles: the tooltip serves the mouse and the
    // accessible description serves a screen reader.
    EXPECT_EQ(m->headerData(4, Qt::Horizontal, Qt::ToolTipRole).toString(), definition);
    EXPECT_EQ(m->headerData(4, Qt::Horizontal, Qt::AccessibleDescriptionRole).toString(),
              definition);
    EXPECT_EQ(cell(w.improvements_view(), 0, 7), QStringLiteral("+2"));
    EXPECT_EQ(cell(w.improvements_view(), 0, 8), QStringLiteral("196.5 pcs"));
}

// Whatever the distance between the throughput and the demand, neither label covers the other,
// and both stay on the chart.
TEST_F(CapacityWindowTest, ChartLabelsNeverCoverEachOther) {
    auto& w = open(book_);
    w.model_selector()->setCurrentIndex(1);
    auto* chart = w.chart();
    // The demands lie on, just beside and far from the throughput of about 1,286.6, on both sides
    // of it. 1,286.604 puts the two lines practically on each other, and 1 and 3,000 push the
    // demand towards the ends of the scale.
    for (const char* demand :
         {"1,287", "1,286.604", "1,300", "1,270", "1,400", "900", "3,000", "1", "20"}) {
        w.demand_field()->setText(QString::fromUtf8(demand));
        // Setting the text only starts the pause, so the recompute is forced here. The replot
        // after it lays the labels out again; without it the rectangles could be those of the
        // previous demand.
        w.recompute_now();
        chart->replot();
        const QRectF t = chart->throughput_label_rect();
        const QRectF d = chart->demand_label_rect();
        // An empty rectangle intersects nothing, so a label that was not drawn would pass the
        // overlap check below. These two assertions rule that out.
        ASSERT_FALSE(t.isEmpty()) << demand;
        ASSERT_FALSE(d.isEmpty()) << demand;
        EXPECT_FALSE(t.intersects(d)) << demand;
        for (const QRectF& r : {t, d}) {
            EXPECT_TRUE(QRectF(chart->rect()).contains(r)) << demand;
        }
    }
}

// With 120 operations the axis shows only as many numbers as fit side by side.
TEST_F(CapacityWindowTest, AxisShowsOnlyTheNumbersThatFit) {
    auto& w = open(book_);
    w.model_selector()->setCurrentIndex(2);
    auto* chart = w.chart();
    ASSERT_EQ(chart->bar_count(), 120);
    // The three sizes go from medium to wide to narrow, so the set of labels has to be worked out
    // again both when the chart grows and when it shrinks.
    for (const QSize size : {QSize(900, 280), QSize(1600, 400), QSize(420, 280)}) {
        chart->resize(size);
        chart->replot();
        const auto labels = chart->axis_labels();
        ASSERT_GT(labels.size(), 1) << size.width();
        EXPECT_EQ(labels.front(), QStringLiteral("1010"));
        const QFontMetrics fm(chart->xAxis->tickLabelFont());
        // Shares the width of the axis among the labels shown. For example, 800 pixels and 20
        // labels leave 40 pixels each, which must be at least the width of "2200", the number of
        // the last operation (1000 + 10 x 120).
        const double room = chart->axisRect()->width() / static_cast<double>(labels.size());
        EXPECT_GE(room, fm.horizontalAdvance(QStringLiteral("2200"))) << size.width();
    }
}

TEST_F(CapacityWindowTest, ExportsCsvAndPdf) {
    auto& w = open(book_);
    w.model_selector()->setCurrentIndex(1);
    // The exports follow at once, without waiting for the pause or calling recompute_now. The PDF
    // is still expected to say "213 pcs short", so an export has to take in a demand that has just
    // been entered.
    w.demand_field()->setText(QStringLiteral("1500"));
    const QString csv = QString::fromStdString(dir_.file("out.csv"));
    const QString pdf = QString::fromStdString(dir_.file("out.pdf"));
    dialogs_.queue_path(csv);
    w.export_csv();
    dialogs_.queue_path(pdf);
    w.export_pdf();
    dialogs_.queue_path(QString()); // cancelled: nothing is written or said
    w.export_pdf();

    const auto saves = dialogs_.records_of(QStringLiteral("save_file"));
    // Three dialogs but two messages: the cancelled export asks for a path and then ends silently.
    // The text recorded for a dialog is the path it proposed, which is built from the model's
    // name.
    ASSERT_EQ(saves.size(), 3u);
    EXPECT_EQ(saves[0].title, QStringLiteral("Export CSV"));
    EXPECT_TRUE(saves[0].text.endsWith(QStringLiteral("/Line capacity.csv")))
        << saves[0].text.toStdString();
    const auto messages = dialogs_.messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].text, QStringLiteral("CSV file saved:\n") + csv);
    EXPECT_EQ(messages[1].text, QStringLiteral("PDF file saved:\n") + pdf);

    EXPECT_NE(zal::test::read_text(csv.toStdString()).find("20,Weld,1"), std::string::npos);
    const auto content = zal::test::read_pdf(pdf);
    ASSERT_FALSE(content.pages.empty());
    QString text;
    for (const auto& page : content.pages) {
        text += page.text + QStringLiteral("\n");
    }
    for (const char* expected :
         {"Capacity Analysis", "Model: Line", "213 pcs short", "Operations in constraint order",
          "Best improvements", "Equipment that meets the demand", "+1 equipment", "Load ≥ uptime",
          "Operators added", "Per operator", "196.5 pcs"}) {
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected;
    }
}

TEST_F(CapacityWindowTest, FailuresAreToldThroughTheDialogService) {
    auto& w = open(dir_.file("missing.zal"));
    // This is a copy taken at this moment, so it is fetched again after each action that may add a
    // message.
    auto m = dialogs_.messages();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].kind, QStringLiteral("error"));
    EXPECT_EQ(m[0].title, QStringLiteral("Capacity Analysis"));
    EXPECT_TRUE(m[0].text.startsWith(QStringLiteral("Could not open the workbook.\n\nDetails: ")));
    w.export_csv(); // nothing to export, no file dialog
    m = dialogs_.messages();
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[1].text,
              QStringLiteral("There is nothing to export: This workbook has no models."));
    EXPECT_TRUE(dialogs_.records_of(QStringLiteral("save_file")).empty());

    // Forgets the messages of the first window, so the counts below start from 0. The next open
    // also destroys that window, and w must not be used after it.
    dialogs_.clear();
    auto& v = open(book_);
    // book.zal is a regular file and cannot hold an entry, so creating this path fails on the disk
    // itself. The error is met after the dialog, when the file is written.
    dialogs_.queue_path(QString::fromStdString(dir_.file("book.zal/x.pdf"))); // below a file
    v.export_pdf();
    m = dialogs_.messages();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].kind, QStringLiteral("error"));
    EXPECT_TRUE(m[0].text.startsWith(QStringLiteral("Could not save the PDF file.\n\nDetails: ")))
        << m[0].text.toStdString();
}

} // namespace
