/*
 * Checks the start-up window that runs a list of tasks, shows each label and the progress, and
 * then closes and runs a final action. The work happens in the event loop, so the tests create the
 * splash, let QTRY_VERIFY spin the loop and look at what the callbacks recorded. Time limits are
 * tight below and generous above, because a busy machine can only make timers late.
 */
#include "start/splash_screen.h"
#include "widgets/app_paths.h"

#include "support/temp_dir.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QTest>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using zal::SplashScreen;
using zal::SplashTask;

class Splash : public ::testing::Test {
protected:
    // No images: the splash shows its fallback row.
    void SetUp() override { zal::set_resource_dir(QString::fromStdString(dir_.path().string())); }
    void TearDown() override { zal::set_resource_dir({}); }

    zal::test::TempDir dir_;
    // Creating a QWidget requires an existing QApplication, so the test program has to set one up
    // before this fixture is built.
    QWidget parent_;
};

TEST_F(Splash, WithoutTasksShowsLoadingAppWithAFullBarAndClosesAfterAbout1800Ms) {
    QElapsedTimer clock;
    clock.start();
    // Stays negative until the closing action has run, which lets one variable hold both whether
    // and when.
    qint64 closed_at = -1;
    // A QPointer turns null when the splash is deleted, so the test can watch it go without
    // touching freed memory.
    QPointer<SplashScreen> s =
        new SplashScreen(&parent_, 1700, [&] { closed_at = clock.elapsed(); }, {});
    EXPECT_EQ(s->status_text(), QStringLiteral("LOADING APP"));
    EXPECT_TRUE(s->isVisible());
    EXPECT_EQ(s->size(), QSize(800, 450));
    EXPECT_TRUE(s->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(s->windowFlags().testFlag(Qt::WindowStaysOnTopHint));

    // Full long before the minimum time is up; a loaded machine may only be slow to get there.
    QTRY_VERIFY(closed_at >= 0 || s->progress() == 1.0);
    EXPECT_LT(closed_at, 0) << "full at once, closed only after the minimum time";
    ASSERT_FALSE(s.isNull());
    EXPECT_EQ(s->progress(), 1.0);
    EXPECT_EQ(s->status_text(), QStringLiteral("Loading app"));
    QTRY_VERIFY(closed_at >= 0);
    // Leaves 5 ms of slack below 1800 for timer precision.
    EXPECT_GE(closed_at, 1795);
    EXPECT_LT(closed_at, 3500); // generous: timers slip on a loaded machine
    QTRY_VERIFY(s.isNull());
}

TEST_F(Splash, EachTaskShowsItsLabelAndAFailingTaskStillAdvancesTheBar) {
    QStringList seen;
    std::vector<double> bar_before;
    bool closed = false;
    SplashScreen* s = nullptr;
    // Reads `s` by reference. It is still null while the constructor runs, so this relies on tasks
    // starting only from the event loop, after the assignment.
    auto look = [&] {
        seen << s->status_text();
        bar_before.push_back(s->progress());
    };
    std::vector<SplashTask> tasks = {
        {QStringLiteral("Loading branding"),
         [&] {
             look();
             throw std::runtime_error("no images");
         }},
        {QString(), look},
        {QStringLiteral("Loading recent files"), look},
    };
    s = new SplashScreen(
        &parent_, 0, [&] { closed = true; }, std::move(tasks));
    QTRY_VERIFY(closed);
    // The task without a label shows the general text.
    EXPECT_EQ(seen, (QStringList{QStringLiteral("Loading branding"), QStringLiteral("Loading app"),
                                 QStringLiteral("Loading recent files")}));
    ASSERT_EQ(bar_before.size(), 3u);
    EXPECT_DOUBLE_EQ(bar_before[0], 0.0);
    // The first task threw, yet the bar stands at one third: progress counts finished tasks,
    // whether they succeeded or not.
    EXPECT_NEAR(bar_before[1], 1.0 / 3, 0.001);
    EXPECT_NEAR(bar_before[2], 2.0 / 3, 0.001);
}

TEST_F(Splash, TasksLongerThanTheMinimumCloseOneStepAndTheGraceAfterTheLastEnds) {
    QElapsedTimer clock;
    clock.start();
    qint64 last_ended = -1;
    qint64 closed_at = -1;
    std::vector<SplashTask> tasks = {
        {QStringLiteral("Slow"),
         [] {
             // Blocks without handling events, as a real loading task would.
             QTest::qSleep(200);
         }},
        {QStringLiteral("Slower"),
         [&] {
             QTest::qSleep(200);
             last_ended = clock.elapsed();
         }},
    };
    new SplashScreen(
        &parent_, 100, [&] { closed_at = clock.elapsed(); }, std::move(tasks));
    QTRY_VERIFY(closed_at >= 0);
    // The tasks take 400 ms, well past the minimum of 100, so only the fixed delay after the last
    // one is left to measure.
    EXPECT_GE(closed_at - last_ended, 110);
    EXPECT_LT(closed_at - last_ended, 1000);
}

TEST_F(Splash, ClosingRunsTheActionOnTheParentAtTheNextTurnAndGoesAway) {
    int runs = 0;
    QPointer<SplashScreen> s = new SplashScreen(&parent_, -50, [&] { ++runs; }, {});
    // A negative minimum is raised to zero.
    EXPECT_EQ(s->min_display_ms(), 0);
    EXPECT_FALSE(s->close()) << "only the splash itself ends the splash";
    EXPECT_TRUE(s->isVisible());
    s->_close();
    EXPECT_EQ(runs, 0) << "the action waits for the event loop";
    EXPECT_FALSE(s->isVisible());
    QTRY_COMPARE(runs, 1);
    QTRY_VERIFY(s.isNull());
    // Gives the close that was already scheduled time to fire, though the splash is gone by then.
    QTest::qWait(300);
    EXPECT_EQ(runs, 1) << "the scheduled close after the tasks does not run it again";
}

TEST_F(Splash, WithoutLogoImagesShowsTheMarkGlyphAndTheName) {
    auto* s = new SplashScreen(&parent_, 0, {}, {});
    QStringList texts;
    // findChildren searches nested widgets too, so the test does not depend on the layout.
    for (const QLabel* l : s->findChildren<QLabel*>()) {
        texts << l->text();
    }
    EXPECT_TRUE(texts.contains(QStringLiteral("\u25C6")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Zalvenn")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Developed by Brevant")));
    EXPECT_EQ(s->progress_bar()->accessibleName(), QStringLiteral("Loading progress"));
    EXPECT_EQ(s->status_label()->accessibleName(), QStringLiteral("Start-up status, LOADING APP"));
    // The event loop never runs here, so the splash cannot close and delete itself.
    delete s;
}

} // namespace
