#include "widgets/tooltip.h"

#include <QApplication>
#include <QCursor>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace zal;

// A window with one button, and the pointer parked well away from it.
class ToolTipTest : public ::testing::Test {
protected:
    void SetUp() override {
        QCursor::setPos(5, 5);
        top.setGeometry(200, 200, 400, 300);
        button = new QPushButton(QStringLiteral("Add"), &top);
        button->setGeometry(40, 40, 120, 40);
        top.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&top));
        QCoreApplication::processEvents();
    }
    void TearDown() override { QCursor::setPos(5, 5); }

    static void point_at(const QPoint& global) {
        QCursor::setPos(global);
        QCoreApplication::processEvents();
    }

    QWidget top;
    QPushButton* button = nullptr;
};

TEST_F(ToolTipTest, DatabaseTipWaitsItsDelayThenFollowsThePointer) {
    auto* tip = new db_ui::ToolTip(button, QStringLiteral("Add Model"));
    const QPoint p = button->mapToGlobal(QPoint(20, 15));
    point_at(p);
    QTest::qWait(db_ui::TOOLTIP_DELAY_MS - 150);
    EXPECT_FALSE(tip->is_shown()) << "shown before its delay";
    QTRY_VERIFY(tip->is_shown());
    EXPECT_EQ(tip->tip_window()->pos(), p + QPoint(14, 14));
    EXPECT_TRUE(tip->tip_window()->isVisible());

    const QPoint q = p + QPoint(30, 6);
    point_at(q);
    QTRY_COMPARE(tip->tip_window()->pos(), q + QPoint(14, 14));

    QTest::mouseClick(button, Qt::LeftButton, {}, button->mapFromGlobal(q));
    EXPECT_FALSE(tip->is_shown());
}

TEST_F(ToolTipTest, DatabaseTipStaysWhileThePointerIsOnItAndGoesWhenItLeavesBoth) {
    auto* tip = new db_ui::ToolTip(button, QStringLiteral("Delete Model"));
    const QPoint p = button->mapToGlobal(QPoint(100, 30));
    point_at(p);
    QTRY_VERIFY(tip->is_shown());
    point_at(tip->tip_window()->geometry().center());
    QTest::qWait(db_ui::TOOLTIP_HIDE_CHECK_MS + db_ui::TOOLTIP_RECHECK_MS + 100);
    EXPECT_TRUE(tip->is_shown()) << "the pointer is over the tooltip";

    point_at(top.mapToGlobal(QPoint(350, 250)));
    QTRY_VERIFY_WITH_TIMEOUT(!tip->is_shown(), 1000);

    // Straight from the button to elsewhere: gone after the hide check.
    point_at(p);
    QTRY_VERIFY(tip->is_shown());
    point_at(top.mapToGlobal(QPoint(350, 250)));
    EXPECT_TRUE(tip->is_shown());
    QTRY_VERIFY_WITH_TIMEOUT(!tip->is_shown(), 1000);
}

TEST_F(ToolTipTest, ModelTipShowsBelowItsButtonAndStaysPut) {
    auto* tip = new model_ui::ToolTip(button, QStringLiteral("Save/Refresh"));
    const QPoint p = button->mapToGlobal(QPoint(10, 10));
    point_at(p);
    QTest::qWait(model_ui::TOOLTIP_DELAY_MS - 150);
    EXPECT_FALSE(tip->is_shown());
    QTRY_VERIFY(tip->is_shown());
    const QPoint expected = button->mapToGlobal(QPoint(0, button->height())) + QPoint(10, 8);
    EXPECT_EQ(tip->tip_window()->pos(), expected);
    point_at(p + QPoint(60, 12));
    QTest::qWait(50);
    EXPECT_EQ(tip->tip_window()->pos(), expected);

    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(70, 22));
    EXPECT_FALSE(tip->is_shown());

    // Leaving hides at once.
    point_at(p);
    QTRY_VERIFY(tip->is_shown());
    point_at(top.mapToGlobal(QPoint(350, 250)));
    EXPECT_FALSE(tip->is_shown());
}

TEST_F(ToolTipTest, EmptyTextNeverShows) {
    auto* db = new db_ui::ToolTip(button, QString());
    auto* model = new model_ui::ToolTip(button, QString());
    point_at(button->mapToGlobal(QPoint(20, 20)));
    QTest::qWait(db_ui::TOOLTIP_DELAY_MS + 150);
    EXPECT_FALSE(db->is_shown());
    EXPECT_FALSE(model->is_shown());
}

TEST_F(ToolTipTest, TipGoesWithItsButton) {
    auto* tip = new db_ui::ToolTip(button, QStringLiteral("Copy Model"));
    point_at(button->mapToGlobal(QPoint(20, 20)));
    QTRY_VERIFY(tip->is_shown());
    QPointer<QWidget> window = tip->tip_window();
    delete button;
    button = nullptr;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
}

} // namespace
