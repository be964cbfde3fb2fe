/*
 * Drives the compare-models menu entry through a shell window whose workbook has not been saved.
 * Known JSON goes onto the temporary backing file first, since the report windows take their
 * models from it; two triggers must then give two visible child windows, both on that path.
 */
#include "app/shell_fixture.h"

#include "report_windows/phase/compare_models_report_window.h"

#include <QAction>
#include <QComboBox>

namespace zal::test {
namespace {

using phase_window::CompareModelsReportWindow;

class PhaseMenuTest : public ShellTest {};

TEST_F(PhaseMenuTest, MenuEntryOpensAFurtherReportOnTheBackingFileEachTime) {
    wait_started();
    WorkbookWindow* w = new_window();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->has_temporary_backing());
    // The temporary backing file as a tab last wrote it.
    write(w->db_path(), "{\"models\": {\"Saved\": {\"operations\": []}}}");
    QAction* entry = w->action(QStringLiteral("_reports_compare_models"));
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->isEnabled());
    entry->trigger();
    entry->trigger();
    const auto reports = w->findChildren<CompareModelsReportWindow*>();
    ASSERT_EQ(reports.size(), 2);
    for (CompareModelsReportWindow* r : reports) {
        EXPECT_EQ(r->session().db_path, w->db_path().toStdString());
        EXPECT_EQ(r->baseline_box()->currentText(), QStringLiteral("Saved"));
        EXPECT_EQ(r->parentWidget(), w);
        QTRY_VERIFY(r->isVisible());
    }
    // Queued ahead of close(), so a prompt about unsaved work has its answer ready.
    dialogs_.queue_unsaved(UnsavedChoice::discard);
    w->close();
    settle();
}

} // namespace
} // namespace zal::test
