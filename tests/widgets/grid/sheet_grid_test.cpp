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

QList<QStringList> threeRows() {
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
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        grid = new SheetGrid(window.get());
        layout->addWidget(grid);
        grid->setColumnTitles({s("Num"), s("Operation"), s("Scrap %"), s("Rework\n%")});
        grid->setAllColumnsAlignment(Qt::AlignCenter);
        grid->setColumnAlignment(1, Qt::AlignLeft);
        grid->setRows(threeRows());
        window->resize(600, 300);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), zal::test::WAIT_MS));
        grid->setFocus();
        QApplication::clipboard()->clear();
    }

    void TearDown() override { window.reset(); }

    CellEditor* openEditorAt(int row, int column) {
        grid->selectCell(row, column);
        grid->edit(grid->model()->index(row, column));
        return grid->cellEditor();
    }

    QPoint cellCentre(int row, int column) const {
        return grid->visualRect(grid->model()->index(row, column)).center();
    }

    bool onlySelected(int row, int column) const {
        const QItemSelection sel = grid->selectionModel()->selection();
        const QModelIndex at = grid->model()->index(row, column);
        return sel.size() == 1 && sel.first().topLeft() == at && sel.first().bottomRight() == at;
    }

    void selectBlock(int top, int left, int bottom, int right) {
        const QModelIndex a = grid->model()->index(top, left);
        grid->selectionModel()->setCurrentIndex(a, QItemSelectionModel::NoUpdate);
        grid->selectionModel()->select(QItemSelection(a, grid->model()->index(bottom, right)),
                                       QItemSelectionModel::ClearAndSelect);
    }

    std::unique_ptr<QWidget> window;
    SheetGrid* grid = nullptr;
};

TEST_F(SheetGridTest, PerCellWritesKeepTheHistoryWhileReplacementClearsIt) {
    grid->setCell(0, 1, s("Drill"));
    grid->setCells({{1, 1, s("Mill")}, {2, 1, s("Coat")}});
    EXPECT_EQ(grid->undoStack()->count(), 2);
    grid->setCell(0, 0, s("2,880"), UndoMode::None);
    EXPECT_EQ(grid->undoStack()->count(), 2);

    grid->setRows(grid->rows());
    EXPECT_FALSE(grid->canUndo());
    EXPECT_EQ(grid->cellText(0, 1), s("Drill"));
    EXPECT_EQ(grid->cellText(0, 0), s("2,880"));
}

TEST_F(SheetGridTest, ReplacementKeepsWidthsAndClosesAnOpenEditorWithoutCommitting) {
    grid->setColumnWidths({50, 300, 130, 77});
    QSignalSpy cancelled(grid, &SheetGrid::editCancelled);
    QSignalSpy ended(grid, &SheetGrid::editEnded);
    CellEditor* editor = openEditorAt(1, 1);
    ASSERT_NE(editor, nullptr);
    editor->setText(s("typed"));

    QList<QStringList> rows = threeRows();
    rows.append({s("40"), s("Pack")});
    grid->setRows(rows);
    EXPECT_EQ(grid->columnWidths(), (QList<int>{50, 300, 130, 77}));
    EXPECT_EQ(grid->rowCount(), 4);
    EXPECT_EQ(grid->rows()[3], (QStringList{s("40"), s("Pack"), QString(), QString()}));
    EXPECT_EQ(grid->cellText(1, 1), s("Weld"));
    EXPECT_FALSE(grid->isEditing());
    EXPECT_EQ(cancelled.count(), 1);
    EXPECT_EQ(ended.count(), 0);
}

TEST_F(SheetGridTest, UndoAndRedoKeysStepThroughTheUsersEdits) {
    QSignalSpy applied(grid, &SheetGrid::undoneOrRedone);
    grid->model()->setData(grid->model()->index(0, 1), s("Drill"));
    grid->model()->setData(grid->model()->index(1, 1), s("Mill"));

    QTest::keyClick(grid, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(grid->cellText(1, 1), s("Weld"));
    EXPECT_EQ(grid->cellText(0, 1), s("Drill"));
    QTest::keyClick(grid, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(grid->cellText(0, 1), s("Cut"));
    QTest::keyClick(grid, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(grid->cellText(0, 1), s("Drill"));
    QTest::keyClick(grid, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(grid->cellText(1, 1), s("Mill"));
    EXPECT_EQ(applied.count(), 4);
    // Nothing left to redo: no step, no hook.
    grid->redo();
    EXPECT_EQ(applied.count(), 4);
}

TEST_F(SheetGridTest, TheGridTakesItsKeysBeforeWindowShortcutsSoOnePressActsOnce) {
    auto* undoAction = new QAction(s("Undo"), window.get());
    undoAction->setShortcut(QKeySequence::Undo);
    window->addAction(undoAction);
    int fromMenu = 0;
    QObject::connect(undoAction, &QAction::triggered, grid, [&] {
        ++fromMenu;
        grid->undo();
    });
    grid->model()->setData(grid->model()->index(0, 1), s("Drill"));
    grid->model()->setData(grid->model()->index(1, 1), s("Mill"));

    QTest::keyClick(grid, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(fromMenu, 0);
    EXPECT_EQ(grid->cellText(1, 1), s("Weld"));
    EXPECT_EQ(grid->cellText(0, 1), s("Drill"));

    // Elsewhere in the window the shortcut reaches the action as usual.
    auto* other = new QWidget(window.get());
    other->setFocusPolicy(Qt::StrongFocus);
    window->layout()->addWidget(other);
    other->setFocus();
    QTest::keyClick(other, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(fromMenu, 1);
    EXPECT_EQ(grid->cellText(0, 1), s("Cut"));
}

TEST_F(SheetGridTest, ABlockCopiesAndPastesThroughTheClipboard) {
    selectBlock(0, 0, 1, 1);
    QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), s("10\tCut\n20\tWeld\n"));

    QSignalSpy pasted(grid, &SheetGrid::pasted);
    grid->selectCell(1, 2);
    QTest::keyClick(grid, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(pasted.count(), 1);
    EXPECT_EQ(grid->rows()[1], (QStringList{s("20"), s("Weld"), s("10"), s("Cut")}));
    EXPECT_EQ(grid->rows()[2], (QStringList{s("30"), s("Paint"), s("20"), s("Weld")}));
    // The pasted area becomes the selection.
    EXPECT_EQ(grid->selectionModel()->selectedIndexes().size(), 4);

    // One paste, one undo step.
    grid->undo();
    EXPECT_EQ(grid->rows(), threeRows());
}

TEST_F(SheetGridTest, PasteStopsAtTheEdgesAndSkipsReadOnlyCells) {
    grid->setColumnReadOnly(2);
    QApplication::clipboard()->setText(s("a\tb\tc\nd\te\tf\n"));
    grid->selectCell(2, 1);
    grid->paste();
    EXPECT_EQ(grid->rows()[2], (QStringList{s("30"), s("a"), s("3.00"), s("c")}));
    EXPECT_EQ(grid->rows()[1], threeRows()[1]);
}

TEST_F(SheetGridTest, ASingleCopiedValueFillsTheWholeSelection) {
    QApplication::clipboard()->setText(s("7\n"));
    selectBlock(0, 2, 2, 3);
    grid->paste();
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(grid->cellText(r, 2), s("7"));
        EXPECT_EQ(grid->cellText(r, 3), s("7"));
    }
}

TEST_F(SheetGridTest, PastedTextPassesTheInputFilter) {
    grid->setInputFilter([](int, int column, const QString& typed) {
        return column == 2 ? QString(typed).remove(u'%') + s(".00") : typed;
    });
    QApplication::clipboard()->setText(s("95%"));
    grid->selectCell(0, 2);
    grid->paste();
    EXPECT_EQ(grid->cellText(0, 2), s("95.00"));
}

TEST_F(SheetGridTest, CutAndDeleteClearTheSelectedEditableCells) {
    grid->setColumnReadOnly(2);
    QSignalSpy cleared(grid, &SheetGrid::cellsCleared);
    selectBlock(0, 1, 0, 2);
    QTest::keyClick(grid, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), s("Cut\t1.00\n"));
    EXPECT_EQ(grid->cellText(0, 1), QString());
    EXPECT_EQ(grid->cellText(0, 2), s("1.00"));

    selectBlock(1, 0, 2, 3);
    QTest::keyClick(grid, Qt::Key_Delete);
    EXPECT_EQ(grid->rows()[1], (QStringList{QString(), QString(), s("2.00"), QString()}));
    EXPECT_EQ(grid->rows()[2], (QStringList{QString(), QString(), s("3.00"), QString()}));
    EXPECT_EQ(cleared.count(), 2);

    grid->undo();
    grid->undo();
    EXPECT_EQ(grid->rows(), threeRows());
}

TEST_F(SheetGridTest, ReadOnlyColumnsOpenNoEditor) {
    grid->setColumnReadOnly(2);
    EXPECT_EQ(openEditorAt(0, 2), nullptr);
    // Typing neither edits nor jumps to the row whose cell starts with the key.
    QTest::keyClick(grid, Qt::Key_3);
    EXPECT_FALSE(grid->isEditing());
    EXPECT_EQ(grid->cellText(0, 2), s("1.00"));
    EXPECT_EQ(grid->currentCell(), (CellRef{0, 2}));
    // Re-applied flags after a replacement are harmless; the column stays read-only.
    grid->setRows(threeRows());
    grid->setColumnReadOnly(2);
    EXPECT_TRUE(grid->isColumnReadOnly(2));
    EXPECT_EQ(openEditorAt(1, 2), nullptr);
}

TEST_F(SheetGridTest, TheEditorIsAlignedLikeItsColumn) {
    CellEditor* editor = openEditorAt(0, 1);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    EXPECT_EQ(editor->text(), s("Cut"));
    QTest::keyClick(editor, Qt::Key_Escape);

    editor = openEditorAt(0, 3);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_EQ(editor->accessibleName(), s("Rework %"));
}

TEST_F(SheetGridTest, ArrowKeysCommitAndMoveOneCellStoppingAtTheEdges) {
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
        grid->setRows(threeRows());
        QSignalSpy begun(grid, &SheetGrid::editBegun);
        QSignalSpy ended(grid, &SheetGrid::editEnded);
        CellEditor* editor = openEditorAt(c.from.row, c.from.column);
        ASSERT_NE(editor, nullptr);
        ASSERT_EQ(begun.count(), 1);
        editor->setText(s("abcdef"));
        editor->setCursorPosition(3);
        QTest::keyClick(editor, c.key);

        // Committed whole and closed at once; the hook has run.
        EXPECT_EQ(grid->cellText(c.from.row, c.from.column), s("abcdef"));
        EXPECT_FALSE(grid->isEditing());
        ASSERT_EQ(ended.count(), 1);
        EXPECT_EQ(ended.first().at(0).toInt(), c.from.row);
        EXPECT_EQ(ended.first().at(1).toInt(), c.from.column);

        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return grid->currentCell() == c.to && onlySelected(c.to.row, c.to.column); },
            zal::test::WAIT_MS));
        QTest::qWait(SheetGrid::EDITOR_MOVE_DELAY_MS * 2);
        EXPECT_EQ(grid->currentCell(), c.to);
        EXPECT_TRUE(onlySelected(c.to.row, c.to.column));
        EXPECT_TRUE(grid->hasFocus());
        EXPECT_FALSE(grid->isEditing());
    }
}

TEST_F(SheetGridTest, AfterAnArrowCommitTheNextArrowMovesWithoutAnEditor) {
    CellEditor* editor = openEditorAt(0, 0);
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_Right);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return grid->currentCell() == CellRef{0, 1};
        },
        zal::test::WAIT_MS));
    QTest::keyClick(grid, Qt::Key_Down);
    EXPECT_EQ(grid->currentCell(), (CellRef{1, 1}));
    EXPECT_TRUE(onlySelected(1, 1));
    EXPECT_FALSE(grid->isEditing());
}

TEST_F(SheetGridTest, AnArrowCommitStoresTheFilteredTextAsOneUndoStep) {
    grid->setInputFilter([](int, int column, const QString& typed) {
        return column == 2 ? QString(typed).remove(u'%') + s(".00") : typed;
    });
    CellEditor* editor = openEditorAt(0, 2);
    ASSERT_NE(editor, nullptr);
    editor->setText(s("95%"));
    QTest::keyClick(editor, Qt::Key_Right);
    EXPECT_EQ(grid->cellText(0, 2), s("95.00"));
    EXPECT_EQ(grid->undoStack()->count(), 1);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return grid->currentCell() == CellRef{0, 3};
        },
        zal::test::WAIT_MS));
    grid->undo();
    EXPECT_EQ(grid->cellText(0, 2), s("1.00"));
}

TEST_F(SheetGridTest, ReturnMovesOneRowDownAndStaysOnTheLastRow) {
    QSignalSpy returned(grid, &SheetGrid::returnPressed);
    grid->selectCell(0, 2);
    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_EQ(grid->currentCell(), (CellRef{1, 2}));
    EXPECT_TRUE(onlySelected(1, 2));
    ASSERT_EQ(returned.count(), 1);
    EXPECT_EQ(returned.first().at(0).toInt(), 0);

    grid->selectCell(2, 2);
    QTest::keyClick(grid, Qt::Key_Enter);
    EXPECT_EQ(grid->currentCell(), (CellRef{2, 2}));
    EXPECT_EQ(returned.count(), 2);
}

TEST_F(SheetGridTest, ReturnInTheEditorCommitsAndMovesDown) {
    QSignalSpy ended(grid, &SheetGrid::editEnded);
    QSignalSpy returned(grid, &SheetGrid::returnPressed);
    CellEditor* editor = openEditorAt(0, 1);
    ASSERT_NE(editor, nullptr);
    editor->setText(s("Drill"));
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(grid->cellText(0, 1), s("Drill"));
    EXPECT_FALSE(grid->isEditing());
    EXPECT_EQ(ended.count(), 1);
    EXPECT_EQ(returned.count(), 1);
    EXPECT_EQ(grid->currentCell(), (CellRef{1, 1}));
}

TEST_F(SheetGridTest, ACommandCanCommitTheOpenEditor) {
    QSignalSpy ended(grid, &SheetGrid::editEnded);
    EXPECT_FALSE(grid->commitEditor());
    CellEditor* editor = openEditorAt(1, 1);
    ASSERT_NE(editor, nullptr);
    editor->setText(s("Drill"));
    EXPECT_TRUE(grid->commitEditor());
    EXPECT_EQ(grid->cellText(1, 1), s("Drill"));
    EXPECT_FALSE(grid->isEditing());
    EXPECT_EQ(ended.count(), 1);
    EXPECT_EQ(grid->currentCell(), (CellRef{1, 1}));
    EXPECT_TRUE(grid->canUndo());
}

TEST_F(SheetGridTest, EscapeLeavesTheCellAsItWas) {
    QSignalSpy ended(grid, &SheetGrid::editEnded);
    QSignalSpy cancelled(grid, &SheetGrid::editCancelled);
    CellEditor* editor = openEditorAt(1, 1);
    ASSERT_NE(editor, nullptr);
    editor->setText(s("Drill"));
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_EQ(grid->cellText(1, 1), s("Weld"));
    EXPECT_FALSE(grid->isEditing());
    EXPECT_EQ(ended.count(), 0);
    EXPECT_EQ(cancelled.count(), 1);
    EXPECT_FALSE(grid->canUndo());
}

TEST_F(SheetGridTest, TypingOnACellOpensTheEditorWithTheKey) {
    QSignalSpy begun(grid, &SheetGrid::editBegun);
    grid->selectCell(1, 0);
    QTest::keyClick(grid, Qt::Key_9, Qt::NoModifier);
    ASSERT_TRUE(grid->isEditing());
    EXPECT_EQ(begun.count(), 1);
    QTest::keyClick(grid->cellEditor(), Qt::Key_Return);
    EXPECT_EQ(grid->cellText(1, 0), s("9"));
}

TEST_F(SheetGridTest, ASingleClickOnACellOpensItsEditor) {
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cellCentre(2, 1));
    ASSERT_TRUE(grid->isEditing());
    EXPECT_EQ(grid->cellEditor()->cell(), grid->model()->index(2, 1));

    grid->setEditOnSingleClick(false);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cellCentre(0, 0));
    EXPECT_FALSE(grid->isEditing());
    EXPECT_EQ(grid->currentCell(), (CellRef{0, 0}));
}

TEST_F(SheetGridTest, RightClickAndCtrlClickAskForTheContextMenu) {
    QSignalSpy asked(grid, &SheetGrid::contextMenuRequested);
    grid->selectCell(0, 0);
    const QPoint at = cellCentre(2, 1);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ControlModifier, at);
    ASSERT_EQ(asked.count(), 1);
    EXPECT_EQ(asked.first().at(0).toPoint(), at);
    EXPECT_EQ(grid->rowAtPosition(asked.first().at(0).toPoint()), 2);
    // The click neither changed the selection nor opened an editor.
    EXPECT_TRUE(onlySelected(0, 0));
    EXPECT_FALSE(grid->isEditing());

    QContextMenuEvent menu(QContextMenuEvent::Mouse, cellCentre(1, 3),
                           grid->viewport()->mapToGlobal(cellCentre(1, 3)));
    QApplication::sendEvent(grid->viewport(), &menu);
    ASSERT_EQ(asked.count(), 2);
    EXPECT_EQ(grid->rowAtPosition(asked.last().at(0).toPoint()), 1);
    EXPECT_EQ(grid->rowAtPosition(QPoint(5, grid->viewport()->height() - 2)), -1);
}

TEST_F(SheetGridTest, SelectionQueriesReportWholeRowsAndTheCurrentCell) {
    EXPECT_TRUE(grid->selectWholeRow(2));
    EXPECT_EQ(grid->selectedWholeRows(), (QList<int>{2}));
    EXPECT_EQ(grid->currentCell(), (CellRef{2, 0}));
    auto* sel = grid->selectionModel();
    sel->select(grid->model()->index(0, 0),
                QItemSelectionModel::Select | QItemSelectionModel::Rows);
    sel->select(grid->model()->index(1, 1), QItemSelectionModel::Select);
    EXPECT_EQ(grid->selectedWholeRows(), (QList<int>{0, 2}));

    EXPECT_TRUE(grid->selectCell(1, 3));
    EXPECT_TRUE(onlySelected(1, 3));
    EXPECT_TRUE(grid->selectedWholeRows().isEmpty());
    EXPECT_FALSE(grid->selectCell(3, 0));
    EXPECT_FALSE(grid->selectWholeRow(-1));
    EXPECT_EQ(grid->currentCell(), (CellRef{1, 3}));
}

TEST_F(SheetGridTest, ScrollingBringsAFarCellIntoView) {
    QList<QStringList> many;
    for (int i = 0; i < 500; ++i) {
        many.append({QString::number(i), s("Op"), s("1.00"), s("0.00")});
    }
    grid->setRows(many);
    grid->scrollToCell(450, 3);
    const QRect cell = grid->visualRect(grid->model()->index(450, 3));
    EXPECT_TRUE(grid->viewport()->rect().contains(cell.center()));
}

TEST_F(SheetGridTest, HeaderHeightAndContentFitting) {
    grid->setHeaderHeight(56);
    EXPECT_EQ(grid->headerHeight(), 56);
    EXPECT_EQ(grid->horizontalHeader()->height(), 56);

    grid->setColumnWidth(1, 20);
    grid->setCell(0, 1, s("A rather long operation name that needs room"));
    grid->fitColumnToContent(1);
    EXPECT_GT(grid->columnWidth(1),
              grid->fontMetrics().horizontalAdvance(s("A rather long operation name")));
}

TEST_F(SheetGridTest, HighlightsAreShownUntilCleared) {
    grid->highlightRow(1, QColor(Qt::red), QColor(Qt::white));
    grid->highlightCell(0, 2, QColor(0x3b82f6), QColor(Qt::white));
    auto background = [&](int row, int column) {
        return grid->model()->index(row, column).data(Qt::BackgroundRole).value<QBrush>().color();
    };
    EXPECT_EQ(background(1, 3), QColor(Qt::red));
    EXPECT_EQ(background(0, 2), QColor(0x3b82f6));
    // Drawn as well: a corner of the cell, away from its text and grid lines.
    auto drawnAt = [&](int row, int column) {
        const QImage shot = grid->viewport()->grab().toImage();
        const QRect cell = grid->visualRect(grid->model()->index(row, column));
        return QColor(shot.pixel(cell.topLeft() + QPoint(3, 3)));
    };
    EXPECT_EQ(drawnAt(1, 3), QColor(Qt::red));
    EXPECT_EQ(drawnAt(0, 2), QColor(0x3b82f6));

    grid->clearHighlights();
    EXPECT_FALSE(grid->model()->index(1, 3).data(Qt::BackgroundRole).isValid());
    EXPECT_FALSE(grid->model()->index(0, 2).data(Qt::ForegroundRole).isValid());
    EXPECT_NE(drawnAt(1, 3), QColor(Qt::red));
}

} // namespace
