#include "report_windows/capacity/capacity_window.h"

#include "report_windows/capacity/capacity_chart.h"
#include "support/pdf_reader.h"
#include "support/scripted_dialog_service.h"
#include "support/temp_dir.h"
#include "support/worked_example.h"

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

#include <memory>

namespace {

using zal::capacity::CapacityWindow;

class CapacityWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        boost::json::object models;
        models["Line"] = zal::test::worked_example_model();
        models["Empty"] = boost::json::parse(R"({"operations": []})");
        zal::test::write_text(book,
                              boost::json::serialize(boost::json::object{{"models", models}}));
    }

    void TearDown() override {
        window.reset();
        EXPECT_EQ(dialogs.unanswered(), QStringList());
    }

    CapacityWindow& open(const std::string& path) {
        window = std::make_unique<CapacityWindow>(dialogs, QString::fromStdString(path));
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        window->show();
        return *window;
    }

    static QString cell(QTableView* v, int row, int column) {
        return v->model()->index(row, column).data().toString();
    }

    zal::test::TempDir dir;
    std::string book = dir.file("book.zal");
    zal::ScriptedDialogService dialogs;
    std::unique_ptr<CapacityWindow> window;
};

TEST_F(CapacityWindowTest, OpensOnTheFirstModelWithEveryFigureNamed) {
    auto& w = open(book);
    QStringList names;
    for (int i = 0; i < w.model_selector()->count(); ++i) {
        names << w.model_selector()->itemText(i);
    }
    EXPECT_EQ(names, (QStringList{QStringLiteral("Empty"), QStringLiteral("Line")}));
    w.model_selector()->setCurrentIndex(1);
    EXPECT_EQ(w.headline_value(0)->text(), QStringLiteral("1,287 pcs in 1 day"));
    EXPECT_EQ(w.headline_value(0)->accessibleName(),
              QStringLiteral("Line throughput, 1,287 pcs in 1 day"));
    EXPECT_EQ(w.headline_value(1)->accessibleName(), QStringLiteral("Demand, None"));
    EXPECT_EQ(w.operations_view()->accessibleName(),
              QStringLiteral("Operations in constraint order"));
    EXPECT_EQ(cell(w.operations_view(), 0, 2), QStringLiteral("Weld"));
    EXPECT_EQ(cell(w.improvements_view(), 0, 3), QStringLiteral("+1 equipment"));
    EXPECT_EQ(w.chart()->bar_count(), 3);
    EXPECT_EQ(w.chart()->highlighted_bar(), 1);
    EXPECT_TRUE(w.chart()->accessibleDescription().contains(QStringLiteral("bottleneck 20 Weld")));
    EXPECT_FALSE(w.lowering_view()->isVisibleTo(&w));
    EXPECT_EQ(w.plan_summary()->text(),
              QStringLiteral("Enter a demand to see the equipment that meets it."));
}

TEST_F(CapacityWindowTest, TypingADemandRecomputesAfterThePause) {
    auto& w = open(book);
    w.model_selector()->setCurrentIndex(1);
    QTest::keyClicks(w.demand_field(), QStringLiteral("1500"));
    EXPECT_TRUE(w.recompute_pending()); // not on every key
    EXPECT_EQ(w.headline_value(2)->text(), QStringLiteral("-"));
    QTRY_COMPARE(w.headline_value(2)->text(), QStringLiteral("213 pcs short"));
    EXPECT_EQ(w.headline_value(3)->accessibleName(), QStringLiteral("Takt time, 19.20 s/pc"));
    EXPECT_EQ(w.plan_summary()->text(),
              QStringLiteral("With 1 more equipment the line makes 1,572 pcs: demand met."));
    EXPECT_EQ(cell(w.plan_view(), 0, 1), QStringLiteral("Weld"));
    EXPECT_TRUE(w.chart()->accessibleDescription().contains(QStringLiteral("demand 1,500 pcs")));

    QTest::keyClicks(w.demand_field(), QStringLiteral("x"));
    QTRY_COMPARE(w.demand_hint()->text(), QStringLiteral("Not a number: no demand is used"));
    EXPECT_EQ(w.headline_value(1)->text(), QStringLiteral("None"));
}

TEST_F(CapacityWindowTest, ExportsCsvAndPdf) {
    auto& w = open(book);
    w.model_selector()->setCurrentIndex(1);
    w.demand_field()->setText(QStringLiteral("1500"));
    const QString csv = QString::fromStdString(dir.file("out.csv"));
    const QString pdf = QString::fromStdString(dir.file("out.pdf"));
    dialogs.queue_path(csv);
    w.export_csv();
    dialogs.queue_path(pdf);
    w.export_pdf();
    dialogs.queue_path(QString()); // cancelled: nothing is written or said
    w.export_pdf();

    const auto saves = dialogs.records_of(QStringLiteral("save_file"));
    ASSERT_EQ(saves.size(), 3u);
    EXPECT_EQ(saves[0].title, QStringLiteral("Export CSV"));
    EXPECT_TRUE(saves[0].text.endsWith(QStringLiteral("/Line capacity.csv")))
        << saves[0].text.toStdString();
    const auto messages = dialogs.messages();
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
          "Best improvements", "Equipment that meets the demand", "+1 equipment"}) {
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected;
    }
}

TEST_F(CapacityWindowTest, FailuresAreToldThroughTheDialogService) {
    auto& w = open(dir.file("missing.zal"));
    auto m = dialogs.messages();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].kind, QStringLiteral("error"));
    EXPECT_EQ(m[0].title, QStringLiteral("Capacity Analysis"));
    EXPECT_TRUE(m[0].text.startsWith(QStringLiteral("Could not open the workbook.\n\nDetails: ")));
    w.export_csv(); // nothing to export, no file dialog
    m = dialogs.messages();
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[1].text,
              QStringLiteral("There is nothing to export: This workbook has no models."));
    EXPECT_TRUE(dialogs.records_of(QStringLiteral("save_file")).empty());

    dialogs.clear();
    auto& v = open(book);
    dialogs.queue_path(QString::fromStdString(dir.file("book.zal/x.pdf"))); // below a file
    v.export_pdf();
    m = dialogs.messages();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].kind, QStringLiteral("error"));
    EXPECT_TRUE(m[0].text.startsWith(QStringLiteral("Could not save the PDF file.\n\nDetails: ")))
        << m[0].text.toStdString();
}

} // namespace
