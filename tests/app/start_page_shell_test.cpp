/*
 * Tests how the start page hands over to workbook windows: from a path given at start-up, from a
 * picked file of the wrong kind, and from the recent list. The manager is created on first use, so
 * whatever it should find at start-up, the path or the recent list, has to be in place before the
 * first call to manager() or wait_started().
 */
#include "shell_fixture.h"

#include "start/recent_files.h"

#include <QElapsedTimer>
#include <QFileInfo>

namespace {

using zal::test::EMPTY_BOOK;
using zal::test::ShellTest;
using zal::test::text_of;
using zal::test::write;

// Starts its clock the moment the widget is shown: a wait that polls notices the showing only
// later, by as much as a loaded machine delays it, and would shorten the time measured from it.
class ShownClock : public QObject {
public:
    // The clock sees only a Show that comes after this, so it must be built while the widget is
    // still hidden.
    explicit ShownClock(QWidget* widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        // Only the first Show starts the clock; a later one must not restart it. The filter
        // returns false in every case, so the widget still handles its events.
        if (event->type() == QEvent::Show && !clock.isValid()) {
            clock.start();
        }
        return false;
    }
    QElapsedTimer clock;
};

TEST_F(ShellTest, TheCommandLineWorkbookOpensAMomentAfterTheStartPageAppeared) {
    const QString path = file("startup.zal");
    write(path, EMPTY_BOOK);
    zal::AppManager& m = manager(path);
    zal::StartPage* root = m.root();
    ASSERT_FALSE(root->isVisible()) << "the splash comes first";
    ShownClock since_shown(root);
    ASSERT_TRUE(QTest::qWaitFor([root] { return root->isVisible(); }, zal::test::WAIT_MS));
    ASSERT_TRUE(since_shown.clock.isValid());
    // The page is up but nothing is open yet: the opening is scheduled and does not happen
    // together with the showing.
    EXPECT_TRUE(m.windows().empty());
    ASSERT_TRUE(QTest::qWaitFor([&m] { return m.windows().size() == 1; }, zal::test::WAIT_MS));
    EXPECT_GE(since_shown.clock.elapsed(), 140);
    EXPECT_TRUE(QTest::qWaitFor([root] { return !root->isVisible(); }, zal::test::WAIT_MS));
    EXPECT_EQ(text_of(root->recents_path()), "") << "the command line does not touch the list";
}

TEST_F(ShellTest, AFileOfAnotherKindIsListedThenRefusedAndTheStartPageStays) {
    wait_started();
    zal::StartPage* root = manager().root();
    const QString notes = file("notes.txt");
    write(notes, "not a workbook");
    dialogs_.queue_path(notes);
    root->_open_file();
    ASSERT_EQ(dialogs_.messages().size(), 1u);
    EXPECT_EQ(dialogs_.messages()[0].title, QStringLiteral("Open"));
    EXPECT_EQ(dialogs_.messages()[0].text, QStringLiteral("Please select a .zal or .json file."));
    EXPECT_TRUE(root->isVisible());
    EXPECT_TRUE(manager().windows().empty());
    // The file is listed although it was refused, and its content stays untouched.
    ASSERT_EQ(root->recent_files().size(), 1u);
    EXPECT_EQ(root->recent_files()[0].path_full, notes);
    EXPECT_EQ(text_of(notes), "not a workbook");
}

TEST_F(ShellTest, ADeletedRecentFileIsStillListedAndOpensAsAnEmptyWorkbook) {
    const QString gone = file("gone/plan.zal");
    // Written before wait_started(), which creates the manager and with it the start page that
    // lists this file.
    write(res_dir() + QStringLiteral("/recent_files.json"),
          "[{\"path_full\": \"" + gone.toStdString() + "\"}]");
    wait_started();
    zal::StartPage* root = manager().root();
    ASSERT_EQ(root->recent_files().size(), 1u);
    root->_open_recent_path(root->recent_files()[0].path_full);
    ASSERT_EQ(manager().windows().size(), 1u);
    EXPECT_EQ(manager().windows().front()->save_path(), gone);
    // Opening created the file again, and the missing folder "gone" with it.
    EXPECT_EQ(text_of(gone), EMPTY_BOOK);
    EXPECT_FALSE(root->isVisible());
    EXPECT_TRUE(dialogs_.records().empty());
}

} // namespace
