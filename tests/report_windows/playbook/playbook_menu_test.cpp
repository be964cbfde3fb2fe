/*
 * Opens playbook reports from the menu of a workbook that was never saved and checks that they
 * read its temporary backing file. The test rewrites that file between two triggers: the second
 * window must show the new content while the first keeps its own model.
 */
#include "report_windows/playbook/playbook_report_window.h"

#include "app/shell_fixture.h"

#include <QAction>
#include <QComboBox>

namespace {

using zal::PlaybookReportWindow;
using zal::test::write;

// Copies the children into a vector, where the test expects the first opened window at index 0 and
// the later one at index 1.
std::vector<PlaybookReportWindow*> report_windows(QWidget* w) {
    const auto found = w->findChildren<PlaybookReportWindow*>();
    return {found.begin(), found.end()};
}

class PlaybookMenu : public zal::test::ShellTest {};

TEST_F(PlaybookMenu, OpensAWindowOnTheBackingFileOfANeverSavedWorkbook) {
    zal::WorkbookWindow* w = new_window();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->has_temporary_backing());
    QAction* entry = w->action(QStringLiteral("_reports_playbook_report"));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->text(), QStringLiteral("Generate Playbook Report"));
    EXPECT_TRUE(entry->isEnabled());

    // What is on disk when the entry is used is what the window shows.
    write(w->db_path(), R"({"models": {"Temp Line": {"operations": [
        {"op_num": 1, "op_name": "Cut", "equipment_available": 1.5}]}}})");
    entry->trigger();
    ASSERT_EQ(report_windows(w).size(), 1u);
    PlaybookReportWindow* report = report_windows(w)[0];
    EXPECT_FALSE(report->isVisible()); // it shows itself 50 ms later, raised
    EXPECT_TRUE(QTest::qWaitFor([report] { return report->isVisible(); }, zal::test::WAIT_MS));
    EXPECT_TRUE(report->isWindow());
    EXPECT_EQ(report->session().db_path, w->db_path().toStdString());
    EXPECT_EQ(report->model_combo()->currentText(), QStringLiteral("Temp Line"));
    // The single operation gives two rows here, with its equipment_available at 1.5.
    EXPECT_EQ(report->rows().size(), 2u);

    // Each use opens a further window, on the file as it is then.
    write(w->db_path(), R"({"models": {"Other": {"operations": []}}})");
    entry->trigger();
    ASSERT_EQ(report_windows(w).size(), 2u);
    EXPECT_EQ(report_windows(w)[1]->model_combo()->currentText(), QStringLiteral("Other"));
    EXPECT_EQ(report->model_combo()->currentText(), QStringLiteral("Temp Line"));

    // The answer must be waiting before close(), which may ask about unsaved work.
    dialogs_.queue_unsaved(zal::UnsavedChoice::discard);
    w->close();
    settle();
}

} // namespace
