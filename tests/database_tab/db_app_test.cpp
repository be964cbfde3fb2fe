/*
 * Drives the DBApp tab in a real window over a temporary workbook and checks what the grid shows,
 * what the file holds and which messages appeared. Tests queue dialog answers first, because a
 * command opens its dialog and takes the answer before it returns. open() must come before helpers
 * that go through the tab, such as grid() and cell(), while stored() reads the file anew. Edits
 * reach the file when a command saves or switches models; changes in the file reach the grid
 * through a reload or the watcher's poll.
 */
#include "database_tab/db_app.h"

#include "database_tab/db_prompts.h"
#include "engine/coerce.h"
#include "engine/json_writer.h"
#include "engine/workbook.h"
#include "support/scripted_dialog_service.h"
#include "widgets/db_watch/db_change_watcher.h"
#include "widgets/grid/sheet_delegate.h"
#include "widgets/grid/sheet_grid.h"
#include "widgets/pill_button.h"

#include "database_tab/blank_operation.h"
#include "database_tab/db_test_answers.h"
#include "support/temp_dir.h"
#include "widgets/model_dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QUndoStack>
#include <QVBoxLayout>

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>

namespace {

using namespace zal;
using test::read_text;
using test::TempDir;
using test::write_text;

// Grid columns in the order of the members in BLANK_OPERATION_JSON, from op_num at 0 to rework_pct
// at 12. Columns the tests do not use have no name here.
constexpr int NUM = 0, NAME = 1, EQUIP = 2, CYCLE = 5, SHIFTS = 7, UPTIME = 10, SCRAP = 11,
              REWORK = 12;

// Literals are decoded as UTF-8, which the inverted question mark in the delete question needs.
QString s(const char* text) {
    return QString::fromUtf8(text);
}

// Two models with the members as other writers leave them: numbers, texts, missing members,
// a percentage stored as a percentage.
const char* book_json = R"({
  "models": {
    "A": {
      "line_name": "A",
      "operations": [
        {"op_num": 10, "op_name": "Cut", "cycle_time_sec": 30, "shifts_per_day": 2},
        {"op_num": 20, "op_name": "Weld", "cycle_time_sec": "45.00", "uptime_pct": 95,
         "scrap_pct": "2%"}
      ],
      "notes": {"kept": true}
    },
    "B": {
      "operations": [
        {"op_num": 10, "op_name": "Pack", "uptime_pct": 0.9, "scrap_pct": 0.01}
      ]
    }
  },
  "owner": "plant 2"
})";

// Gives each test its own folder, workbook file and dialog script. The window is not built in
// SetUp, so a test can still replace the file before open() hands its path to the tab.
class DbAppTest : public ::testing::Test {
protected:
    void SetUp() override { write_text(path_, book_json); }

    // The window goes first, so that a dialog it might still ask for while closing is counted too.
    // A dialog that no test had queued an answer for fails the test here.
    void TearDown() override {
        window_.reset();
        EXPECT_EQ(dialogs_.unanswered(), QStringList()) << "dialogs without a scripted answer";
    }

    // May be called again within a test: the new window replaces the old one, which takes its tab
    // along, so earlier DBApp references are dead from then on. The wait for an active window
    // matters because the key and focus tests need real keyboard focus.
    DBApp& open() {
        window_ = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window_.get());
        tab_ = new DBApp(dialogs_, QString::fromStdString(path_), window_.get());
        layout->addWidget(tab_);
        window_->resize(1500, 800);
        window_->show();
        window_->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window_.get(), test::WAIT_MS));
        return *tab_;
    }

    SheetGrid& grid() const { return *tab_->sheet(); }
    QString cell(int row, int column) const { return grid().cell_text(row, column); }

    // Parses the file on each call, so it shows what was really written and not what the tab holds
    // in memory. A model that is absent comes back as a JSON null, which the tests use to check
    // for deletion.
    boost::json::value stored(const char* name) const {
        const auto book = parse_json(read_text(path_));
        const auto* m = book.at("models").as_object().if_contains(name);
        return m ? *m : boost::json::value();
    }
    std::string stored_text(const char* name) const { return write_json(stored(name), "\n"); }
    // Reads the first operation's cycle time as text, whether it is stored as a number or as a
    // text such as "77.00". A missing model gives an empty string, so a comparison fails without
    // an exception.
    QString cycle_stored(const char* name) const {
        const auto m = stored(name);
        return m.is_null()
                   ? QString()
                   : QString::fromStdString(text_form(m.at("operations").at(0).at("cycle_time_sec"))
                                                .value_or(std::string()));
    }

    // Types into a cell the way a user does: the editor opens, takes the text and Return
    // commits it.
    void type(int row, int column, const QString& text) {
        grid().setFocus();
        grid().select_cell(row, column);
        grid().edit(grid().model()->index(row, column));
        // A failed ASSERT leaves just this helper; the calling test goes on with the failure
        // recorded.
        CellEditor* editor = grid().cell_editor();
        ASSERT_NE(editor, nullptr);
        editor->setText(text);
        QTest::keyClick(editor, Qt::Key_Return);
    }

    void answer_add_model(const QString& name, const QString& count) {
        test::answer_add_model(dialogs_, name, count);
    }
    // Queues the answer for the next name dialog; no value means Cancel. The text is captured by
    // copy because the function runs later, when a command opens the dialog. The cast to a
    // reference throws if a different dialog turns up.
    void answer_text(const std::optional<QString>& text) {
        dialogs_.queue_dialog([=](QDialog& d) {
            auto& dialog = dynamic_cast<ModelNameDialog&>(d);
            if (!text) {
                dialog.cancel_button()->click();
            } else {
                dialog.field()->setText(*text);
                dialog.save_button()->click();
            }
            return dialog.result();
        });
    }

    // The messages shown, as "title|text".
    QStringList messages() const {
        // The list grows over the whole test and is not cleared between commands, so later checks
        // look at last() or at the size.
        QStringList out;
        for (const auto& r : dialogs_.messages()) {
            out << r.title + QLatin1Char('|') + r.text;
        }
        return out;
    }

    // Members are built in this order and destroyed in reverse: path_ is made from dir_, and
    // window_ goes before dialogs_, which the tab was given at construction.
    TempDir dir_;
    std::string path_ = dir_.file("book.zal");
    ScriptedDialogService dialogs_;
    std::unique_ptr<QWidget> window_;
    // Owned by window_ as its child; it dangles once that window is replaced or reset.
    DBApp* tab_ = nullptr;
};

TEST_F(DbAppTest, StartsWithNoModelAndTheSortedList) {
    DBApp& db = open();
    // Opening the tab chooses no model by itself, so the grid has its 13 columns but no rows until
    // choose_process() is called.
    EXPECT_EQ(db.process_var(), QString());
    EXPECT_EQ(grid().row_count(), 0);
    EXPECT_EQ(grid().column_count(), 13);
    ASSERT_EQ(db.process_combo()->count(), 2);
    EXPECT_EQ(db.process_combo()->itemText(0), s("A"));
    EXPECT_EQ(grid().header_height(), 56);
    for (const char* name : {"Add Model", "Delete Model", "Rename Model", "Copy Model",
                             "Return to Baseline", "Save/Refresh", "Add Row", "Delete Row"}) {
        ASSERT_NE(db.button(s(name)), nullptr) << name;
        EXPECT_FALSE(db.button(s(name))->accessibleName().isEmpty());
    }
    EXPECT_EQ(db.process_combo()->accessibleName(), s("Process ID"));
}

TEST_F(DbAppTest, PercentagesShowWhatTheComputationUsesAndViewingWritesNothing) {
    DBApp& db = open();
    const std::string before = read_text(path_);
    db.choose_process(s("A"));
    EXPECT_EQ(cell(0, UPTIME), s("100.00")); // no "uptime_pct": computed at 100 %
    EXPECT_EQ(cell(1, UPTIME), s("95.00"));  // 95 stored: 95 %
    // The stored text "2%" is read as 2 percent; below, after the edit, it is written back as the
    // fraction 0.02.
    EXPECT_EQ(cell(1, SCRAP), s("2.00"));
    EXPECT_EQ(cell(0, CYCLE), s("30.00"));
    EXPECT_EQ(cell(0, SHIFTS), s("2"));
    db.choose_process(s("B"));
    // 0.9 is taken as a fraction and shows as 90.00, whereas the 95 in model A is taken as a
    // percentage and shows as 95.00.
    EXPECT_EQ(cell(0, UPTIME), s("90.00"));
    db.choose_process(s("A"));
    // Showing models and switching between them left the file exactly as it was.
    EXPECT_EQ(read_text(path_), before);

    // Once edited, the model is written back with the same percentages as before.
    type(0, NAME, s("Cut long side"));
    // Leaving A is what writes it. The whole model is saved, so the row that was not edited also
    // gets its percentages as fractions.
    db.choose_process(s("B"));
    const auto ops = stored("A").at("operations");
    EXPECT_EQ(ops.at(0).at("op_name"), boost::json::value("Cut long side"));
    EXPECT_EQ(ops.at(0).at("uptime_pct"), boost::json::value(1.0));
    EXPECT_EQ(ops.at(1).at("uptime_pct"), boost::json::value(0.95));
    EXPECT_EQ(ops.at(1).at("scrap_pct"), boost::json::value(0.02));
    EXPECT_EQ(ops.at(0).at("op_num"), boost::json::value(10)); // untouched numbers stay numbers
    EXPECT_EQ(messages(), QStringList());
}

TEST_F(DbAppTest, TypedCellsTakeTheirDisplayForm) {
    DBApp& db = open();
    db.choose_process(s("A"));
    // Percentages lose their sign, accept a decimal comma and are held between 0 and 100, with an
    // empty entry becoming 0.00. A cycle time that is no number becomes blank. Whole numbers are
    // cut, not rounded: 2.7 gives 2 and 15.9 gives 15. Names keep their outer spaces. The name
    // case has to stay last, as the selection and Undo checks after the loop build on it.
    const struct {
        int column;
        const char* typed;
        const char* shown;
    } cases[] = {
        {SCRAP, "95%", "95.00"}, {SCRAP, "95,5", "95.50"},       {UPTIME, "150", "100.00"},
        {UPTIME, "-5", "0.00"},  {UPTIME, "", "0.00"},           {CYCLE, "abc", ""},
        {CYCLE, "2,5", "2.50"},  {SHIFTS, "2.7", "2"},           {EQUIP, "3", "3.00"},
        {NUM, "15.9", "15"},     {NAME, " Deburr ", " Deburr "},
    };
    for (const auto& c : cases) {
        type(0, c.column, s(c.typed));
        EXPECT_EQ(cell(0, c.column), s(c.shown)) << c.column << " '" << c.typed << "'";
    }
    // Return moved the selection one row down in the same column.
    EXPECT_EQ(grid().current_cell(), (CellRef{1, NAME}));
    // One Undo takes back the edit together with its clean-up.
    grid().undo();
    EXPECT_EQ(cell(0, NAME), s("Cut"));
    // The number was edited just before the name, so the second Undo takes back 15.9 together with
    // its cut to 15.
    grid().undo();
    EXPECT_EQ(cell(0, NUM), s("10"));

    // Clearing a percentage cell with the Delete key shows 0.00.
    grid().select_cell(1, UPTIME);
    // The key goes to the grid and not to an editor, so this clears the selected cell without
    // opening it.
    QTest::keyClick(&grid(), Qt::Key_Delete);
    EXPECT_EQ(cell(1, UPTIME), s("0.00"));
}

TEST_F(DbAppTest, ArrowKeyCommitsTheEditorAndMovesOn) {
    DBApp& db = open();
    db.choose_process(s("A"));
    grid().setFocus();
    grid().select_cell(0, SCRAP);
    grid().edit(grid().model()->index(0, SCRAP));
    CellEditor* editor = grid().cell_editor();
    ASSERT_NE(editor, nullptr);
    // The watcher has to know about an open editor, because a reload at that moment would throw
    // away what is being typed.
    EXPECT_TRUE(db.watcher()->_is_editing_sheet());
    EXPECT_TRUE(editor->alignment() & Qt::AlignHCenter);
    editor->setText(s("95%"));
    QTest::keyClick(editor, Qt::Key_Right);
    EXPECT_EQ(cell(0, SCRAP), s("95.00"));
    EXPECT_FALSE(db.watcher()->_is_editing_sheet());
    // The text is committed at once but the selection moves after a delay, so this comparison has
    // to keep trying.
    QTRY_COMPARE(grid().current_cell(), (CellRef{0, REWORK}));
    // At the last column the arrow commits and stays.
    grid().edit(grid().model()->index(0, REWORK));
    ASSERT_NE(grid().cell_editor(), nullptr);
    grid().cell_editor()->setText(s("3"));
    QTest::keyClick(grid().cell_editor(), Qt::Key_Right);
    EXPECT_EQ(cell(0, REWORK), s("3.00"));
    // Waits twice the delay, so that a move that should not happen would have shown up before the
    // check.
    QTest::qWait(2 * SheetGrid::EDITOR_MOVE_DELAY_MS);
    EXPECT_EQ(grid().current_cell(), (CellRef{0, REWORK}));

    // The Operation column edits left-aligned.
    grid().select_cell(1, NAME);
    grid().edit(grid().model()->index(1, NAME));
    ASSERT_NE(grid().cell_editor(), nullptr);
    EXPECT_TRUE(grid().cell_editor()->alignment() & Qt::AlignLeft);
}

TEST_F(DbAppTest, AddModelStoresNumbersAndTextsAsShown) {
    DBApp& db = open();
    // The spaces around the name are dropped before it is stored and shown.
    answer_add_model(s("  New line  "), s("3"));
    db.add_model();
    EXPECT_EQ(messages(), QStringList{s("Done|Model 'New line' added correctly.")});
    EXPECT_EQ(db.process_var(), s("New line"));
    EXPECT_EQ(grid().row_count(), 3);
    const auto ops = stored("New line").at("operations");
    ASSERT_EQ(ops.as_array().size(), 3u);
    // New operations are numbered in tens, so the third of three gets 30.
    EXPECT_EQ(ops.at(2).at("op_num"), boost::json::value(30));
    // Comparing the written text also fixes the order of the members and which values are numbers
    // and which are texts, such as 1 for the shifts but "1.00" for the equipment.
    EXPECT_EQ(write_json(ops.at(0), "\n"), zal::test::BLANK_OPERATION_JSON);
    EXPECT_EQ(stored("New line").at("line_name"), boost::json::value("New line"));

    // The same name again changes nothing.
    const std::string before = read_text(path_);
    // The answer asks for 2 operations, so a model replaced by mistake would show 2 rows instead
    // of 3.
    answer_add_model(s("New line"), s("2"));
    db.add_model();
    EXPECT_EQ(messages().last(), s("Error|A model with that name already exist."));
    EXPECT_EQ(read_text(path_), before);
    EXPECT_EQ(grid().row_count(), 3);
}

TEST_F(DbAppTest, AddModelKeepsTheEditsOfTheModelShownBefore) {
    DBApp& db = open();
    db.choose_process(s("A"));
    type(0, CYCLE, s("33"));
    answer_add_model(s("C"), s("1"));
    // The grid is about to show C, so A's pending 33 must be written first or it would be lost; it
    // is stored in its display form, the text "33.00".
    db.add_model();
    EXPECT_EQ(stored("A").at("operations").at(0).at("cycle_time_sec"), boost::json::value("33.00"));
}

TEST_F(DbAppTest, NameAndCountDialogChecksItsEntries) {
    open();
    // The dialog is used directly, without its modal loop, so each step can be called and checked
    // in turn.
    ModelNameCountDialog dialog(tab_, dialogs_, s("Add Model"));
    EXPECT_EQ(dialog.count_entry()->text(), s("1"));
    // The count runs from 1 to 5000; stepping at either end leaves it where it is.
    dialog.step_down();
    EXPECT_EQ(dialog.count_entry()->text(), s("1"));
    dialog.step_up();
    EXPECT_EQ(dialog.count_entry()->text(), s("2"));
    // Clamping corrects numbers alone: 0 becomes 1 and 9000 becomes 5000, but abc stays for save()
    // to refuse.
    for (const auto& [typed, shown] : {std::pair{"0", "1"}, {"9000", "5000"}, {"abc", "abc"}}) {
        dialog.count_entry()->setText(s(typed));
        dialog.clamp_count();
        EXPECT_EQ(dialog.count_entry()->text(), s(shown));
    }
    // Leaving the count entry brings the number inside the range.
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog, test::WAIT_MS));
    // The focus change itself is sent: which window the offscreen platform keeps active is
    // not ours to decide.
    dialog.count_entry()->setText(s("0"));
    QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(dialog.count_entry(), &leave);
    EXPECT_EQ(dialog.count_entry()->text(), s("1"));
    dialog.count_entry()->setText(s("5000"));
    dialog.step_up();
    EXPECT_EQ(dialog.count_entry()->text(), s("5000"));

    // A name of spaces counts as none. Each refused save shows one message and leaves answer()
    // empty, so the dialog can be corrected and saved again.
    dialog.name_entry()->setText(s("   "));
    dialog.save();
    dialog.name_entry()->setText(s("X"));
    dialog.count_entry()->setText(s("abc"));
    dialog.save();
    EXPECT_FALSE(dialog.answer());
    ASSERT_EQ(dialogs_.messages().size(), 2u);
    EXPECT_EQ(dialogs_.messages()[0].title, s("Add Model"));
    EXPECT_EQ(dialogs_.messages()[0].text, s("The name of the model is required"));
    EXPECT_EQ(dialogs_.messages()[1].text,
              s("The number of operations must be an integer greater than 0."));
    EXPECT_EQ(dialogs_.messages()[1].parent, &dialog);
    // Saving clamps as well: 7000 passes without a message and comes back as 5000.
    dialog.count_entry()->setText(s("7000"));
    dialog.save();
    ASSERT_TRUE(dialog.answer());
    EXPECT_EQ(*dialog.answer(), std::make_pair(s("X"), 5000));
}

TEST_F(DbAppTest, CopyCarriesTheWholeRecordOver) {
    DBApp& db = open();
    db.choose_process(s("A"));
    answer_text(s(" A copy "));
    db.copy_model();
    EXPECT_EQ(messages(), QStringList{s("Done|Model 'A copy' created as a copy of 'A'.")});
    // The copy takes members the grid does not show, such as notes; line_name alone changes to the
    // new name. The tab then shows the copy.
    const auto copy = stored("A copy");
    EXPECT_EQ(copy.at("line_name"), boost::json::value("A copy"));
    EXPECT_EQ(copy.at("notes"), stored("A").at("notes"));
    EXPECT_EQ(copy.at("operations"), stored("A").at("operations"));
    EXPECT_EQ(db.process_var(), s("A copy"));
    EXPECT_EQ(db.current_model_name(), s("A copy"));
    EXPECT_EQ(dialogs_.records_of(s("dialog")).back().title, s("Copy Model"));

    answer_text(s("B"));
    db.copy_model();
    EXPECT_EQ(messages().last(), s("Copy Model|A model with that name already exists."));
    // Cancel is silent, so the number of messages stays at two.
    answer_text(std::nullopt);
    db.copy_model();
    EXPECT_EQ(messages().size(), 2);
}

TEST_F(DbAppTest, RenameToAnExistingNameAndToItself) {
    DBApp& db = open();
    db.choose_process(s("A"));
    answer_text(s("B"));
    db.rename_selected_model();
    EXPECT_EQ(messages(),
              QStringList{s("Rename Model|Could not be renamed.\nDetails: Ya existe un modelo "
                            "con ese nombre")});
    // The model's own name is not treated as a clash and brings no message, but the file's order
    // changes from A, B to B, A, with the renamed model last.
    answer_text(s("A"));
    db.rename_selected_model();
    EXPECT_EQ(messages().size(), 1);
    const auto models = parse_json(read_text(path_)).at("models").as_object();
    std::vector<std::string> order;
    for (const auto& kv : models) {
        order.emplace_back(kv.key());
    }
    EXPECT_EQ(order, (std::vector<std::string>{"B", "A"}));

    answer_text(s("Renamed"));
    db.rename_selected_model();
    EXPECT_EQ(db.process_var(), s("Renamed"));
    EXPECT_EQ(stored("Renamed").at("line_name"), boost::json::value("Renamed"));
    EXPECT_EQ(grid().cell_text(0, NAME), s("Cut"));
}

TEST_F(DbAppTest, DeleteAsksFirst) {
    DBApp& db = open();
    db.choose_process(s("A"));
    // The first answer is No and must leave the model in the file; the second is Yes.
    dialogs_.queue_yes_no(false);
    db.delete_model();
    EXPECT_FALSE(stored("A").is_null());
    dialogs_.queue_yes_no(true);
    db.delete_model();
    const auto questions = dialogs_.records_of(s("question"));
    ASSERT_EQ(questions.size(), 2u);
    EXPECT_EQ(questions[0].title, s("Confirm"));
    EXPECT_EQ(questions[0].text, s("\u00BFAre you sure you want to delete 'A'?"));
    EXPECT_TRUE(stored("A").is_null());
    EXPECT_EQ(messages(), QStringList{s("Done|Model deleted correctly.")});
    EXPECT_EQ(db.process_var(), QString());
    EXPECT_EQ(grid().row_count(), 0);
    EXPECT_FALSE(db.current_model_name());

    // With no model chosen the command stops at a notice and asks no question, so no answer is
    // queued.
    db.delete_model();
    EXPECT_EQ(messages().last(), s("Attention|Select a model in Process ID."));
}

TEST_F(DbAppTest, SwitchingWritesTheEditsOfTheModelLeftAndReselectingDiscardsThem) {
    DBApp& db = open();
    db.choose_process(s("A"));
    type(1, CYCLE, s("50"));
    db.choose_process(s("B"));
    EXPECT_EQ(stored("A").at("operations").at(1).at("cycle_time_sec"), boost::json::value("50.00"));
    EXPECT_EQ(stored("A").at("line_name"), boost::json::value("A"));
    EXPECT_FALSE(stored("A").as_object().contains("notes")); // the record is replaced whole
    EXPECT_EQ(messages(), QStringList());

    const std::string before = read_text(path_);
    type(0, NAME, s("Box"));
    // Choosing the model already shown loads it again from what is stored: the typed "Box" is gone
    // and nothing is written, unlike a switch to another model.
    db.choose_process(s("B"));
    EXPECT_EQ(cell(0, NAME), s("Pack"));
    EXPECT_EQ(read_text(path_), before);
}

TEST_F(DbAppTest, ReturnToBaselineRestoresTheLoadedValuesWithoutWriting) {
    DBApp& db = open();
    db.return_to_baseline();
    EXPECT_EQ(messages(), QStringList{s("Return to Baseline|Select a model in Process ID")});
    db.choose_process(s("A"));
    const std::string before = read_text(path_);
    // One edited cell and one added row, so the return has to undo both a value and a change in
    // the number of rows.
    type(0, CYCLE, s("99"));
    db.add_row();
    EXPECT_EQ(grid().row_count(), 3);
    db.return_to_baseline();
    EXPECT_EQ(grid().row_count(), 2);
    EXPECT_EQ(cell(0, CYCLE), s("30.00"));
    EXPECT_EQ(read_text(path_), before);
}

TEST_F(DbAppTest, RowCommandsAndTheirNotices) {
    DBApp& db = open();
    // Each of the first three commands lacks what it needs, a model or a selected row, and answers
    // with a notice; the list is checked further down.
    db.add_row();
    db.choose_process(s("A"));
    db.delete_row();
    db.insert_row_above();
    grid().select_cell(1, CYCLE);
    db.add_row();
    // The new row continues from the last number, 20 + 10 = 30, and becomes the current one.
    EXPECT_EQ(cell(2, NUM), s("30"));
    EXPECT_EQ(grid().current_cell(), (CellRef{2, NUM}));
    grid().select_cell(1, CYCLE);
    db.insert_row_above();
    // The inserted row takes the number after the row above, 10 + 1 = 11, and copies the other
    // values of the selected row, here Weld's 45.00 and not Cut's 30.00.
    EXPECT_EQ(cell(1, NUM), s("11"));
    EXPECT_EQ(cell(1, CYCLE), s("45.00"));
    grid().select_whole_row(0);
    db.delete_row();
    EXPECT_EQ(cell(0, NUM), s("11"));
    EXPECT_EQ(messages(), (QStringList{s("Attention|First, you must add/select a model."),
                                       s("Attention|Select a row to delete."),
                                       s("Attention|Select a row to insert above.")}));

    // A chosen model without operations gets a notice of its own, different from the one for no
    // model chosen.
    write_text(path_, R"({"models": {"Empty": {"operations": []}}})");
    db.reload_db_silent();
    db.choose_process(s("Empty"));
    db.add_row();
    EXPECT_EQ(messages().last(),
              s("Attention|The model is empty. You must first add a model with operations."));
}

TEST_F(DbAppTest, ContextMenuActsOnTheClickedRow) {
    DBApp& db = open();
    db.choose_process(s("A"));
    // The click lands in a cell of row 1 with nothing selected before. The handler has to select
    // that row itself, since Delete Row then acts on the selection.
    const QPoint at = grid().visualRect(grid().model()->index(1, CYCLE)).center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, grid().viewport()->mapToGlobal(at));
    QApplication::sendEvent(grid().viewport(), &event);
    EXPECT_EQ(grid().selected_whole_rows(), QList<int>{1});
    QMenu* menu = db.row_menu();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions()[0]->text(), s("Insert Row Above"));
    EXPECT_EQ(menu->actions()[1]->text(), s("Delete Row"));
    // The event returns while the menu is open, so its action can be triggered directly.
    menu->actions()[1]->trigger();
    menu->close();
    EXPECT_EQ(grid().row_count(), 1);
    EXPECT_EQ(cell(0, NAME), s("Cut"));
}

TEST_F(DbAppTest, AnotherWriterReloadsTheTabButNotWhileACellIsBeingEdited) {
    DBApp& db = open();
    db.choose_process(s("A"));
    auto book = parse_json(read_text(path_));
    book.at("models").at("A").at("operations").at(0).as_object()["op_name"] = "Laser cut";
    write_text(path_, write_json(book));
    // The watcher finds the change on its own timer, so the check waits for up to four poll
    // periods.
    QTRY_COMPARE_WITH_TIMEOUT(cell(0, NAME), s("Laser cut"), 4 * DbChangeWatcher::_db_poll_ms);

    // From here the test calls the poll itself, which fixes exactly when the file is looked at.
    db.watcher()->stop_polling();
    grid().setFocus();
    grid().select_cell(0, CYCLE);
    grid().edit(grid().model()->index(0, CYCLE));
    ASSERT_TRUE(grid().is_editing());
    book.at("models").at("A").at("operations").at(0).as_object()["op_name"] = "Plasma cut";
    write_text(path_, write_json(book) + "\n");
    // Two polls during the edit must neither reload nor forget the change: the first poll after
    // Escape still has to pick it up.
    db.watcher()->_poll_db_changes();
    db.watcher()->_poll_db_changes();
    EXPECT_EQ(cell(0, NAME), s("Laser cut"));
    EXPECT_TRUE(grid().is_editing());
    QTest::keyClick(grid().cell_editor(), Qt::Key_Escape);
    db.watcher()->_poll_db_changes();
    EXPECT_EQ(cell(0, NAME), s("Plasma cut"));
}

TEST_F(DbAppTest, OwnWritesDoNotThrowAwayLaterEdits) {
    DBApp& db = open();
    db.watcher()->stop_polling();
    // Switching writes the model left behind without any notice.
    db.choose_process(s("A"));
    type(0, CYCLE, s("31"));
    db.choose_process(s("B"));
    type(0, CYCLE, s("12"));
    // The switch has just written A, so the file differs from when it was loaded. If the poll took
    // that for another program's write, the reload would wipe the unsaved 12.
    db.watcher()->_poll_db_changes();
    EXPECT_EQ(cell(0, CYCLE), s("12.00"));

    // Save/Refresh writes, tells the tabs, and the tab reloads once at once.
    db.save_or_update_model();
    // Lets the reload that follows the save run before the next edit is typed; a second reload at
    // the poll would discard that edit.
    QCoreApplication::processEvents();
    type(0, NAME, s("Pack and label"));
    db.watcher()->_poll_db_changes();
    EXPECT_EQ(cell(0, NAME), s("Pack and label"));
    EXPECT_EQ(stored("B").at("operations").at(0).at("cycle_time_sec"), boost::json::value("12.00"));
}

TEST_F(DbAppTest, AModelGoneFromTheFileGivesWayToTheFirstModelAndItsEditsAreNotLostSilently) {
    const QString question = s("The workbook file has changed and no longer holds the model "
                               "'A'.\n\nKeep your unsaved edits as the model 'A' in the file? "
                               "No discards them.");
    // Another program replaces the file with one that holds B and C but no A.
    auto replace_without_a = [this] {
        auto book = parse_json(read_text(path_));
        erase_ordered(book.at("models").as_object(), "A");
        book.at("models").as_object()["C"] =
            parse_json(R"({"operations": [{"op_num": 10, "op_name": "Coat"}]})");
        write_text(path_, write_json(book));
        tab_->_reload_db_from_disk_and_refresh_ui();
    };

    // Nothing edited: no question, the first model is shown and saving writes it.
    DBApp& db = open();
    db.watcher()->stop_polling();
    db.choose_process(s("A"));
    replace_without_a();
    // The question is tied to unsaved edits, so none may appear here.
    EXPECT_TRUE(dialogs_.records_of(s("question")).empty());
    EXPECT_EQ(db.process_var(), s("B"));
    EXPECT_EQ(db.current_model_name(), s("B"));
    ASSERT_EQ(grid().row_count(), 1);
    EXPECT_EQ(cell(0, NAME), s("Pack"));
    type(0, NAME, s("Pack and seal"));
    EXPECT_TRUE(db.save_or_update_model_silent());
    QCoreApplication::processEvents();
    EXPECT_EQ(stored("B").at("operations").at(0).at("op_name"),
              boost::json::value("Pack and seal"));

    // Edited, and the edits are let go: asked first, then the first model.
    write_text(path_, book_json);
    db._reload_db_from_disk_and_refresh_ui();
    db.choose_process(s("A"));
    type(0, CYCLE, s("33"));
    dialogs_.queue_yes_no(false);
    replace_without_a();
    ASSERT_EQ(dialogs_.records_of(s("question")).size(), 1u);
    EXPECT_EQ(dialogs_.records_of(s("question"))[0].title, s("Attention"));
    EXPECT_EQ(dialogs_.records_of(s("question"))[0].text, question);
    EXPECT_EQ(db.process_var(), s("B"));
    EXPECT_TRUE(stored("A").is_null());

    // Edited and kept: A is back in the new file with the edits and its own members.
    write_text(path_, book_json);
    db._reload_db_from_disk_and_refresh_ui();
    db.choose_process(s("A"));
    type(0, CYCLE, s("34"));
    // Questions add up over the test, so the count after this round is two.
    dialogs_.queue_yes_no(true);
    replace_without_a();
    EXPECT_EQ(dialogs_.records_of(s("question")).size(), 2u);
    EXPECT_EQ(db.process_var(), s("A"));
    EXPECT_EQ(db.current_model_name(), s("A"));
    EXPECT_EQ(cell(0, CYCLE), s("34.00"));
    EXPECT_EQ(cycle_stored("A"), s("34.00"));
    // The notes are not in the grid and A is no longer in the file, so they must come from the
    // record the tab had loaded. A plain switch of models drops them instead.
    EXPECT_EQ(stored("A").at("notes"), parse_json(R"({"kept": true})"));
    EXPECT_FALSE(stored("C").is_null()) << "the new file's models stay";
    EXPECT_TRUE(messages().isEmpty());
    // Runs the reload queued by the save; it has to find A in the file and leave it shown.
    QCoreApplication::processEvents();
    EXPECT_EQ(cell(0, CYCLE), s("34.00")) << "the tabs' reload shows the kept model";

    // A file without models leaves nothing shown.
    write_text(path_, R"({"models": {}})");
    db._reload_db_from_disk_and_refresh_ui();
    EXPECT_EQ(db.process_var(), QString());
    EXPECT_EQ(grid().row_count(), 0);
    EXPECT_FALSE(db.current_model_name());
    db.save_or_update_model();
    EXPECT_EQ(messages(), QStringList{s("Attention|Select a model in Process ID.")});
}

TEST_F(DbAppTest, FailedWritesAreReportedAndChangeNothing) {
    DBApp& db = open();
    db.choose_process(s("A"));
    // The backing file turns into a folder: no write can replace it.
    std::filesystem::remove(path_);
    std::filesystem::create_directory(path_);

    // The delete is confirmed but cannot be written, so the store has to take the model back and
    // the tab has to go on showing it with its two rows.
    dialogs_.queue_yes_no(true);
    db.delete_model();
    ASSERT_EQ(messages().size(), 1);
    EXPECT_TRUE(messages()[0].startsWith(s("Delete Model|Could not delete the model.\nDetails: ")))
        << messages()[0].toStdString();
    EXPECT_NE(db.store().get("A"), nullptr);
    EXPECT_EQ(db.process_var(), s("A"));
    EXPECT_EQ(grid().row_count(), 2);

    answer_text(s("A2"));
    db.copy_model();
    EXPECT_TRUE(messages().last().startsWith(s("Copy Model|Could not copy the model.\nDetails: ")));
    // A model that could not be written must not stay in memory either, or the list would offer
    // one the file lacks.
    EXPECT_EQ(db.store().get("A2"), nullptr);

    type(0, NAME, s("Cut twice"));
    db.save_or_update_model();
    EXPECT_TRUE(
        messages().last().startsWith(s("Save/Refresh|Could not save the model.\nDetails: ")));
    EXPECT_EQ(cell(0, NAME), s("Cut twice")); // the edit is still there to save again

    // The new model's blank row must not replace the grid when the write fails, as the unsaved
    // name from the step before is still in it.
    answer_add_model(s("N"), s("2"));
    db.add_model();
    EXPECT_TRUE(messages().last().startsWith(s("Add Model|Could not add the model.\nDetails: ")));
    EXPECT_EQ(db.store().get("N"), nullptr);
    EXPECT_EQ(cell(0, NAME), s("Cut twice"));
    EXPECT_EQ(db.process_var(), s("A"));
    EXPECT_EQ(db.store().names(), (std::vector<std::string>{"A", "B"}));
}

TEST_F(DbAppTest, TextLeftInAnOpenCellEditorIsKeptByTheCommands) {
    // The user types into a cell and, without leaving it, runs a command from a button, a
    // menu or a shortcut: what was typed is part of the sheet the command reads or rebuilds.
    const struct {
        const char* command;
        std::function<void(DBApp&)> run;
        std::function<QString()> typed_value;
    } cases[] = {
        {"Save/Refresh", [](DBApp& db) { db.save_or_update_model(); },
         [this] {
             return cycle_stored("A");
         }},
        {"silent save", [](DBApp& db) { db.save_or_update_model_silent(); },
         [this] {
             return cycle_stored("A");
         }},
        {"switching model", [](DBApp& db) { db.choose_process(s("B")); },
         [this] {
             return cycle_stored("A");
         }},
        {"Copy Model",
         [this](DBApp& db) {
             answer_text(s("A2"));
             db.copy_model();
         },
         [this] {
             return cycle_stored("A2");
         }},
        {"Rename Model",
         [this](DBApp& db) {
             answer_text(s("A3"));
             db.rename_selected_model();
         },
         [this] {
             return cycle_stored("A3");
         }},
        {"Add Model",
         [this](DBApp& db) {
             answer_add_model(s("N"), s("1"));
             db.add_model();
         },
         [this] {
             return cycle_stored("A");
         }},
        {"Add Row", [](DBApp& db) { db.add_row(); },
         [this] {
             return cell(0, CYCLE);
         }},
        {"Insert Row Above", [](DBApp& db) { db.insert_row_above(); },
         [this] {
             return cell(1, CYCLE);
         }},
        {"Delete Row",
         [this](DBApp& db) {
             // Row 1 chosen as a whole row while row 0 is still being edited.
             const QModelIndex first = grid().model()->index(1, 0);
             // Selecting through the selection model leaves the current cell alone, so the editor
             // in row 0 stays open, as the case requires.
             grid().selectionModel()->select(QItemSelection(first, grid().model()->index(1, 12)),
                                             QItemSelectionModel::ClearAndSelect);
             db.delete_row();
         },
         [this] {
             return cell(0, CYCLE);
         }},
    };
    for (const auto& c : cases) {
        // Each case gets the original file and a new window, so nothing one command wrote or
        // selected reaches the next.
        write_text(path_, book_json);
        DBApp& db = open();
        db.choose_process(s("A"));
        grid().setFocus();
        grid().select_cell(0, CYCLE);
        grid().edit(grid().model()->index(0, CYCLE));
        ASSERT_NE(grid().cell_editor(), nullptr) << c.command;
        grid().cell_editor()->setText(s("77"));
        c.run(db);
        // 77.00 and not 77 shows that the text went through the normal commit with its clean-up.
        EXPECT_EQ(c.typed_value(), s("77.00")) << c.command;
        EXPECT_FALSE(grid().is_editing()) << c.command;
        EXPECT_FALSE(db.watcher()->_is_editing_sheet()) << c.command;
    }
}

TEST_F(DbAppTest, CopyTakesTheSourceAsStoredWhenTheNameIsGiven) {
    DBApp& db = open();
    db.watcher()->stop_polling();
    db.choose_process(s("A"));
    // While the name is asked for, another program rewrites the file and a poll reloads it.
    const auto rewrite_during_prompt = [this](const char* new_name, auto change) {
        dialogs_.queue_dialog([this, new_name, change](QDialog& d) {
            auto book = parse_json(read_text(path_));
            change(book.at("models").as_object());
            write_text(path_, write_json(book));
            tab_->watcher()->_poll_db_changes();
            auto& dialog = dynamic_cast<ModelNameDialog&>(d);
            dialog.field()->setText(s(new_name));
            dialog.save_button()->click();
            return dialog.result();
        });
    };
    rewrite_during_prompt("A copy", [](boost::json::object& models) {
        models.at("A").at("operations").at(0).as_object()["op_name"] = "Laser cut";
        models["X"] = boost::json::object{{"operations", boost::json::array()}};
    });
    db.copy_model();
    EXPECT_EQ(messages(), QStringList{s("Done|Model 'A copy' created as a copy of 'A'.")});
    // The copy must match A as it is after the rewrite; one taken before the prompt would still
    // say "Cut".
    EXPECT_EQ(stored("A copy").at("operations"), stored("A").at("operations"));
    EXPECT_EQ(stored("A copy").at("operations").at(0).at("op_name"),
              boost::json::value("Laser cut"));
    EXPECT_FALSE(stored("X").is_null()); // the other program's model is kept

    db.choose_process(s("A"));
    // Here the source itself vanishes during the prompt, so the copy has to be refused and no
    // model created under the new name.
    rewrite_during_prompt("A copy 2",
                          [](boost::json::object& models) { erase_ordered(models, "A"); });
    db.copy_model();
    EXPECT_EQ(messages().last(), s("Copy Model|The model 'A' does not exist in the database."));
    EXPECT_TRUE(stored("A copy 2").is_null());
}

TEST_F(DbAppTest, UnreadableFileIsNeverOverwritten) {
    // Valid JSON but a list at the top, so it parses and still is no workbook. Adding a model must
    // fail instead of replacing content the tab could not read.
    write_text(path_, "[1, 2, 3]");
    DBApp& db = open();
    EXPECT_EQ(db.process_combo()->count(), 1);
    answer_add_model(s("N"), s("1"));
    db.add_model();
    ASSERT_EQ(messages().size(), 1);
    EXPECT_TRUE(messages()[0].contains(s("is not a Zalvenn workbook")));
    EXPECT_EQ(read_text(path_), "[1, 2, 3]");
    EXPECT_EQ(grid().row_count(), 0);
}

} // namespace
