/*
 * Drives a SheetGrid in a real, active window and checks its editing, undo, clipboard, keyboard,
 * mouse, selection and highlighting. The fixture rebuilds a grid of three rows and four columns
 * for each test, and its helpers open an editor, select a block or check the selection. Tests act
 * through key and mouse events or direct calls, then compare cell texts, the current cell and
 * signal counts. Arrow commits need care with timing: the text is stored at once, but the move to
 * the next cell comes after a short delay, so those tests wait for it.
 */
#include "widgets/grid/sheet_delegate.h"
#include "widgets/grid/sheet_grid.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QSignalSpy>
#include <QTest>
#include <QUndoStack>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace {

using zal::CellEditor;
using zal::CellRef;
using zal::SheetGrid;
using zal::UndoMode;

QString s(const char* text) {
    return QString::fromUtf8(text);
}

QList<QStringList> three_rows() {
    // Every call builds a fresh copy, so tests can compare the grid with it to show that rows were
    // untouched or fully restored.
    return {
        {s("10"), s("Cut"), s("1.00"), s("0.50")},
        {s("20"), s("Weld"), s("2.00"), s("0.00")},
        {s("30"), s("Paint"), s("3.00"), s("1.50")},
    };
}

// A grid in an active window, laid out like the tabs' sheets: centred columns, left-aligned
// Operation.
class SheetGridTest : public ::testing::Test {
protected:
    void SetUp() override {
        window_ = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window_.get());
        grid_ = new SheetGrid(window_.get());
        layout->addWidget(grid_);
        grid_->set_column_titles({s("Num"), s("Operation"), s("Scrap %"), s("Rework\n%")});
        grid_->set_all_columns_alignment(Qt::AlignCenter);
        // Set after the blanket alignment so that this column's own value is the one that lasts.
        grid_->set_column_alignment(1, Qt::AlignLeft);
        grid_->set_rows(three_rows());
        window_->resize(600, 300);
        window_->show();
        window_->activateWindow();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs its key
        // presses against an inactive window.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get(), zal::test::WAIT_MS));
        grid_->setFocus();
        // The clipboard is shared by the whole application and would otherwise carry text over
        // from an earlier test.
        QApplication::clipboard()->clear();
    }

    void TearDown() override { window_.reset(); }

    CellEditor* open_editor_at(int row, int column) {
        // Selecting first makes the cell current even when no editor opens. For a read-only column
        // the result is null, so callers check it before use.
        grid_->select_cell(row, column);
        grid_->edit(grid_->model()->index(row, column));
        return grid_->cell_editor();
    }

    QPoint cell_centre(int row, int column) const {
        // The point is in viewport coordinates, so mouse events that use it must be sent to the
        // viewport and not to the grid.
        return grid_->visualRect(grid_->model()->index(row, column)).center();
    }

    bool only_selected(int row, int column) const {
        const QItemSelection sel = grid_->selectionModel()->selection();
        const QModelIndex at = grid_->model()->index(row, column);
        // A selection is a list of rectangles. One rectangle whose two corners are both this cell
        // rules out larger blocks and extra cells elsewhere.
        return sel.size() == 1 && sel.first().topLeft() == at && sel.first().bottomRight() == at;
    }

    void select_block(int top, int left, int bottom, int right) {
        const QModelIndex a = grid_->model()->index(top, left);
        // NoUpdate moves the current cell without touching the selection; the call after it then
        // replaces the selection with the whole block.
        grid_->selectionModel()->setCurrentIndex(a, QItemSelectionModel::NoUpdate);
        grid_->selectionModel()->select(QItemSelection(a, grid_->model()->index(bottom, right)),
                                        QItemSelectionModel::ClearAndSelect);
    }

    std::unique_ptr<QWidget> window_;
    // Not owned here: the window is its parent and deletes it when TearDown resets the window.
    SheetGrid* grid_ = nullptr;
};

TEST_F(SheetGridTest, PerCellWritesKeepTheHistoryWhileReplacementClearsIt) {
    grid_->set_cell(0, 1, s("Drill"));
    grid_->set_cells({{1, 1, s("Mill")}, {2, 1, s("Coat")}});
    // Two steps for three changed cells, because one set_cells call counts as a single step
    // however many cells it writes.
    EXPECT_EQ(grid_->undo_stack()->count(), 2);
    grid_->set_cell(0, 0, s("2,880"), UndoMode::none);
    EXPECT_EQ(grid_->undo_stack()->count(), 2);

    // Even putting back identical rows drops the history, and the texts stay, including the one
    // written without an undo step.
    grid_->set_rows(grid_->rows());
    EXPECT_FALSE(grid_->can_undo());
    EXPECT_EQ(grid_->cell_text(0, 1), s("Drill"));
    EXPECT_EQ(grid_->cell_text(0, 0), s("2,880"));
}

TEST_F(SheetGridTest, ReplacementKeepsWidthsAndClosesAnOpenEditorWithoutCommitting) {
    grid_->set_column_widths({50, 300, 130, 77});
    QSignalSpy cancelled(grid_, &SheetGrid::edit_cancelled);
    QSignalSpy ended(grid_, &SheetGrid::edit_ended);
    CellEditor* editor = open_editor_at(1, 1);
    ASSERT_NE(editor, nullptr);
    editor->setText(s("typed"));

    QList<QStringList> rows = three_rows();
    // This row has two of the four cells; the grid pads the rest with empty strings.
    rows.append({s("40"), s("Pack")});
    grid_->set_rows(rows);
    // The extra parentheses keep the preprocessor from splitting the braced list into several
    // macro arguments at its commas.
    EXPECT_EQ(grid_->column_widths(), (QList<int>{50, 300, 130, 77}));
    EXPECT_EQ(grid_->row_count(), 4);
    EXPECT_EQ(grid_->rows()[3], (QStringList{s("40"), s("Pack"), QString(), QString()}));
    // The new rows hold "Weld" here as well, so a late commit from the open editor would show up
    // as "typed".
    EXPECT_EQ(grid_->cell_text(1, 1), s("Weld"));
    EXPECT_FALSE(grid_->is_editing());
    EXPECT_EQ(cancelled.count(), 1);
    EXPECT_EQ(ended.count(), 0);
}

TEST_F(SheetGridTest, UndoAndRedoKeysStepThroughTheUsersEdits) {
    QSignalSpy applied(grid_, &SheetGrid::undone_or_redone);
    // Writing through the model records an undo step just as a user's edit does, so these two
    // lines leave two steps.
    grid_->model()->setData(grid_->model()->index(0, 1), s("Drill"));
    grid_->model()->setData(grid_->model()->index(1, 1), s("Mill"));

    QTest::keyClick(grid_, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(grid_->cell_text(1, 1), s("Weld"));
    EXPECT_EQ(grid_->cell_text(0, 1), s("Drill"));
    QTest::keyClick(grid_, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(grid_->cell_text(0, 1), s("Cut"));
    // Ctrl+Y and Ctrl+Shift+Z both redo. The steps come back oldest first: "Drill" was undone last
    // and so returns before "Mill".
    QTest::keyClick(grid_, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(grid_->cell_text(0, 1), s("Drill"));
    QTest::keyClick(grid_, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(grid_->cell_text(1, 1), s("Mill"));
    EXPECT_EQ(applied.count(), 4);
    // Nothing left to redo: no step, no hook.
    grid_->redo();
    EXPECT_EQ(applied.count(), 4);
}

TEST_F(SheetGridTest, TheGridTakesItsKeysBeforeWindowShortcutsSoOnePressActsOnce) {
    auto* undo_action = new QAction(s("Undo"), window_.get());
    undo_action->setShortcut(QKeySequence::Undo);
    window_->addAction(undo_action);
    int from_menu = 0;
    QObject::connect(undo_action, &QAction::triggered, grid_, [&] {
        ++from_menu;
        grid_->undo();
    });
    grid_->model()->setData(grid_->model()->index(0, 1), s("Drill"));
    grid_->model()->setData(grid_->model()->index(1, 1), s("Mill"));

    // Qt offers a key to the focused widget before it matches shortcuts, and a widget that claims
    // it keeps the action from firing. Had both acted, two steps would be undone and the first row
    // would already read "Cut".
    QTest::keyClick(grid_, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(from_menu, 0);
    EXPECT_EQ(grid_->cell_text(1, 1), s("Weld"));
    EXPECT_EQ(grid_->cell_text(0, 1), s("Drill"));

    // Elsewhere in the window the shortcut reaches the action as usual.
    auto* other = new QWidget(window_.get());
    other->setFocusPolicy(Qt::StrongFocus);
    window_->layout()->addWidget(other);
    other->setFocus();
    QTest::keyClick(other, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(from_menu, 1);
    EXPECT_EQ(grid_->cell_text(0, 1), s("Cut"));
}

TEST_F(SheetGridTest, ABlockCopiesAndPastesThroughTheClipboard) {
    select_block(0, 0, 1, 1);
    QTest::keyClick(grid_, Qt::Key_C, Qt::ControlModifier);
    // Cells are separated by tabs and each row ends with a newline, the last one included.
    EXPECT_EQ(QApplication::clipboard()->text(), s("10\tCut\n20\tWeld\n"));

    QSignalSpy pasted(grid_, &SheetGrid::pasted);
    grid_->select_cell(1, 2);
    QTest::keyClick(grid_, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(pasted.count(), 1);
    // The 2 by 2 block lands with its top left at row 1, column 2, and so fills the last two
    // columns of rows 1 and 2.
    EXPECT_EQ(grid_->rows()[1], (QStringList{s("20"), s("Weld"), s("10"), s("Cut")}));
    EXPECT_EQ(grid_->rows()[2], (QStringList{s("30"), s("Paint"), s("20"), s("Weld")}));
    // The pasted area becomes the selection.
    EXPECT_EQ(grid_->selectionModel()->selectedIndexes().size(), 4);

    // One paste, one undo step.
    grid_->undo();
    EXPECT_EQ(grid_->rows(), three_rows());
}

TEST_F(SheetGridTest, PasteStopsAtTheEdgesAndSkipsReadOnlyCells) {
    grid_->set_column_read_only(2);
    QApplication::clipboard()->setText(s("a\tb\tc\nd\te\tf\n"));
    grid_->select_cell(2, 1);
    grid_->paste();
    // Pasting starts at row 2, column 1. The "b" meant for the read-only column is dropped and "c"
    // keeps its own column instead of moving left. The second line falls below the last row, and
    // no row is added for it.
    EXPECT_EQ(grid_->rows()[2], (QStringList{s("30"), s("a"), s("3.00"), s("c")}));
    EXPECT_EQ(grid_->rows()[1], three_rows()[1]);
}

TEST_F(SheetGridTest, ASingleCopiedValueFillsTheWholeSelection) {
    // The trailing newline does not count as a second row, so this is one value, and it goes into
    // all six selected cells.
    QApplication::clipboard()->setText(s("7\n"));
    select_block(0, 2, 2, 3);
    grid_->paste();
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(grid_->cell_text(r, 2), s("7"));
        EXPECT_EQ(grid_->cell_text(r, 3), s("7"));
    }
}

TEST_F(SheetGridTest, PastedTextPassesTheInputFilter) {
    // The filter gets row, column and text and returns what is stored. For column 2 it turns "95%"
    // into "95" and then "95.00"; other columns pass through unchanged.
    grid_->set_input_filter([](int, int column, const QString& typed) {
        return column == 2 ? QString(typed).remove(u'%') + s(".00") : typed;
    });
    QApplication::clipboard()->setText(s("95%"));
    grid_->select_cell(0, 2);
    grid_->paste();
    EXPECT_EQ(grid_->cell_text(0, 2), s("95.00"));
}

TEST_F(SheetGridTest, CutAndDeleteClearTheSelectedEditableCells) {
    grid_->set_column_read_only(2);
    QSignalSpy cleared(grid_, &SheetGrid::cells_cleared);
    select_block(0, 1, 0, 2);
    QTest::keyClick(grid_, Qt::Key_X, Qt::ControlModifier);
    // Cutting copies the read-only value too, but only the editable cell is emptied.
    EXPECT_EQ(QApplication::clipboard()->text(), s("Cut\t1.00\n"));
    EXPECT_EQ(grid_->cell_text(0, 1), QString());
    EXPECT_EQ(grid_->cell_text(0, 2), s("1.00"));

    select_block(1, 0, 2, 3);
    QTest::keyClick(grid_, Qt::Key_Delete);
    EXPECT_EQ(grid_->rows()[1], (QStringList{QString(), QString(), s("2.00"), QString()}));
    EXPECT_EQ(grid_->rows()[2], (QStringList{QString(), QString(), s("3.00"), QString()}));
    // One signal for each command, not for each cell: one for the cut and one for the delete. Each
    // is also one undo step, so two undos restore everything.
    EXPECT_EQ(cleared.count(), 2);

    grid_->undo();
    grid_->undo();
    EXPECT_EQ(grid_->rows(), three_rows());
}

TEST_F(SheetGridTest, ReadOnlyColumnsOpenNoEditor) {
    grid_->set_column_read_only(2);
    EXPECT_EQ(open_editor_at(0, 2), nullptr);
    // Typing neither edits nor jumps to the row whose cell starts with the key.
    QTest::keyClick(grid_, Qt::Key_3);
    EXPECT_FALSE(grid_->is_editing());
    EXPECT_EQ(grid_->cell_text(0, 2), s("1.00"));
    EXPECT_EQ(grid_->current_cell(), (CellRef{0, 2}));
    // Re-applied flags after a replacement are harmless; the column stays read-only.
    grid_->set_rows(three_rows());
    grid_->set_column_read_only(2);
    EXPECT_TRUE(grid_->is_column_read_only(2));
    EXPECT_EQ(open_editor_at(1, 2), nullptr);
}

TEST_F(SheetGridTest, TheEditorIsAlignedLikeItsColumn) {
    CellEditor* editor = open_editor_at(0, 1);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    EXPECT_EQ(editor->text(), s("Cut"));
    // Closes the first editor without a change before the next one is opened.
    QTest::keyClick(editor, Qt::Key_Escape);

    editor = open_editor_at(0, 3);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    // The line break in the column title becomes a space in the accessible name.
    EXPECT_EQ(editor->accessibleName(), s("Rework %"));
}

TEST_F(SheetGridTest, ArrowKeysCommitAndMoveOneCellStoppingAtTheEdges) {
    // The first four cases move one cell in each direction; the last four start at an edge, where
    // the target is the cell itself.
    const struct {
        CellRef from;
        Qt::Key key;
        CellRef to;
    } cases[] = {
        {{1, 1}, Qt::Key_Right, {1, 2}}, {{1, 1}, Qt::Key_Left, {1, 0}},
        {{1, 1}, Qt::Key_Up, {0, 1}},    {{1, 1}, Qt::Key_Down, {2, 1}},
        {{1, 3}, Qt::Key_Right, {1, 3}}, {{1, 0}, Qt::Key_Left, {1, 0}},
        {{0, 2}, Qt::Key_Up, {0, 2}},    {{2, 2}, Qt::Key_Down, {2, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "from " << c.from.row << "," << c.from.column << " key " << c.key);
        grid_->set_rows(three_rows());
        QSignalSpy begun(grid_, &SheetGrid::edit_begun);
        QSignalSpy ended(grid_, &SheetGrid::edit_ended);
        CellEditor* editor = open_editor_at(c.from.row, c.from.column);
        ASSERT_NE(editor, nullptr);
        ASSERT_EQ(begun.count(), 1);
        editor->setText(s("abcdef"));
        // With the cursor in the middle of the text, a plain line edit would use Left and Right to
        // move the cursor and stay open.
        editor->setCursorPosition(3);
        QTest::keyClick(editor, c.key);

        // Committed whole and closed at once; the hook has run.
        EXPECT_EQ(grid_->cell_text(c.from.row, c.from.column), s("abcdef"));
        EXPECT_FALSE(grid_->is_editing());
        ASSERT_EQ(ended.count(), 1);
        // The signal names the cell that was edited, not the one the arrow leads to.
        EXPECT_EQ(ended.first().at(0).toInt(), c.from.row);
        EXPECT_EQ(ended.first().at(1).toInt(), c.from.column);

        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return grid_->current_cell() == c.to && only_selected(c.to.row, c.to.column); },
            zal::test::WAIT_MS));
        // At an edge the target equals the start, so the wait above succeeds at once. Waiting for
        // twice the delay gives a wrong or repeated move time to show itself.
        QTest::qWait(SheetGrid::EDITOR_MOVE_DELAY_MS * 2);
        EXPECT_EQ(grid_->current_cell(), c.to);
        EXPECT_TRUE(only_selected(c.to.row, c.to.column));
        EXPECT_TRUE(grid_->hasFocus());
        EXPECT_FALSE(grid_->is_editing());
    }
}

TEST_F(SheetGridTest, AfterAnArrowCommitTheNextArrowMovesWithoutAnEditor) {
    CellEditor* editor = open_editor_at(0, 0);
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_Right);
    // The move is delayed, so a Down sent right away would start from the old cell (0, 0) instead
    // of (0, 1).
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return grid_->current_cell() == CellRef{0, 1};
        },
        zal::test::WAIT_MS));
    QTest::keyClick(grid_, Qt::Key_Down);
    EXPECT_EQ(grid_->current_cell(), (CellRef{1, 1}));
    EXPECT_TRUE(only_selected(1, 1));
    EXPECT_FALSE(grid_->is_editing());
}

TEST_F(SheetGridTest, AnArrowCommitStoresTheFilteredTextAsOneUndoStep) {
    grid_->set_input_filter([](int, int column, const QString& typed) {
        return column == 2 ? QString(typed).remove(u'%') + s(".00") : typed;
    });
    CellEditor* editor = open_editor_at(0, 2);
    ASSERT_NE(editor, nullptr);
    editor->setText(s("95%"));
    QTest::keyClick(editor, Qt::Key_Right);
    EXPECT_EQ(grid_->cell_text(0, 2), s("95.00"));
    // The filtered text is stored directly, so a single undo goes from "95.00" back to "1.00"
    // without passing through "95%".
    EXPECT_EQ(grid_->undo_stack()->count(), 1);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return grid_->current_cell() == CellRef{0, 3};
        },
        zal::test::WAIT_MS));
    grid_->undo();
    EXPECT_EQ(grid_->cell_text(0, 2), s("1.00"));
}

TEST_F(SheetGridTest, ReturnMovesOneRowDownAndStaysOnTheLastRow) {
    QSignalSpy returned(grid_, &SheetGrid::return_pressed);
    grid_->select_cell(0, 2);
    QTest::keyClick(grid_, Qt::Key_Return);
    EXPECT_EQ(grid_->current_cell(), (CellRef{1, 2}));
    EXPECT_TRUE(only_selected(1, 2));
    ASSERT_EQ(returned.count(), 1);
    // The signal carries the row where the key was pressed, not the row moved to. It is also sent
    // on the last row, where the current cell stays.
    EXPECT_EQ(returned.first().at(0).toInt(), 0);

    grid_->select_cell(2, 2);
    QTest::keyClick(grid_, Qt::Key_Enter);
    EXPECT_EQ(grid_->current_cell(), (CellRef{2, 2}));
    EXPECT_EQ(returned.count(), 2);
}

TEST_F(SheetGridTest, ReturnInTheEditorCommitsAndMovesDown) {
    QSignalSpy ended(grid_, &SheetGrid::edit_ended);
    QSignalSpy returned(grid_, &SheetGrid::return_pressed);
    CellEditor* editor = open_editor_at(0, 1);
    ASSERT_NE(editor, nullptr);
    editor->setText(s("Drill"));
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(grid_->cell_text(0, 1), s("Drill"));
    EXPECT_FALSE(grid_->is_editing());
    EXPECT_EQ(ended.count(), 1);
    EXPECT_EQ(returned.count(), 1);
    // Unlike an arrow commit, this move has happened by the time the key press returns, so there
    // is nothing to wait for.
    EXPECT_EQ(grid_->current_cell(), (CellRef{1, 1}));
}

TEST_F(SheetGridTest, ACommandCanCommitTheOpenEditor) {
    QSignalSpy ended(grid_, &SheetGrid::edit_ended);
    // Returns false when no editor is open, so a command can call it without checking first.
    EXPECT_FALSE(grid_->commit_editor());
    CellEditor* editor = open_editor_at(1, 1);
    ASSERT_NE(editor, nullptr);
    editor->setText(s("Drill"));
    EXPECT_TRUE(grid_->commit_editor());
    EXPECT_EQ(grid_->cell_text(1, 1), s("Drill"));
    EXPECT_FALSE(grid_->is_editing());
    EXPECT_EQ(ended.count(), 1);
    // Committing this way leaves the current cell where it was, unlike the arrow and Return keys.
    EXPECT_EQ(grid_->current_cell(), (CellRef{1, 1}));
    EXPECT_TRUE(grid_->can_undo());
}

TEST_F(SheetGridTest, EscapeLeavesTheCellAsItWas) {
    QSignalSpy ended(grid_, &SheetGrid::edit_ended);
    QSignalSpy cancelled(grid_, &SheetGrid::edit_cancelled);
    CellEditor* editor = open_editor_at(1, 1);
    ASSERT_NE(editor, nullptr);
    editor->setText(s("Drill"));
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_EQ(grid_->cell_text(1, 1), s("Weld"));
    EXPECT_FALSE(grid_->is_editing());
    EXPECT_EQ(ended.count(), 0);
    EXPECT_EQ(cancelled.count(), 1);
    EXPECT_FALSE(grid_->can_undo());
}

TEST_F(SheetGridTest, TypingOnACellOpensTheEditorWithTheKey) {
    QSignalSpy begun(grid_, &SheetGrid::edit_begun);
    grid_->select_cell(1, 0);
    QTest::keyClick(grid_, Qt::Key_9, Qt::NoModifier);
    ASSERT_TRUE(grid_->is_editing());
    EXPECT_EQ(begun.count(), 1);
    QTest::keyClick(grid_->cell_editor(), Qt::Key_Return);
    // The typed key replaces the old text: "20" becomes "9" and not "209".
    EXPECT_EQ(grid_->cell_text(1, 0), s("9"));
}

TEST_F(SheetGridTest, ASingleClickOnACellOpensItsEditor) {
    QTest::mouseClick(grid_->viewport(), Qt::LeftButton, Qt::NoModifier, cell_centre(2, 1));
    ASSERT_TRUE(grid_->is_editing());
    EXPECT_EQ(grid_->cell_editor()->cell(), grid_->model()->index(2, 1));

    // The first editor is still open here. The second click ends that edit and moves the current
    // cell, but opens no new editor.
    grid_->set_edit_on_single_click(false);
    QTest::mouseClick(grid_->viewport(), Qt::LeftButton, Qt::NoModifier, cell_centre(0, 0));
    EXPECT_FALSE(grid_->is_editing());
    EXPECT_EQ(grid_->current_cell(), (CellRef{0, 0}));
}

TEST_F(SheetGridTest, RightClickAndCtrlClickAskForTheContextMenu) {
    QSignalSpy asked(grid_, &SheetGrid::context_menu_requested);
    grid_->select_cell(0, 0);
    const QPoint at = cell_centre(2, 1);
    QTest::mouseClick(grid_->viewport(), Qt::LeftButton, Qt::ControlModifier, at);
    ASSERT_EQ(asked.count(), 1);
    // The position is in viewport coordinates, the same ones row_at_position expects.
    EXPECT_EQ(asked.first().at(0).toPoint(), at);
    EXPECT_EQ(grid_->row_at_position(asked.first().at(0).toPoint()), 2);
    // The click neither changed the selection nor opened an editor.
    EXPECT_TRUE(only_selected(0, 0));
    EXPECT_FALSE(grid_->is_editing());

    QContextMenuEvent menu(QContextMenuEvent::Mouse, cell_centre(1, 3),
                           grid_->viewport()->mapToGlobal(cell_centre(1, 3)));
    QApplication::sendEvent(grid_->viewport(), &menu);
    ASSERT_EQ(asked.count(), 2);
    EXPECT_EQ(grid_->row_at_position(asked.last().at(0).toPoint()), 1);
    // The window is taller than three rows, so a point near the bottom lies below the last one and
    // gives -1.
    EXPECT_EQ(grid_->row_at_position(QPoint(5, grid_->viewport()->height() - 2)), -1);
}

TEST_F(SheetGridTest, SelectionQueriesReportWholeRowsAndTheCurrentCell) {
    EXPECT_TRUE(grid_->select_whole_row(2));
    EXPECT_EQ(grid_->selected_whole_rows(), (QList<int>{2}));
    EXPECT_EQ(grid_->current_cell(), (CellRef{2, 0}));
    auto* sel = grid_->selectionModel();
    sel->select(grid_->model()->index(0, 0),
                QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // Row 1 has a single selected cell and so is left out of the result. The rows come back in
    // ascending order although row 2 was selected first.
    sel->select(grid_->model()->index(1, 1), QItemSelectionModel::Select);
    EXPECT_EQ(grid_->selected_whole_rows(), (QList<int>{0, 2}));

    EXPECT_TRUE(grid_->select_cell(1, 3));
    EXPECT_TRUE(only_selected(1, 3));
    EXPECT_TRUE(grid_->selected_whole_rows().isEmpty());
    // Positions outside the grid are refused with false and leave the current cell alone, as the
    // last check confirms.
    EXPECT_FALSE(grid_->select_cell(3, 0));
    EXPECT_FALSE(grid_->select_whole_row(-1));
    EXPECT_EQ(grid_->current_cell(), (CellRef{1, 3}));
}

TEST_F(SheetGridTest, ScrollingBringsAFarCellIntoView) {
    QList<QStringList> many;
    for (int i = 0; i < 500; ++i) {
        many.append({QString::number(i), s("Op"), s("1.00"), s("0.00")});
    }
    grid_->set_rows(many);
    grid_->scroll_to_cell(450, 3);
    // visualRect gives viewport coordinates after scrolling, so the centre lies inside the
    // viewport only if the cell was really brought into view.
    const QRect cell = grid_->visualRect(grid_->model()->index(450, 3));
    EXPECT_TRUE(grid_->viewport()->rect().contains(cell.center()));
}

TEST_F(SheetGridTest, HeaderHeightAndContentFitting) {
    grid_->set_header_height(56);
    EXPECT_EQ(grid_->header_height(), 56);
    EXPECT_EQ(grid_->horizontalHeader()->height(), 56);

    // Made far too narrow first, so that the width measured below can only come from the fit. The
    // comparison uses just the start of the text as a lower bound, which leaves the exact cell
    // margins open.
    grid_->setColumnWidth(1, 20);
    grid_->set_cell(0, 1, s("A rather long operation name that needs room"));
    grid_->fit_column_to_content(1);
    EXPECT_GT(grid_->columnWidth(1),
              grid_->fontMetrics().horizontalAdvance(s("A rather long operation name")));
}

TEST_F(SheetGridTest, HighlightsAreShownUntilCleared) {
    grid_->highlight_row(1, QColor(Qt::red), QColor(Qt::white));
    grid_->highlight_cell(0, 2, QColor(0x3b82f6), QColor(Qt::white));
    auto background = [&](int row, int column) {
        return grid_->model()->index(row, column).data(Qt::BackgroundRole).value<QBrush>().color();
    };
    // Read in the last column to show that a row highlight covers more than its first cell.
    EXPECT_EQ(background(1, 3), QColor(Qt::red));
    EXPECT_EQ(background(0, 2), QColor(0x3b82f6));
    // Drawn as well: a corner of the cell, away from its text and grid lines.
    auto drawn_at = [&](int row, int column) {
        const QImage shot = grid_->viewport()->grab().toImage();
        const QRect cell = grid_->visualRect(grid_->model()->index(row, column));
        // The grab starts at the viewport's origin, so the cell's rectangle can address the image
        // directly as long as one logical pixel is one image pixel.
        return QColor(shot.pixel(cell.topLeft() + QPoint(3, 3)));
    };
    EXPECT_EQ(drawn_at(1, 3), QColor(Qt::red));
    EXPECT_EQ(drawn_at(0, 2), QColor(0x3b82f6));

    grid_->clear_highlights();
    // After clearing, the model gives no colour at all for these cells, so the view falls back to
    // its normal ones.
    EXPECT_FALSE(grid_->model()->index(1, 3).data(Qt::BackgroundRole).isValid());
    EXPECT_FALSE(grid_->model()->index(0, 2).data(Qt::ForegroundRole).isValid());
    EXPECT_NE(drawn_at(1, 3), QColor(Qt::red));
}

} // namespace
