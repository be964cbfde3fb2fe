// The DATABASE tab inside its workbook window: Save/Refresh goes through the window's Save.
#include "app/shell_fixture.h"

#include "database_tab/db_app.h"
#include "database_tab/db_prompts.h"
#include "engine/workbook.h"
#include "widgets/grid/sheet_delegate.h"
#include "widgets/grid/sheet_grid.h"

#include "database_tab/db_test_answers.h"

#include <QAbstractButton>
#include <QLineEdit>

namespace {

using namespace zal;
using zal::test::ShellTest;

QString s(const char* text) {
    return QString::fromUtf8(text);
}

class DbAppWindowTest : public ShellTest {
protected:
    // The answers are queued before the call, because db.add_model() asks for them while it runs.
    void add_model(DBApp& db, const QString& name, const QString& count) {
        test::answer_add_model(dialogs_, name, count);
        db.add_model();
    }

    // Types through the cell's own line edit, and Return commits the text. A failed ASSERT_NE
    // returns from this helper only; the calling test runs on.
    static void type(SheetGrid& grid, int row, int column, const QString& text) {
        grid.setFocus();
        grid.select_cell(row, column);
        grid.edit(grid.model()->index(row, column));
        ASSERT_NE(grid.cell_editor(), nullptr);
        grid.cell_editor()->setText(text);
        QTest::keyClick(grid.cell_editor(), Qt::Key_Return);
    }

    // Parses the file afresh on each call, so a check sees what was written to disk and not what
    // the tab holds in memory. A missing model or operation makes at() throw, which fails the
    // test.
    static boost::json::value stored_op(const QString& path, const char* model, int index) {
        const auto book = parse_json(zal::test::text_of(path));
        return book.at("models").at(model).at("operations").at(static_cast<std::size_t>(index));
    }
};

TEST_F(DbAppWindowTest, SaveRefreshInANewWorkbookStoresTheModelThenAsksWhereToSave) {
    WorkbookWindow* w = new_window();
    ASSERT_NE(w, nullptr);
    DBApp& db = *w->db_app();
    add_model(db, s("Line 1"), s("2"));
    type(*db.sheet(), 1, 1, s("Paint"));

    dialogs_.queue_path(QString()); // Save As cancelled
    // The click stores first and asks afterwards: with no path given, the window stays on its
    // temporary file, and that file already holds "Paint".
    db.button(s("Save/Refresh"))->click();
    const auto asked = dialogs_.records_of(s("save_file"));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].title, s("Save As"));
    EXPECT_TRUE(w->has_temporary_backing());
    EXPECT_EQ(stored_op(w->db_path(), "Line 1", 1).at("op_name"), boost::json::value("Paint"));

    const QString target = file("plant.zal");
    dialogs_.queue_path(target);
    db.button(s("Save/Refresh"))->click();
    // Window and tab must both move to the new path, while the chosen model and the sheet's text
    // survive the move.
    EXPECT_EQ(w->save_path(), target);
    EXPECT_EQ(db.db_path(), target);
    EXPECT_EQ(stored_op(target, "Line 1", 1).at("op_name"), boost::json::value("Paint"));
    EXPECT_EQ(db.process_var(), s("Line 1"));
    EXPECT_EQ(db.sheet()->cell_text(1, 1), s("Paint"));

    // Saved to a file of its own: Save/Refresh writes there and asks nothing more.
    type(*db.sheet(), 0, 1, s("Cut"));
    db.button(s("Save/Refresh"))->click();
    // Still the two requests from the earlier clicks, so this click added none.
    EXPECT_EQ(dialogs_.records_of(s("save_file")).size(), 2u);
    EXPECT_EQ(stored_op(target, "Line 1", 0).at("op_name"), boost::json::value("Cut"));
    EXPECT_EQ(dialogs_.messages().size(), 1u); // only "added correctly"
    w->_on_close();
    settle();
}

TEST_F(DbAppWindowTest, WindowSaveStoresTheDatabaseTabsEditsSilently) {
    const QString book = file("book.zal");
    zal::test::write(book, R"({"models": {"A": {"operations": [{"op_num": 10}]}}})");
    WorkbookWindow* w = open_window(book);
    ASSERT_NE(w, nullptr);
    DBApp& db = *w->db_app();
    db.choose_process(s("A"));
    // Column 5 is the cycle time; the typed "42" reaches the file as the text "42.00".
    type(*db.sheet(), 0, 5, s("42"));
    w->_file_save();
    EXPECT_EQ(stored_op(book, "A", 0).at("cycle_time_sec"), boost::json::value("42.00"));
    EXPECT_TRUE(dialogs_.records().empty());
    w->_on_close();
    settle();
}

} // namespace
