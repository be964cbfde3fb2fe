/*
 * Drives zal::SheetModel through its public calls and checks stored text, undo steps, read-only
 * columns, the input filter, highlights and change notifications. Each test starts from the same
 * grid of three columns and two rows, changes it, then reads back cells, the undo stack or emitted
 * signals. A model tester stays attached from before the first rows are loaded, so a breach of the
 * Qt model contract aborts the run even where no expectation looks for it. Cell addresses are
 * zero-based, row first.
 */
#include "widgets/grid/sheet_model.h"

#include <QAbstractItemModelTester>
#include <QBrush>
#include <QSignalSpy>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <memory>

namespace {

using zal::CellChange;
using zal::CellHighlight;
using zal::SheetModel;
using zal::UndoMode;

QString s(const char* text) {
    return QString::fromUtf8(text);
}

class SheetModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Titles go in before the rows because set_content() fits rows to the columns that exist
        // at that moment.
        model_.set_column_titles({s("Num"), s("Operation"), s("Scrap %")});
        // Attached before the content so that loading the rows is watched too.
        tester_ = std::make_unique<QAbstractItemModelTester>(
            &model_, QAbstractItemModelTester::FailureReportingMode::Fatal);
        model_.set_content({{s("10"), s("Cut"), s("1.00")}, {s("20"), s("Weld"), s("2.00")}});
    }

    QUndoStack& history() { return *model_.undo_stack(); }

    SheetModel model_;
    // Declared after model_ and therefore destroyed before it, since the tester works on a pointer
    // to the model.
    std::unique_ptr<QAbstractItemModelTester> tester_;
};

TEST_F(SheetModelTest, ContentIsPaddedOrCutToTheColumns) {
    model_.set_content({{s("1")}, {s("2"), s("b"), s("c"), s("extra")}});
    ASSERT_EQ(model_.rowCount(), 2);
    EXPECT_EQ(model_.all_rows()[0], (QStringList{s("1"), QString(), QString()}));
    EXPECT_EQ(model_.all_rows()[1], (QStringList{s("2"), s("b"), s("c")}));
    // Reading outside the grid, here row 5 of two and column 3 of three, gives an empty string.
    EXPECT_EQ(model_.cell_text(5, 0), QString());
    EXPECT_EQ(model_.cell_text(0, 3), QString());

    // A fourth title also widens the rows already stored, from three cells to four.
    model_.set_column_titles({s("A"), s("B"), s("C"), s("D")});
    EXPECT_EQ(model_.columnCount(), 4);
    EXPECT_EQ(model_.all_rows()[1].size(), 4);
}

TEST_F(SheetModelTest, RecordedWritesUndoAndRedoWhileReplacementClearsTheHistory) {
    EXPECT_TRUE(model_.set_cell_text(0, 1, s("Drill"), UndoMode::record));
    // The batch returns the number of cells changed but makes a single step, so the stack holds
    // two steps after three cell writes and one undo restores both cells of row 1.
    EXPECT_EQ(model_.set_cells({{1, 0, s("30")}, {1, 1, s("Paint")}}, UndoMode::record), 2);
    EXPECT_EQ(history().count(), 2);

    history().undo();
    EXPECT_EQ(model_.cell_text(1, 0), s("20"));
    EXPECT_EQ(model_.cell_text(1, 1), s("Weld"));
    EXPECT_EQ(model_.cell_text(0, 1), s("Drill"));
    history().undo();
    EXPECT_EQ(model_.cell_text(0, 1), s("Cut"));
    history().redo();
    history().redo();
    EXPECT_EQ(model_.cell_text(1, 1), s("Paint"));

    // The same rows go back in, so the text stays as it was and the emptied history is due to the
    // replacement itself.
    model_.set_content(model_.all_rows());
    EXPECT_EQ(history().count(), 0);
    EXPECT_EQ(model_.cell_text(1, 1), s("Paint"));
}

TEST_F(SheetModelTest, WritesThatChangeNothingOrFallOutsideAreNotSteps) {
    // Three refusals: the text already there, a row one past the end and a negative column. None
    // leaves an empty step that would make an undo appear to do nothing.
    EXPECT_FALSE(model_.set_cell_text(0, 0, s("10"), UndoMode::record));
    EXPECT_FALSE(model_.set_cell_text(2, 0, s("x"), UndoMode::record));
    EXPECT_FALSE(model_.set_cell_text(0, -1, s("x"), UndoMode::record));
    EXPECT_EQ(history().count(), 0);
}

TEST_F(SheetModelTest, SeveralWritesToOneCellInABatchUndoToTheOldestText) {
    // The step must keep the text from before the first write and the text after the last: 1.00
    // and 95.00. Taking the old text from the second write would undo to 95%.
    model_.set_cells({{0, 2, s("95%")}, {0, 2, s("95.00")}}, UndoMode::record);
    EXPECT_EQ(model_.cell_text(0, 2), s("95.00"));
    history().undo();
    EXPECT_EQ(model_.cell_text(0, 2), s("1.00"));
    history().redo();
    EXPECT_EQ(model_.cell_text(0, 2), s("95.00"));
}

TEST_F(SheetModelTest, JoinedWritesAreUndoneWithTheEditBeforeThem) {
    // With no history yet the clean-up belongs to the loaded content.
    model_.set_cell_text(0, 2, s("1.50"), UndoMode::join_last);
    EXPECT_EQ(history().count(), 0);

    // setData() records a step by itself and the joined write extends it: 2.00 to 95% to 95.00 is
    // one step, and its undo goes straight back to 2.00.
    ASSERT_TRUE(model_.setData(model_.index(1, 2), s("95%")));
    model_.set_cell_text(1, 2, s("95.00"), UndoMode::join_last);
    EXPECT_EQ(history().count(), 1);
    history().undo();
    EXPECT_EQ(model_.cell_text(1, 2), s("2.00"));
    // Row 0 keeps 1.50 because that write was stored without a step, so there is nothing to undo
    // it with.
    EXPECT_EQ(model_.cell_text(0, 2), s("1.50"));

    // With a step waiting for redo a join is a step of its own (and drops the redo).
    model_.set_cell_text(0, 1, s("Saw"), UndoMode::join_last);
    // Still one: the undone step is discarded as the new one takes its place.
    EXPECT_EQ(history().count(), 1);
    EXPECT_FALSE(history().canRedo());
    history().undo();
    EXPECT_EQ(model_.cell_text(0, 1), s("Cut"));
}

TEST_F(SheetModelTest, UnrecordedWritesNeverEnterTheHistory) {
    model_.setData(model_.index(0, 1), s("Drill"));
    // Both cells change, yet the stack still holds just the setData() step, and undoing that
    // leaves these two texts alone.
    EXPECT_EQ(model_.set_cells({{0, 0, s("2,880")}, {1, 0, s("1,440")}}, UndoMode::none), 2);
    EXPECT_EQ(history().count(), 1);
    history().undo();
    EXPECT_EQ(model_.cell_text(0, 1), s("Cut"));
    EXPECT_EQ(model_.cell_text(0, 0), s("2,880"));
    EXPECT_FALSE(history().canUndo());
}

TEST_F(SheetModelTest, ReadOnlyColumnsRefuseUserWritesButNotTheProgram) {
    model_.set_column_read_only(2, true);
    EXPECT_FALSE(model_.flags(model_.index(0, 2)) & Qt::ItemIsEditable);
    EXPECT_TRUE(model_.flags(model_.index(0, 1)) & Qt::ItemIsEditable);
    EXPECT_FALSE(model_.setData(model_.index(0, 2), s("9")));
    // A mixed batch is not refused as a whole: the editable cell is written, the read-only one
    // skipped, and the result counts the one that changed.
    EXPECT_EQ(model_.apply_user_changes({{0, 1, s("Saw")}, {0, 2, s("9")}}, s("Paste")), 1);
    EXPECT_EQ(model_.cell_text(0, 2), s("1.00"));
    // set_cell_text() goes past the read-only flag, which binds setData() and
    // apply_user_changes().
    EXPECT_TRUE(model_.set_cell_text(0, 2, s("9"), UndoMode::none));
    EXPECT_EQ(model_.cell_text(0, 2), s("9"));

    // The flag belongs to the column and outlives a replacement of the rows.
    model_.set_content({{s("1"), s("x"), s("y")}});
    EXPECT_TRUE(model_.is_column_read_only(2));
}

TEST_F(SheetModelTest, TheInputFilterShapesUserWritesInTheSameStep) {
    // For column 2 the typed text is trimmed, loses its percent sign and gains a suffix: " 95% "
    // becomes "95%", then "95", then "95.00". Other columns pass through with their spaces.
    model_.set_input_filter([](int, int column, const QString& typed) {
        return column == 2 ? typed.trimmed().remove(u'%') + s(".00") : typed;
    });
    model_.setData(model_.index(0, 2), s(" 95% "));
    model_.setData(model_.index(0, 1), s(" Drill "));
    EXPECT_EQ(model_.cell_text(0, 2), s("95.00"));
    EXPECT_EQ(model_.cell_text(0, 1), s(" Drill "));
    // Two edits, two undos. If the filter's reshaping were a step of its own, a third undo would
    // be needed to get back to 1.00.
    history().undo();
    history().undo();
    EXPECT_EQ(model_.cell_text(0, 2), s("1.00"));
    // Programmatic writes are stored as given.
    model_.set_cell_text(1, 2, s("7"), UndoMode::record);
    EXPECT_EQ(model_.cell_text(1, 2), s("7"));
}

TEST_F(SheetModelTest, HighlightsColourCellsAndRowsUntilCleared) {
    QSignalSpy changed(&model_, &QAbstractItemModel::dataChanged);
    model_.set_row_highlight(1, CellHighlight{QColor(Qt::red), QColor(Qt::white)});
    model_.set_cell_highlight(1, 2, CellHighlight{QColor(0x3b82f6), QColor()});
    EXPECT_EQ(changed.count(), 2);

    auto colour = [&](int row, int column, int role) {
        return model_.data(model_.index(row, column), role).value<QBrush>().color();
    };
    EXPECT_EQ(colour(1, 0, Qt::BackgroundRole), QColor(Qt::red));
    EXPECT_EQ(colour(1, 0, Qt::ForegroundRole), QColor(Qt::white));
    // A cell highlight replaces the row's as a whole instead of merging with it. Row 1 has white
    // text, but the invalid QColor() here yields no text colour at all, not the row's white.
    EXPECT_EQ(colour(1, 2, Qt::BackgroundRole), QColor(0x3b82f6));
    // The cell's own highlight leaves the text colour alone.
    EXPECT_FALSE(model_.data(model_.index(1, 2), Qt::ForegroundRole).isValid());
    EXPECT_FALSE(model_.data(model_.index(0, 0), Qt::BackgroundRole).isValid());

    // Clears row and cell highlights together.
    model_.clear_highlights();
    EXPECT_FALSE(model_.data(model_.index(1, 0), Qt::BackgroundRole).isValid());
    EXPECT_FALSE(model_.highlight_at(1, 2).has_value());

    model_.set_cell_highlight(0, 0, CellHighlight{QColor(Qt::red), QColor(Qt::white)});
    // Replacing the content drops highlights as well, even when the rows are the same.
    model_.set_content(model_.all_rows());
    EXPECT_FALSE(model_.highlight_at(0, 0).has_value());
}

TEST_F(SheetModelTest, AnUpdatePassSendsOneNotificationForTheAreaItWrote) {
    QSignalSpy changed(&model_, &QAbstractItemModel::dataChanged);
    {
        // Passes nest. The end of the inner one sends nothing; the notification goes out when the
        // outermost pass leaves its scope, which is why the braces matter.
        zal::SheetUpdatePass pass(&model_);
        {
            zal::SheetUpdatePass inner(&model_);
            model_.set_cell_text(0, 1, s("Drill"), UndoMode::none);
        }
        model_.set_cell_text(1, 2, s("9.00"), UndoMode::none);
        model_.set_cell_text(1, 0, s("20"), UndoMode::none); // unchanged: no area
        // Stored at once; only the notification waits.
        EXPECT_EQ(model_.cell_text(0, 1), s("Drill"));
        EXPECT_EQ(changed.count(), 0);
    }
    ASSERT_EQ(changed.count(), 1);
    // The first two signal arguments are the top-left and bottom-right corners. Writes at (0, 1)
    // and (1, 2) give one rectangle over rows 0-1 and columns 1-2; counting the unchanged write at
    // (1, 0) would have moved its left edge to column 0.
    EXPECT_EQ(changed.first().at(0).toModelIndex(), model_.index(0, 1));
    EXPECT_EQ(changed.first().at(1).toModelIndex(), model_.index(1, 2));

    // A replacement inside a pass already told the views everything.
    {
        zal::SheetUpdatePass pass(&model_);
        model_.set_cell_text(1, 2, s("1.00"), UndoMode::none);
        model_.set_content({{s("1"), s("x"), s("y")}});
    }
    // Still the one signal from the first pass. The area pending for (1, 2) must be dropped, as
    // the new content has a single row and that index no longer exists.
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(SheetModelTest, ShowsTitlesAlignmentAndRowNumbers) {
    model_.set_column_alignment(0, Qt::AlignCenter);
    EXPECT_EQ(model_.headerData(2, Qt::Horizontal).toString(), s("Scrap %"));
    // Row headers count from 1, so section 1 reads 2.
    EXPECT_EQ(model_.headerData(1, Qt::Vertical).toInt(), 2);
    EXPECT_EQ(model_.data(model_.index(0, 0), Qt::TextAlignmentRole).value<Qt::Alignment>(),
              Qt::AlignHCenter | Qt::AlignVCenter);
    // A column with no alignment set falls back to left, centred vertically.
    EXPECT_EQ(model_.data(model_.index(0, 1), Qt::TextAlignmentRole).value<Qt::Alignment>(),
              Qt::AlignLeft | Qt::AlignVCenter);
}

} // namespace
