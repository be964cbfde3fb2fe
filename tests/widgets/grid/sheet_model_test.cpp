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
        model.setColumnTitles({s("Num"), s("Operation"), s("Scrap %")});
        tester = std::make_unique<QAbstractItemModelTester>(
            &model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        model.setContent({{s("10"), s("Cut"), s("1.00")}, {s("20"), s("Weld"), s("2.00")}});
    }

    QUndoStack& history() { return *model.undoStack(); }

    SheetModel model;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

TEST_F(SheetModelTest, ContentIsPaddedOrCutToTheColumns) {
    model.setContent({{s("1")}, {s("2"), s("b"), s("c"), s("extra")}});
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.allRows()[0], (QStringList{s("1"), QString(), QString()}));
    EXPECT_EQ(model.allRows()[1], (QStringList{s("2"), s("b"), s("c")}));
    EXPECT_EQ(model.cellText(5, 0), QString());
    EXPECT_EQ(model.cellText(0, 3), QString());

    model.setColumnTitles({s("A"), s("B"), s("C"), s("D")});
    EXPECT_EQ(model.columnCount(), 4);
    EXPECT_EQ(model.allRows()[1].size(), 4);
}

TEST_F(SheetModelTest, RecordedWritesUndoAndRedoWhileReplacementClearsTheHistory) {
    EXPECT_TRUE(model.setCellText(0, 1, s("Drill"), UndoMode::Record));
    EXPECT_EQ(model.setCells({{1, 0, s("30")}, {1, 1, s("Paint")}}, UndoMode::Record), 2);
    EXPECT_EQ(history().count(), 2);

    history().undo();
    EXPECT_EQ(model.cellText(1, 0), s("20"));
    EXPECT_EQ(model.cellText(1, 1), s("Weld"));
    EXPECT_EQ(model.cellText(0, 1), s("Drill"));
    history().undo();
    EXPECT_EQ(model.cellText(0, 1), s("Cut"));
    history().redo();
    history().redo();
    EXPECT_EQ(model.cellText(1, 1), s("Paint"));

    model.setContent(model.allRows());
    EXPECT_EQ(history().count(), 0);
    EXPECT_EQ(model.cellText(1, 1), s("Paint"));
}

TEST_F(SheetModelTest, WritesThatChangeNothingOrFallOutsideAreNotSteps) {
    EXPECT_FALSE(model.setCellText(0, 0, s("10"), UndoMode::Record));
    EXPECT_FALSE(model.setCellText(2, 0, s("x"), UndoMode::Record));
    EXPECT_FALSE(model.setCellText(0, -1, s("x"), UndoMode::Record));
    EXPECT_EQ(history().count(), 0);
}

TEST_F(SheetModelTest, SeveralWritesToOneCellInABatchUndoToTheOldestText) {
    model.setCells({{0, 2, s("95%")}, {0, 2, s("95.00")}}, UndoMode::Record);
    EXPECT_EQ(model.cellText(0, 2), s("95.00"));
    history().undo();
    EXPECT_EQ(model.cellText(0, 2), s("1.00"));
    history().redo();
    EXPECT_EQ(model.cellText(0, 2), s("95.00"));
}

TEST_F(SheetModelTest, JoinedWritesAreUndoneWithTheEditBeforeThem) {
    // With no history yet the clean-up belongs to the loaded content.
    model.setCellText(0, 2, s("1.50"), UndoMode::JoinLast);
    EXPECT_EQ(history().count(), 0);

    ASSERT_TRUE(model.setData(model.index(1, 2), s("95%")));
    model.setCellText(1, 2, s("95.00"), UndoMode::JoinLast);
    EXPECT_EQ(history().count(), 1);
    history().undo();
    EXPECT_EQ(model.cellText(1, 2), s("2.00"));
    EXPECT_EQ(model.cellText(0, 2), s("1.50"));

    // With a step waiting for redo a join is a step of its own (and drops the redo).
    model.setCellText(0, 1, s("Saw"), UndoMode::JoinLast);
    EXPECT_EQ(history().count(), 1);
    EXPECT_FALSE(history().canRedo());
    history().undo();
    EXPECT_EQ(model.cellText(0, 1), s("Cut"));
}

TEST_F(SheetModelTest, UnrecordedWritesNeverEnterTheHistory) {
    model.setData(model.index(0, 1), s("Drill"));
    EXPECT_EQ(model.setCells({{0, 0, s("2,880")}, {1, 0, s("1,440")}}, UndoMode::None), 2);
    EXPECT_EQ(history().count(), 1);
    history().undo();
    EXPECT_EQ(model.cellText(0, 1), s("Cut"));
    EXPECT_EQ(model.cellText(0, 0), s("2,880"));
    EXPECT_FALSE(history().canUndo());
}

TEST_F(SheetModelTest, ReadOnlyColumnsRefuseUserWritesButNotTheProgram) {
    model.setColumnReadOnly(2, true);
    EXPECT_FALSE(model.flags(model.index(0, 2)) & Qt::ItemIsEditable);
    EXPECT_TRUE(model.flags(model.index(0, 1)) & Qt::ItemIsEditable);
    EXPECT_FALSE(model.setData(model.index(0, 2), s("9")));
    EXPECT_EQ(model.applyUserChanges({{0, 1, s("Saw")}, {0, 2, s("9")}}, s("Paste")), 1);
    EXPECT_EQ(model.cellText(0, 2), s("1.00"));
    EXPECT_TRUE(model.setCellText(0, 2, s("9"), UndoMode::None));
    EXPECT_EQ(model.cellText(0, 2), s("9"));

    model.setContent({{s("1"), s("x"), s("y")}});
    EXPECT_TRUE(model.isColumnReadOnly(2));
}

TEST_F(SheetModelTest, TheInputFilterShapesUserWritesInTheSameStep) {
    model.setInputFilter([](int, int column, const QString& typed) {
        return column == 2 ? typed.trimmed().remove(u'%') + s(".00") : typed;
    });
    model.setData(model.index(0, 2), s(" 95% "));
    model.setData(model.index(0, 1), s(" Drill "));
    EXPECT_EQ(model.cellText(0, 2), s("95.00"));
    EXPECT_EQ(model.cellText(0, 1), s(" Drill "));
    history().undo();
    history().undo();
    EXPECT_EQ(model.cellText(0, 2), s("1.00"));
    // Programmatic writes are stored as given.
    model.setCellText(1, 2, s("7"), UndoMode::Record);
    EXPECT_EQ(model.cellText(1, 2), s("7"));
}

TEST_F(SheetModelTest, HighlightsColourCellsAndRowsUntilCleared) {
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.setRowHighlight(1, CellHighlight{QColor(Qt::red), QColor(Qt::white)});
    model.setCellHighlight(1, 2, CellHighlight{QColor(0x3b82f6), QColor()});
    EXPECT_EQ(changed.count(), 2);

    auto colour = [&](int row, int column, int role) {
        return model.data(model.index(row, column), role).value<QBrush>().color();
    };
    EXPECT_EQ(colour(1, 0, Qt::BackgroundRole), QColor(Qt::red));
    EXPECT_EQ(colour(1, 0, Qt::ForegroundRole), QColor(Qt::white));
    EXPECT_EQ(colour(1, 2, Qt::BackgroundRole), QColor(0x3b82f6));
    // The cell's own highlight leaves the text colour alone.
    EXPECT_FALSE(model.data(model.index(1, 2), Qt::ForegroundRole).isValid());
    EXPECT_FALSE(model.data(model.index(0, 0), Qt::BackgroundRole).isValid());

    model.clearHighlights();
    EXPECT_FALSE(model.data(model.index(1, 0), Qt::BackgroundRole).isValid());
    EXPECT_FALSE(model.highlightAt(1, 2).has_value());

    model.setCellHighlight(0, 0, CellHighlight{QColor(Qt::red), QColor(Qt::white)});
    model.setContent(model.allRows());
    EXPECT_FALSE(model.highlightAt(0, 0).has_value());
}

TEST_F(SheetModelTest, AnUpdatePassSendsOneNotificationForTheAreaItWrote) {
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    {
        zal::SheetUpdatePass pass(&model);
        {
            zal::SheetUpdatePass inner(&model);
            model.setCellText(0, 1, s("Drill"), UndoMode::None);
        }
        model.setCellText(1, 2, s("9.00"), UndoMode::None);
        model.setCellText(1, 0, s("20"), UndoMode::None); // unchanged: no area
        // Stored at once; only the notification waits.
        EXPECT_EQ(model.cellText(0, 1), s("Drill"));
        EXPECT_EQ(changed.count(), 0);
    }
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.first().at(0).toModelIndex(), model.index(0, 1));
    EXPECT_EQ(changed.first().at(1).toModelIndex(), model.index(1, 2));

    // A replacement inside a pass already told the views everything.
    {
        zal::SheetUpdatePass pass(&model);
        model.setCellText(1, 2, s("1.00"), UndoMode::None);
        model.setContent({{s("1"), s("x"), s("y")}});
    }
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(SheetModelTest, ShowsTitlesAlignmentAndRowNumbers) {
    model.setColumnAlignment(0, Qt::AlignCenter);
    EXPECT_EQ(model.headerData(2, Qt::Horizontal).toString(), s("Scrap %"));
    EXPECT_EQ(model.headerData(1, Qt::Vertical).toInt(), 2);
    EXPECT_EQ(model.data(model.index(0, 0), Qt::TextAlignmentRole).value<Qt::Alignment>(),
              Qt::AlignHCenter | Qt::AlignVCenter);
    EXPECT_EQ(model.data(model.index(0, 1), Qt::TextAlignmentRole).value<Qt::Alignment>(),
              Qt::AlignLeft | Qt::AlignVCenter);
}

} // namespace
