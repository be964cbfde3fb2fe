#include "app/shell_fixture.h"

#include "database_tab/db_app.h"
#include "engine/workbook.h"
#include "model_tab/logic/sheet_format.h"
#include "model_tab/model_app.h"
#include "model_tab/parts/process_sheet.h"
#include "support/worked_example.h"
#include "widgets/grid/sheet_grid.h"

#include <QTabWidget>

namespace {

using namespace zal;

class ModelTabWindowTest : public test::ShellTest {
protected:
    WorkbookWindow* open_worked_example() {
        const QString path = file("line.zal");
        boost::json::object book;
        book["models"] = boost::json::object{{"Line A", test::worked_example_model()}};
        save_json_file(path.toStdString(), book);
        WorkbookWindow* w = open_window(path);
        w->tabs()->setCurrentWidget(w->model_app());
        return w;
    }
};

TEST_F(ModelTabWindowTest, TheDatabaseTabSeesAModelTabSaveAtOnce) {
    WorkbookWindow* w = open_worked_example();
    ASSERT_NE(w, nullptr);
    ModelApp* tab = w->model_app();
    DBApp* db = w->db_app();
    db->choose_process(QStringLiteral("Line A"));
    ASSERT_EQ(db->sheet()->rowCount(), 3);
    constexpr int dbCycleTime = 5; // the DATABASE sheet has no Installed Capacity column
    EXPECT_EQ(db->sheet()->cellText(1, dbCycleTime), QStringLiteral("20.00"));

    EXPECT_EQ(tab->sheet(), tab->process_sheet()); // the grid the Edit commands act on
    tab->process_sheet()->setCell(1, COL_CYCLE_TIME, QStringLiteral("15.00"));
    tab->save_update_model();
    // The notice is queued: it reaches the DATABASE tab once the command has returned.
    QCoreApplication::processEvents();
    EXPECT_EQ(db->sheet()->cellText(1, dbCycleTime), QStringLiteral("15.00"));
    const auto* rec = db->catalog().get("Line A");
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->at("operations").at(1).at("cycle_time_sec").as_double(), 15.0);
    w->_file_exit();
    settle();
}

TEST_F(ModelTabWindowTest, FileSaveWithTheModelTabActiveStoresItsSheet) {
    WorkbookWindow* w = open_worked_example();
    ASSERT_NE(w, nullptr);
    w->model_app()->process_sheet()->setCell(0, COL_SCRAP, QStringLiteral("3.00"));
    w->_file_save();
    const auto book = boost::json::parse(test::text_of(file("line.zal")));
    EXPECT_EQ(book.at("models").at("Line A").at("operations").at(0).at("scrap_pct").as_double(),
              0.03);
    w->_file_exit();
    settle();
}

} // namespace
