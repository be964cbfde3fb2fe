/*
 * Checks the two ways a tab learns that the workbook file changed: an event raised inside its own
 * window, and polling that compares the file's stamp with the last one seen. Tests of the event
 * call _notify_models_db_changed and then run the event loop, because delivery is queued. Tests of
 * polling mostly stop the timer and call _poll_db_changes themselves, so that each poll happens at
 * a known point. Reload counters show which watcher reacted and how often.
 */
#include "widgets/db_watch/db_change_watcher.h"

#include "support/temp_dir.h"

#include <QCoreApplication>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace {

using zal::DbChangeWatcher;
using zal::test::TempDir;
using zal::test::write_text;

// Another writer: new content and a modification time clearly later than the last one.
void rewrite(const std::string& path, const std::string& text) {
    std::error_code ec;
    // The time is read before writing, as the write itself changes it. If the file is missing, ec
    // is set and the new file keeps its natural time.
    const auto before = std::filesystem::last_write_time(path, ec);
    write_text(path, text);
    if (!ec) {
        // Two seconds on top of the previous time make each rewrite distinct however fast the test
        // runs: two calls in a row move the stamp from t to t+2 and then t+4.
        std::filesystem::last_write_time(path, before + std::chrono::seconds(2), ec);
    }
}

// One workbook window with two tabs, each with its watcher counting its reloads.
struct Window {
    std::unique_ptr<QWidget> top = std::make_unique<QWidget>();
    QWidget* db_tab = new QWidget(top.get());
    QWidget* model_tab = new QWidget(top.get());
    int db_reloads = 0;
    int model_reloads = 0;
    DbChangeWatcher* db = nullptr;
    DbChangeWatcher* model = nullptr;

    // The callbacks capture this, so a Window must stay where it was constructed.
    explicit Window(const std::string& path) {
        db = new DbChangeWatcher(db_tab, path, [this] { ++db_reloads; });
        model = new DbChangeWatcher(model_tab, path, [this] { ++model_reloads; });
        for (auto* w : {db, model}) {
            w->_bind_db_changed_event();
            // Both watchers poll from the start, so a test that counts its own polls has to call
            // stop_polling first.
            w->_start_db_polling();
        }
    }
};

class DbChangeWatcherTest : public ::testing::Test {
protected:
    TempDir dir_;
    // path_ is built from dir_, so dir_ must stay declared before it.
    std::string path_ = dir_.file("book.zal");
    // The file exists before a test creates its watchers, which gives them a first stamp to
    // compare with.
    void SetUp() override { write_text(path_, "{\n  \"models\": {}\n}"); }
};

TEST_F(DbChangeWatcherTest, EventReachesBothTabsOfTheWindowAfterTheCommandOnly) {
    Window a(path_);
    Window b(path_);
    // A report window is a child of the workbook window but a top level of its own.
    QWidget report(a.top.get(), Qt::Window);
    QWidget* report_part = new QWidget(&report);
    int report_reloads = 0;
    auto* rw = new DbChangeWatcher(report_part, path_, [&] { ++report_reloads; });
    // The report's watcher is bound like the others but does not poll, so a reload could reach it
    // only through the event.
    rw->_bind_db_changed_event();

    // Raised by one tab, the event must reach that tab and its neighbour, but neither the second
    // window on the same file nor the report.
    a.db->_notify_models_db_changed();
    // Queued: nothing ran inside the raising command.
    EXPECT_EQ(a.db_reloads, 0);
    EXPECT_EQ(a.model_reloads, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(a.db_reloads, 1);
    EXPECT_EQ(a.model_reloads, 1);
    EXPECT_EQ(b.db_reloads, 0);
    EXPECT_EQ(b.model_reloads, 0);
    EXPECT_EQ(report_reloads, 0);
}

TEST_F(DbChangeWatcherTest, EventIsIgnoredUntilBoundAndRunsWhileEditing) {
    QWidget top;
    auto* tab = new QWidget(&top);
    int reloads = 0;
    auto* w = new DbChangeWatcher(tab, path_, [&] { ++reloads; });
    w->_notify_models_db_changed();
    QCoreApplication::processEvents();
    EXPECT_EQ(reloads, 0);

    w->_bind_db_changed_event();
    // Editing holds back only reloads found by polling; a reload asked for by the event runs at
    // once.
    w->set_editing(true);
    w->_notify_models_db_changed();
    QCoreApplication::processEvents();
    EXPECT_EQ(reloads, 1);
}

TEST_F(DbChangeWatcherTest, AnotherWriterReloadsBothTabsWithinAPoll) {
    Window a(path_);
    rewrite(path_, "{\n  \"models\": {\n    \"A\": {}\n  }\n}");
    // The macro keeps the event loop running until the condition holds, and allows three poll
    // periods so that a slow machine does not fail the test.
    QTRY_VERIFY_WITH_TIMEOUT(a.db_reloads == 1 && a.model_reloads == 1,
                             3 * DbChangeWatcher::_db_poll_ms);
    // Seen once, reloaded once.
    a.db->_poll_db_changes();
    EXPECT_EQ(a.db_reloads, 1);
}

TEST_F(DbChangeWatcherTest, OpenEditorHoldsTheReloadUntilItCloses) {
    Window a(path_);
    a.db->stop_polling();
    a.db->set_editing(true);
    rewrite(path_, "{\n  \"models\": {\n    \"A\": {}\n  }\n}");
    a.db->_poll_db_changes();
    EXPECT_TRUE(a.db->_db_dirty());
    EXPECT_EQ(a.db_reloads, 0);
    // A second poll must neither reload nor lose the pending change while the editor is open.
    a.db->_poll_db_changes();
    EXPECT_EQ(a.db_reloads, 0);

    a.db->set_editing(false);
    // Closing the editor is not what reloads in this test; the next poll finds the change still
    // pending and does it.
    a.db->_poll_db_changes();
    EXPECT_EQ(a.db_reloads, 1);
    EXPECT_FALSE(a.db->_db_dirty());
}

TEST_F(DbChangeWatcherTest, OwnWriteAndOwnReadAreNotChanges) {
    Window a(path_);
    a.db->stop_polling();
    a.model->stop_polling();

    // The DATABASE tab writes and remembers what it wrote: its next poll keeps its sheet.
    rewrite(path_, "{\n  \"models\": {\n    \"Own\": {}\n  }\n}");
    // Taking over the stamp of its own write leaves this watcher nothing new to find, while the
    // model tab's watcher keeps its older stamp.
    a.db->remember_file_state();
    a.db->_poll_db_changes();
    EXPECT_EQ(a.db_reloads, 0);
    // The other tab did not write it and reloads.
    a.model->_poll_db_changes();
    EXPECT_EQ(a.model_reloads, 1);

    // After an event-driven reload, the following poll does not reload once more.
    rewrite(path_, "{\n  \"models\": {\n    \"Own2\": {}\n  }\n}");
    a.db->remember_file_state();
    // The event also reaches the watcher that raised it, so db_reloads goes from 0 to 1 here and
    // model_reloads from 1 to 2.
    a.db->_notify_models_db_changed();
    QCoreApplication::processEvents();
    EXPECT_EQ(a.model_reloads, 2);
    // The event-driven reload must have taken over the new stamp, otherwise this poll would count
    // the same write again.
    a.model->_poll_db_changes();
    a.db->_poll_db_changes();
    EXPECT_EQ(a.model_reloads, 2);
    EXPECT_EQ(a.db_reloads, 1);

    // A later write by someone else is still seen, also with the same size.
    rewrite(path_, "{\n  \"models\": {\n    \"Oth2\": {}\n  }\n}");
    // "Own2" and "Oth2" have the same length, so the file size is unchanged and only the
    // modification time gives the write away.
    a.db->_poll_db_changes();
    EXPECT_EQ(a.db_reloads, 2);
}

TEST_F(DbChangeWatcherTest, MissingFileIsNoChangeAndItsReturnIs) {
    Window a(path_);
    a.db->stop_polling();
    const auto seen = a.db->_db_last_mtime();
    ASSERT_TRUE(seen.has_value());
    std::filesystem::remove(path_);
    EXPECT_FALSE(DbChangeWatcher::_get_db_mtime(path_).has_value());
    a.db->_poll_db_changes();
    EXPECT_EQ(a.db_reloads, 0);
    // The stamp from before the removal is kept, so the file that comes back is compared with it
    // and counts as changed.
    EXPECT_EQ(a.db->_db_last_mtime(), seen);

    write_text(path_, "{\n  \"models\": {\n    \"Back\": {}\n  }\n}");
    a.db->_poll_db_changes();
    EXPECT_EQ(a.db_reloads, 1);
}

TEST_F(DbChangeWatcherTest, FailingReloadDoesNotStopPolling) {
    QWidget top;
    auto* tab = new QWidget(&top);
    int calls = 0;
    auto* w = new DbChangeWatcher(tab, path_, [&] {
        ++calls;
        throw std::runtime_error("broken");
    });
    w->_start_db_polling();
    rewrite(path_, "{\n  \"models\": {\n    \"A\": {}\n  }\n}");
    QTRY_COMPARE_WITH_TIMEOUT(calls, 1, 3 * DbChangeWatcher::_db_poll_ms);
    // An exception from the callback must neither escape the poll nor stop the timer; the second
    // rewrite proves that later changes still arrive.
    EXPECT_TRUE(w->polling());
    rewrite(path_, "{\n  \"models\": {\n    \"AB\": {}\n  }\n}");
    QTRY_COMPARE_WITH_TIMEOUT(calls, 2, 3 * DbChangeWatcher::_db_poll_ms);
}

TEST_F(DbChangeWatcherTest, SwitchedPathIsComparedWithTheLastSeenStamp) {
    Window a(path_);
    a.db->stop_polling();
    const std::string other = dir_.file("saved.zal");
    write_text(other, "{\n  \"models\": {\n    \"Saved\": {}\n  }\n}");
    // Switching the path does not take over the new file's stamp, so the first poll sees a
    // difference and reloads, and the second finds none.
    a.db->set_db_path(other);
    a.db->_poll_db_changes();
    EXPECT_EQ(a.db_reloads, 1);
    a.db->_poll_db_changes();
    EXPECT_EQ(a.db_reloads, 1);
}

TEST_F(DbChangeWatcherTest, DestroyedTabEndsPolling) {
    auto top = std::make_unique<QWidget>();
    auto* tab = new QWidget(top.get());
    QPointer<DbChangeWatcher> w = new DbChangeWatcher(tab, path_, [] {});
    w->_start_db_polling();
    // The event is left pending on purpose, so that the watcher is destroyed between raising and
    // delivery.
    w->_notify_models_db_changed();
    // Deleting the tab also deletes its watcher, which the QPointer shows by turning null. The tab
    // leaves its parent's child list, so top does not delete it again.
    delete tab;
    EXPECT_TRUE(w.isNull());
    // The event queued for the destroyed watcher is dropped.
    QCoreApplication::processEvents();
}

} // namespace
