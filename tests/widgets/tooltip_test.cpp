/*
 * Tests the tooltips of db_ui and model_ui by moving the real pointer over a button in a visible
 * window, and place_on_screen() with plain numbers. A hover test attaches a tip to the button,
 * points at it and polls until the tip shows, then moves away or clicks and checks whether it
 * follows, stays or hides. Tips react to events and timers, so moves are followed by event
 * processing, and checks without polling mean that the change must already have happened.
 */
#include "widgets/tooltip.h"

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace zal;

// A window with one button, and the pointer parked well away from it.
class ToolTipTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Parked outside the window before it opens, so that showing the button does not itself
        // start a hover.
        QCursor::setPos(5, 5);
        top_.setGeometry(200, 200, 400, 300);
        button_ = new QPushButton(QStringLiteral("Add"), &top_);
        button_->setGeometry(40, 40, 120, 40);
        top_.show();
        // A failure here keeps the test body from running, since hovering means nothing without a
        // window on screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&top_));
        QCoreApplication::processEvents();
    }
    void TearDown() override { QCursor::setPos(5, 5); }

    static void point_at(const QPoint& global) {
        QCursor::setPos(global);
        QCoreApplication::processEvents();
    }

    // Points at `global`, then waits `ms`, and says how long that really took: on a loaded
    // machine a wait can overrun, so a "not yet" is only checked while the time is really short.
    static qint64 point_and_wait(const QPoint& global, int ms) {
        // Started before the move, so time spent handling events counts towards the result.
        QElapsedTimer clock;
        clock.start();
        point_at(global);
        if (ms > 0) {
            QTest::qWait(ms);
        }
        return clock.elapsed();
    }

    QWidget top_;
    QPushButton* button_ = nullptr;
};

TEST_F(ToolTipTest, DatabaseTipWaitsItsDelayThenFollowsThePointer) {
    auto* tip = new db_ui::ToolTip(button_, QStringLiteral("Add Model"));
    const QPoint p = button_->mapToGlobal(QPoint(20, 15));
    // Waits 150 ms less than the delay. If the measured time reached the delay anyway, the tip may
    // rightly be showing and the check is skipped.
    if (point_and_wait(p, db_ui::TOOLTIP_DELAY_MS - 150) < db_ui::TOOLTIP_DELAY_MS) {
        EXPECT_FALSE(tip->is_shown()) << "shown before its delay";
    }
    QTRY_VERIFY(tip->is_shown());
    EXPECT_EQ(tip->tip_window()->pos(), p + QPoint(14, 14));
    EXPECT_TRUE(tip->tip_window()->isVisible());

    const QPoint q = p + QPoint(30, 6);
    point_at(q);
    QTRY_COMPARE(tip->tip_window()->pos(), q + QPoint(14, 14));

    QTest::mouseClick(button_, Qt::LeftButton, {}, button_->mapFromGlobal(q));
    // Checked without polling: the click must hide the tip at once.
    EXPECT_FALSE(tip->is_shown());
}

TEST_F(ToolTipTest, DatabaseTipStaysWhileThePointerIsOnItAndGoesWhenItLeavesBoth) {
    auto* tip = new db_ui::ToolTip(button_, QStringLiteral("Delete Model"));
    const QPoint p = button_->mapToGlobal(QPoint(100, 30));
    point_at(p);
    QTRY_VERIFY(tip->is_shown());
    point_at(tip->tip_window()->geometry().center());
    // Long enough for the hide check and one recheck to pass with 100 ms to spare, so a tip that
    // ignored the pointer resting on it would be gone by now.
    QTest::qWait(db_ui::TOOLTIP_HIDE_CHECK_MS + db_ui::TOOLTIP_RECHECK_MS + 100);
    EXPECT_TRUE(tip->is_shown()) << "the pointer is over the tooltip";

    point_at(top_.mapToGlobal(QPoint(350, 250)));
    QTRY_VERIFY(!tip->is_shown());

    // Straight from the button to elsewhere: gone after the hide check.
    point_at(p);
    QTRY_VERIFY(tip->is_shown());
    if (point_and_wait(top_.mapToGlobal(QPoint(350, 250)), 0) < db_ui::TOOLTIP_HIDE_CHECK_MS) {
        EXPECT_TRUE(tip->is_shown()) << "hidden before the hide check";
    }
    QTRY_VERIFY(!tip->is_shown());
}

TEST_F(ToolTipTest, ModelTipShowsBelowItsButtonAndStaysPut) {
    auto* tip = new model_ui::ToolTip(button_, QStringLiteral("Save/Refresh"));
    const QPoint p = button_->mapToGlobal(QPoint(10, 10));
    if (point_and_wait(p, model_ui::TOOLTIP_DELAY_MS - 150) < model_ui::TOOLTIP_DELAY_MS) {
        EXPECT_FALSE(tip->is_shown()) << "shown before its delay";
    }
    QTRY_VERIFY(tip->is_shown());
    // Measured from the button's bottom-left corner, not from the pointer: with a height of 40
    // that is (10, 48) in the button's own coordinates.
    const QPoint expected = button_->mapToGlobal(QPoint(0, button_->height())) + QPoint(10, 8);
    EXPECT_EQ(tip->tip_window()->pos(), expected);
    point_at(p + QPoint(60, 12));
    QTest::qWait(50);
    EXPECT_EQ(tip->tip_window()->pos(), expected);

    QTest::mouseClick(button_, Qt::LeftButton, {}, QPoint(70, 22));
    EXPECT_FALSE(tip->is_shown());

    // Leaving hides at once.
    point_at(p);
    QTRY_VERIFY(tip->is_shown());
    point_at(top_.mapToGlobal(QPoint(350, 250)));
    // No polling here, unlike the db_ui tip, which is still showing until its hide check.
    EXPECT_FALSE(tip->is_shown());
}

TEST(ToolTipPlace, StaysInsideTheScreen) {
    const QRect screen(100, 50, 800, 600); // x 100-899, y 50-649
    const QSize tip(120, 40);
    const struct {
        const char* name;
        QPoint wanted;
        // The y that the tip's bottom takes if it has to go above. Wanted at y 630, a tip 40 high
        // would end at 670, past 650, so it moves to 600 - 40 = 560. With 60 the result is 20,
        // above the screen, and it is held at 50. Sideways, 850 + 120 passes 900, so x becomes
        // 780.
        int bottom_if_above;
        QPoint expected;
    } cases[] = {
        {"room enough", {300, 300}, 270, {300, 300}},
        {"exactly at the corner", {780, 610}, 570, {780, 610}},
        {"past the right edge", {850, 300}, 270, {780, 300}},
        {"past the bottom: above", {300, 630}, 600, {300, 560}},
        {"past both", {890, 640}, 610, {780, 570}},
        {"above would leave the top", {300, 630}, 60, {300, 50}},
        {"left of the screen", {20, 10}, 0, {100, 50}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(place_on_screen(c.wanted, tip, screen, c.bottom_if_above), c.expected) << c.name;
    }
}

// A button in the bottom-right corner of the screen: both kinds of tip show whole on it.
TEST_F(ToolTipTest, TipsAtTheScreenEdgeStayWhole) {
    const QRect area = top_.screen()->availableGeometry();
    top_.setGeometry(area.right() - 130, area.bottom() - 50, 130, 50);
    // The button fills the window, leaving no room below it or to the right of the pointer.
    button_->setGeometry(0, 0, 130, 50);
    QCoreApplication::processEvents();
    const QString text = QStringLiteral("Save the model under a new name in this workbook");
    auto* model_tip = new model_ui::ToolTip(button_, text);
    auto* db_tip = new db_ui::ToolTip(button_, text);
    point_at(button_->mapToGlobal(QPoint(120, 40)));
    QTRY_VERIFY(model_tip->is_shown() && db_tip->is_shown());
    for (QWidget* w : {model_tip->tip_window(), db_tip->tip_window()}) {
        EXPECT_TRUE(area.contains(w->frameGeometry())) << w->metaObject()->className();
    }
    // The MODEL tip went above its button rather than over it.
    EXPECT_LE(model_tip->tip_window()->frameGeometry().bottom(),
              button_->mapToGlobal(QPoint()).y());
}

TEST_F(ToolTipTest, EmptyTextNeverShows) {
    auto* db = new db_ui::ToolTip(button_, QString());
    auto* model = new model_ui::ToolTip(button_, QString());
    point_at(button_->mapToGlobal(QPoint(20, 20)));
    QTest::qWait(db_ui::TOOLTIP_DELAY_MS + 150);
    EXPECT_FALSE(db->is_shown());
    EXPECT_FALSE(model->is_shown());
}

TEST_F(ToolTipTest, TipGoesWithItsButton) {
    auto* tip = new db_ui::ToolTip(button_, QStringLiteral("Copy Model"));
    point_at(button_->mapToGlobal(QPoint(20, 20)));
    QTRY_VERIFY(tip->is_shown());
    // A QPointer turns null when its widget is destroyed, so this tells a deleted tip window from
    // one that is merely hidden.
    QPointer<QWidget> window = tip->tip_window();
    delete button_;
    button_ = nullptr;
    // Delivers pending deleteLater() requests by hand, because processEvents() would leave them
    // waiting.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
}

} // namespace
