/*
 * Tests the workbook window as a whole: its tabs and menus, the report windows it opens, saving,
 * closing, shortcuts and how its two tabs keep up with the file. A new workbook works on a
 * temporary backing file until Save As moves it to a chosen path, after which the window and both
 * tabs must name that path. Dialog answers are queued before the command that asks for them, and
 * the records are read afterwards. Closing a window only schedules its deletion, so tests call
 * settle() before they check that it is gone. Changes to the file reach the tabs through the event
 * loop, which is why those checks wait.
 */
#include "shell_fixture.h"

#include "database_tab/db_app.h"
#include "model_tab/model_app.h"
#include "report_windows/capacity/capacity_window.h"
#include "report_windows/comparison/comparison_window.h"
#include "report_windows/dynamics/dynamics_window.h"
#include "widgets/grid/sheet_grid.h"

#include <boost/json.hpp>

#include <QAction>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>

#include <filesystem>

namespace {

using zal::UnsavedChoice;
using zal::WorkbookWindow;
using zal::test::EMPTY_BOOK;
using zal::test::ShellTest;
using zal::test::text_of;
using zal::test::write;

// Holds a "meta" entry beside the models and a letter outside ASCII, so that a save which keeps
// only the models or garbles the encoding shows up. Tests compare it as text, so its spacing
// matters as well.
constexpr char BOOK_WITH_EXTRAS[] = R"({
  "models": {
    "Line A": {
      "operations": [
        {
          "op_num": 10,
          "op_name": "Cut"
        }
      ]
    }
  },
  "meta": {
    "owner": "Åsa"
  }
})";

// The DATABASE tab gives a store and the MODEL tab a JSON object; the two overloads let a test ask
// both for their model names in the same way.
std::vector<std::string> names_in(zal::WorkbookStore& c) {
    return c.names();
}

// Names come in the order in which the object holds them. A book without a "models" object makes
// at() throw, which fails the test.
std::vector<std::string> names_in(const boost::json::object& book) {
    std::vector<std::string> out;
    for (const auto& kv : book.at("models").as_object()) {
        out.emplace_back(kv.key());
    }
    return out;
}

TEST(WorkbookTitle, SavePathThenSuggestedNameThenUnsaved) {
    struct Case {
        std::optional<QString> save_path;
        std::optional<QString> suggested;
        const char* expected;
    };
    // The save path wins even when a suggested name is present, and only its file name is shown.
    // The last row has a suggested name that is set but empty; it must be treated like a missing
    // one.
    const Case cases[] = {
        {QStringLiteral("/data/plans/line.zal"), QStringLiteral("zal3.zal"),
         "Zalvenn \u2014 line.zal"},
        {std::nullopt, QStringLiteral("zal3.zal"), "Zalvenn \u2014 zal3.zal"},
        {std::nullopt, std::nullopt, "Zalvenn \u2014 (unsaved file)"},
        {std::nullopt, QString(), "Zalvenn \u2014 (unsaved file)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WorkbookWindow::title_for(c.save_path, c.suggested).toStdString(), c.expected);
    }
}

TEST_F(ShellTest, WindowHasItsTabsGeometryAndMenus) {
    WorkbookWindow* w = new_window();
    ASSERT_NE(w, nullptr);
    ASSERT_NE(w->tabs(), nullptr);
    ASSERT_EQ(w->tabs()->count(), 2);
    EXPECT_EQ(w->tabs()->tabText(0), QStringLiteral("DATABASE"));
    EXPECT_EQ(w->tabs()->tabText(1), QStringLiteral("MODEL"));
    EXPECT_EQ(w->_active_tab_name(), QStringLiteral("DATABASE"));
    EXPECT_EQ(w->tabs()->widget(0), w->db_app());
    EXPECT_EQ(w->tabs()->widget(1), w->model_app());
    EXPECT_EQ(w->db_app()->db_path(), w->db_path());
    EXPECT_EQ(w->model_app()->db_path(), w->db_path());
    EXPECT_EQ(w->minimumSize(), QSize(WorkbookWindow::MIN_W, WorkbookWindow::MIN_H));
    // The tab finds its window through this call, so it must return the very window that contains
    // it.
    EXPECT_EQ(w->db_app()->_get_workbook_controller(), w);

    QStringList menus;
    for (QAction* a : w->menuBar()->actions()) {
        // Removes the ampersands that mark the keyboard mnemonics, leaving the visible names.
        menus << a->text().remove(u'&');
    }
    EXPECT_EQ(menus,
              (QStringList{QStringLiteral("File"), QStringLiteral("Edit"), QStringLiteral("View"),
                           QStringLiteral("Reports"), QStringLiteral("Help")}));

    // Entries, in order, with the accelerator each shows.
    auto entries = [w](int index) {
        // Writes each entry as "text|shortcut" and a separator as "-", so one comparison covers
        // order, wording and keys. An entry without a shortcut ends in a bare bar, as "Models...|"
        // does.
        QStringList out;
        QMenu* m = w->menuBar()->actions().at(index)->menu();
        EXPECT_FALSE(m->isTearOffEnabled());
        for (QAction* a : m->actions()) {
            out << (a->isSeparator() ? QStringLiteral("-")
                                     : a->text() + QStringLiteral("|") +
                                           a->shortcut().toString(QKeySequence::PortableText));
        }
        return out;
    };
    EXPECT_EQ(entries(0),
              (QStringList{QStringLiteral("Start Menu|Alt+Home"), QStringLiteral("-"),
                           QStringLiteral("New|Ctrl+N"), QStringLiteral("-"),
                           QStringLiteral("Save|Ctrl+S"), QStringLiteral("Save As|Ctrl+Shift+S"),
                           QStringLiteral("Open|Ctrl+O"), QStringLiteral("Print|Ctrl+P"),
                           QStringLiteral("-"), QStringLiteral("Exit|Ctrl+Q")}));
    EXPECT_EQ(entries(1),
              (QStringList{QStringLiteral("Undo|Ctrl+Z"), QStringLiteral("Redo|Ctrl+Y"),
                           QStringLiteral("-"), QStringLiteral("Cut|Ctrl+X"),
                           QStringLiteral("Copy|Ctrl+C"), QStringLiteral("Paste|Ctrl+V"),
                           QStringLiteral("-"), QStringLiteral("Find...|Ctrl+F"),
                           QStringLiteral("-"), QStringLiteral("Models...|")}));
    // The menu shows only the first shortcut of an action, so the second one for Redo is checked
    // here.
    EXPECT_EQ(w->action(QStringLiteral("_edit_redo"))->shortcuts(),
              (QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::Key_Y),
                                   QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)}));
    // The zoom levels are a submenu under the first entry of View.
    QMenu* zoom = w->menuBar()->actions().at(2)->menu()->actions().at(0)->menu();
    ASSERT_NE(zoom, nullptr);
    QStringList zooms;
    for (QAction* a : zoom->actions()) {
        // A star marks the checked entry, so the joined text also proves that 100% is the only one
        // checked.
        zooms << a->text() + (a->isChecked() ? QStringLiteral("*") : QString());
    }
    EXPECT_EQ(zooms.join(u' '), QStringLiteral("50% 60% 70% 80% 90% 100%* 110% 125% 150%"));
    EXPECT_EQ(entries(3),
              (QStringList{QStringLiteral("Generate Phase Report|"),
                           QStringLiteral("Generate Playbook Report|"),
                           QStringLiteral("Capacity Analysis|"), QStringLiteral("Compare Models|"),
                           QStringLiteral("Line Dynamics|")}));
    EXPECT_EQ(entries(4), (QStringList{QStringLiteral("About|")}));
}

TEST_F(ShellTest, CapacityAnalysisOpensOnTheBackingFile) {
    WorkbookWindow* w = new_window();
    ASSERT_NE(w, nullptr);
    QAction* a = w->action(QStringLiteral("reports_capacity_analysis"));
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->isEnabled());
    a->trigger();
    // Found as a child of the workbook window, so the search also shows that the report belongs to
    // it.
    const auto windows = w->findChildren<zal::capacity::CapacityWindow*>();
    ASSERT_EQ(windows.size(), 1);
    EXPECT_TRUE(windows[0]->isVisible());
    EXPECT_EQ(windows[0]->windowTitle(), QStringLiteral("Capacity Analysis"));
    // The workbook is still unsaved, so the report has to read the temporary file the tabs write
    // to.
    EXPECT_EQ(windows[0]->session().db_path, w->db_path().toStdString());
    // Centred over its workbook window (or at the screen's edge where it is the larger).
    const QRect over = w->frameGeometry();
    const QRect report = windows[0]->frameGeometry();
    // Each direction is checked on its own, and only where the report is the smaller; 2 pixels are
    // allowed for rounding when the sizes are halved.
    if (report.width() < over.width()) {
        EXPECT_NEAR(report.center().x(), over.center().x(), 2);
    }
    if (report.height() < over.height()) {
        EXPECT_NEAR(report.center().y(), over.center().y(), 2);
    }
    // A report larger than its workbook window would start left of or above it if simply centred,
    // so its corner must be kept on the screen.
    EXPECT_GE(report.x(), 0);
    EXPECT_GE(report.y(), 0);
    windows[0]->close();
}

TEST_F(ShellTest, CompareModelsOpensOnTheBackingFile) {
    WorkbookWindow* w = new_window();
    ASSERT_NE(w, nullptr);
    QAction* a = w->action(QStringLiteral("reports_model_comparison"));
    ASSERT_NE(a, nullptr);
    a->trigger();
    const auto windows = w->findChildren<zal::comparison::ComparisonWindow*>();
    ASSERT_EQ(windows.size(), 1);
    EXPECT_TRUE(windows[0]->isVisible());
    EXPECT_EQ(windows[0]->windowTitle(), QStringLiteral("Compare Models"));
    // As with the capacity report, the file read is the window's current one, here a temporary
    // file.
    EXPECT_EQ(windows[0]->session().db_path, w->db_path().toStdString());
    windows[0]->close();
}

TEST_F(ShellTest, LineDynamicsOpensOnTheBackingFile) {
    WorkbookWindow* w = new_window();
    ASSERT_NE(w, nullptr);
    QAction* a = w->action(QStringLiteral("reports_line_dynamics"));
    ASSERT_NE(a, nullptr);
    a->trigger();
    a->trigger(); // each use opens a further window
    const auto windows = w->findChildren<zal::dynamics::DynamicsWindow*>();
    // Both windows must exist side by side; the second use may not just raise the first.
    ASSERT_EQ(windows.size(), 2);
    EXPECT_TRUE(windows[0]->isVisible());
    EXPECT_EQ(windows[0]->windowTitle(), QStringLiteral("Line Dynamics"));
    EXPECT_EQ(windows[0]->session().db_path, w->db_path().toStdString());
    for (auto* d : windows) {
        d->close();
    }
}

TEST_F(ShellTest, SaveOfANewWorkbookAsksWhereWithTheSuggestedName) {
    WorkbookWindow* w = new_window();
    ASSERT_NE(w, nullptr);
    const QString temp = w->db_path();
    dialogs_.queue_path(QString()); // cancelled
    // With no save path yet, Save has to ask for one, so it opens the Save As dialog.
    w->_file_save();
    const auto asked = dialogs_.records_of(QStringLiteral("save_file"));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].title, QStringLiteral("Save As"));
    // The first new workbook in a fresh resource folder is suggested as zal1.zal; the folder is
    // new for each test, so the number does not depend on other tests.
    EXPECT_EQ(QFileInfo(asked[0].text).fileName(), QStringLiteral("zal1.zal"));
    EXPECT_EQ(asked[0].detail, QStringLiteral("Zalvenn (*.zal);;JSON files (*.json)"));
    EXPECT_EQ(asked[0].parent, w);
    // Cancelled: nothing changed.
    EXPECT_TRUE(w->is_unsaved());
    EXPECT_EQ(w->db_path(), temp);
    EXPECT_TRUE(QFileInfo::exists(temp));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Zalvenn \u2014 zal1.zal"));
}

TEST_F(ShellTest, SaveAsOfANewWorkbookMovesItToTheChosenFile) {
    WorkbookWindow* w = new_window();
    ASSERT_NE(w, nullptr);
    const QString temp = w->db_path();
    // What the tabs had written into the temporary file so far.
    write(temp, BOOK_WITH_EXTRAS);
    // Neither "out" nor "new folder" exists yet, so Save As has to create both.
    const QString target = file("out/new folder/Line.zal");
    dialogs_.queue_path(target);
    w->_file_save_as();
    EXPECT_TRUE(dialogs_.messages().empty());
    // Equal as text, so the "meta" entry and the non-ASCII letter came through the save.
    EXPECT_EQ(text_of(target), BOOK_WITH_EXTRAS);
    // The workbook moved: its temporary file must be gone, or the fixture would report it as left
    // behind.
    EXPECT_FALSE(QFileInfo::exists(temp));
    EXPECT_FALSE(w->has_temporary_backing());
    EXPECT_FALSE(w->is_unsaved());
    EXPECT_EQ(w->save_path(), target);
    EXPECT_EQ(w->db_path(), target);
    EXPECT_EQ(w->suggested_name(), QStringLiteral("Line.zal"));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Zalvenn \u2014 Line.zal"));
    // Both tabs must follow to the new path; one that kept the old path would go on writing to the
    // deleted temporary file.
    EXPECT_EQ(w->db_app()->db_path(), target);
    EXPECT_EQ(w->model_app()->db_path(), target);
    EXPECT_EQ(names_in(w->db_app()->store()), std::vector<std::string>{"Line A"});
    EXPECT_EQ(names_in(w->model_app()->model_data()), std::vector<std::string>{"Line A"});

    // Saved now: closing asks nothing and leaves the file.
    w->_file_exit();
    settle();
    // The answer list was left empty on purpose: an unsaved question here would also fail the
    // teardown.
    EXPECT_TRUE(dialogs_.records_of(QStringLiteral("unsaved")).empty());
    EXPECT_EQ(text_of(target), BOOK_WITH_EXTRAS);
}

TEST_F(ShellTest, SaveAsFromOneFileToAnother) {
    const QString a = file("a.zal");
    const QString b = file("b.json");
    write(a, BOOK_WITH_EXTRAS);
    // The target already holds another workbook, so the save has to replace its models and not
    // merge with them.
    write(b, "{\"models\": {\"Old\": {}}}");
    WorkbookWindow* w = open_window(a);
    ASSERT_NE(w, nullptr);
    dialogs_.queue_path(b);
    w->_file_save_as();
    const auto asked = dialogs_.records_of(QStringLiteral("save_file"));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, a) << "offered under its own name, in its own folder";
    EXPECT_EQ(text_of(b), BOOK_WITH_EXTRAS);
    // Unlike a temporary file, the file saved from is kept, and unchanged.
    EXPECT_EQ(text_of(a), BOOK_WITH_EXTRAS);
    EXPECT_EQ(w->db_path(), b);
    EXPECT_EQ(w->save_path(), b);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Zalvenn \u2014 b.json"));
    EXPECT_EQ(w->db_app()->db_path(), b);
    EXPECT_EQ(w->model_app()->db_path(), b);

    // The window works on B from now on: a later Save As offers B.
    dialogs_.queue_path(QString());
    w->_file_save();
    // Still one record, the one from the first Save As: this Save asked nothing, and the cancelled
    // answer queued above is left for the Save As that follows.
    EXPECT_EQ(dialogs_.records_of(QStringLiteral("save_file")).size(), 1u)
        << "a saved workbook's Save writes in place";
    w->_file_save_as();
    EXPECT_EQ(dialogs_.records_of(QStringLiteral("save_file")).back().text, b);
}

TEST_F(ShellTest, EverySaveLeavesAReadOnlyWorkbookAsItWas) {
    namespace fs = std::filesystem;
    // Read permission for everyone and write permission for nobody; it is compared again at the
    // end, so a save that lifts the protection is noticed.
    const auto read_only = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
    const QString a = file("a.zal");
    const QString b = file("b.zal");
    write(a, BOOK_WITH_EXTRAS);
    write(b, EMPTY_BOOK);
    fs::permissions(a.toStdString(), read_only);
    fs::permissions(b.toStdString(), read_only);
    WorkbookWindow* w = open_window(a);
    ASSERT_NE(w, nullptr);
    // Builds the end of the expected message. The callers compare with endsWith(), because each
    // place puts its own words in front.
    auto refused = [](const QString& path) {
        return QStringLiteral("The file '%1' is read-only; it was left unchanged.").arg(path);
    };

    // The DATABASE tab's Save/Refresh, through the window's Save.
    w->db_app()->choose_process(QStringLiteral("Line A"));
    // Makes a pending edit, so that the save has something to write.
    w->db_app()->sheet()->set_cell(0, 5, QStringLiteral("9.00"));
    w->db_app()->save_or_update_model();
    ASSERT_EQ(dialogs_.messages().size(), 1u);
    EXPECT_EQ(dialogs_.messages()[0].kind, QStringLiteral("error"));
    EXPECT_TRUE(dialogs_.messages()[0].text.endsWith(refused(a)))
        << dialogs_.messages()[0].text.toStdString();

    // The MODEL tab's Save/Refresh shows the tab's own error.
    w->tabs()->setCurrentWidget(w->model_app());
    dialogs_.clear();
    w->model_app()->save_update_model();
    // The MODEL tab shows its error as a message dialog of its own, recorded under another kind
    // than the errors read through messages() above.
    const auto shown = dialogs_.records_of(QStringLiteral("message_dialog"));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].text.endsWith(refused(a))) << shown[0].text.toStdString();

    // Save As over another read-only file.
    dialogs_.clear();
    // The source is read-only as well, but here the refusal must name the target, b.
    dialogs_.queue_path(b);
    w->_file_save_as();
    ASSERT_FALSE(dialogs_.messages().empty());
    EXPECT_EQ(dialogs_.messages().back().title, QStringLiteral("Save As"));
    EXPECT_TRUE(dialogs_.messages().back().text.endsWith(refused(b)));
    // After a refused Save As the window must stay with its old file.
    EXPECT_EQ(w->save_path(), a);

    EXPECT_EQ(text_of(a), BOOK_WITH_EXTRAS);
    EXPECT_EQ(text_of(b), EMPTY_BOOK);
    // Masked to the owner, group and other bits, which are the ones set above.
    EXPECT_EQ(fs::status(a.toStdString()).permissions() & fs::perms::all, read_only);
    dialogs_.queue_unsaved(UnsavedChoice::discard); // the DATABASE edit is still pending
    w->_file_exit();
    settle();
}

TEST_F(ShellTest, SaveAsReadsAnUnreadableBackingFileAsEmpty) {
    WorkbookWindow* w = new_window();
    ASSERT_NE(w, nullptr);
    // Valid JSON but without a "models" object. It counts as an empty workbook, so the saved copy
    // has no models and does not carry the "other" entry along.
    write(w->db_path(), "{\"other\": 1}");
    const QString target = file("copy.zal");
    dialogs_.queue_path(target);
    w->_file_save_as();
    EXPECT_EQ(text_of(target), EMPTY_BOOK);
}

TEST_F(ShellTest, SaveAsFailureIsReportedAndKeepsTheWorkbookAsItWas) {
    WorkbookWindow* w = new_window();
    ASSERT_NE(w, nullptr);
    const QString temp = w->db_path();
    // A regular file takes the place of the folder in the chosen path, so the folder can be
    // neither created nor entered.
    write(file("blocker"), "a file where a folder is needed");
    dialogs_.queue_path(file("blocker/plan.zal"));
    w->_file_save_as();
    ASSERT_EQ(dialogs_.messages().size(), 1u);
    EXPECT_EQ(dialogs_.messages()[0].kind, QStringLiteral("error"));
    EXPECT_EQ(dialogs_.messages()[0].title, QStringLiteral("Save As"));
    EXPECT_TRUE(dialogs_.messages()[0].text.startsWith(QStringLiteral("Could not save:\n")));
    // Longer than the fixed opening, so the message also gives a reason.
    EXPECT_GT(dialogs_.messages()[0].text.size(), QStringLiteral("Could not save:\n").size());
    EXPECT_TRUE(w->is_unsaved());
    // The window may switch to the new path only after the write succeeded; until then the
    // temporary file is the only copy of the workbook.
    EXPECT_EQ(w->db_path(), temp);
    EXPECT_TRUE(QFileInfo::exists(temp));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Zalvenn \u2014 zal1.zal"));
}

TEST_F(ShellTest, UnsavedQuestionAnswers) {
    struct Case {
        const char* name;
        UnsavedChoice choice;
        std::optional<QString> save_as; // answer of the Save As dialog, when one is asked
        bool closes;
    };
    // The last two rows both choose to save. They differ in the Save As answer: a file name lets
    // the window close, while an empty string cancels the dialog and with it the closing.
    const Case cases[] = {
        {"cancel", UnsavedChoice::cancel, std::nullopt, false},
        {"discard", UnsavedChoice::discard, std::nullopt, true},
        {"save", UnsavedChoice::save, QStringLiteral("saved.zal"), true},
        {"save, then Save As cancelled", UnsavedChoice::save, QString(), false},
    };
    // A second window keeps the program running through every case.
    const QString keep = file("keep.zal");
    write(keep, EMPTY_BOOK);
    ASSERT_NE(open_window(keep), nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs_.clear();
        WorkbookWindow* w = new_window();
        ASSERT_NE(w, nullptr);
        // Becomes null when the window is deleted, which tells a closed window from an open one
        // without touching a dangling pointer.
        QPointer<WorkbookWindow> alive(w);
        const QString temp = w->db_path();
        dialogs_.queue_unsaved(c.choice);
        QString target;
        // No value means that no Save As is expected and nothing is queued. An empty value is
        // queued all the same, since it is the answer that cancels the dialog.
        if (c.save_as) {
            target = c.save_as->isEmpty() ? QString() : file(c.save_as->toStdString());
            dialogs_.queue_path(target);
        }
        w->_file_exit();
        const auto asked = dialogs_.records_of(QStringLiteral("unsaved"));
        ASSERT_EQ(asked.size(), 1u);
        // Checked before settle(), which is where a closed window is really deleted.
        EXPECT_EQ(asked[0].parent.data(), w);
        settle();
        EXPECT_EQ(alive.isNull(), c.closes);
        // The backing file lives exactly as long as the unsaved window: discarding deletes it,
        // saving moves it to the target, and cancelling keeps it for further work.
        EXPECT_EQ(QFileInfo::exists(temp), !c.closes);
        if (!target.isEmpty()) {
            EXPECT_EQ(text_of(target), EMPTY_BOOK);
        }
        if (!c.closes) {
            ASSERT_FALSE(alive.isNull());
            EXPECT_TRUE(alive->is_unsaved());
            // Leave it for the next case without another question.
            dialogs_.queue_unsaved(UnsavedChoice::discard);
            alive->_file_exit();
            settle();
            EXPECT_TRUE(alive.isNull());
        }
        EXPECT_FALSE(program_ended());
        // Only the window on keep.zal is left, so each case starts from the same state.
        EXPECT_EQ(manager().windows().size(), 1u);
    }
}

TEST_F(ShellTest, ClosingASavedWorkbookAsksNothing) {
    const QString a = file("a.zal");
    write(a, EMPTY_BOOK);
    WorkbookWindow* w = open_window(a);
    ASSERT_NE(w, nullptr);
    // Without unsaved work the question is skipped and "discard" is returned directly, which lets
    // the closing go on.
    EXPECT_EQ(w->_confirm_discard_unsaved_workbook(), UnsavedChoice::discard);
    EXPECT_TRUE(w->_on_close());
    settle();
    // No records at all: neither the unsaved question nor a file dialog was shown.
    EXPECT_TRUE(dialogs_.records().empty());
    EXPECT_TRUE(QFileInfo::exists(a));
}

TEST_F(ShellTest, ShortcutsActInTheWindowThatHasTheFocus) {
    WorkbookWindow* first = new_window();
    WorkbookWindow* second = new_window();
    ASSERT_TRUE(first && second);
    struct Case {
        const char* name;
        Qt::KeyboardModifiers mods;
        QString text;
    };
    // With Caps Lock the text is a capital S but no Shift is reported, so this must still act as
    // Ctrl+S. All three cases end in a save dialog here, because Save on a new workbook asks for a
    // path just as Save As does.
    const Case cases[] = {
        {"Ctrl+S", Qt::ControlModifier, QStringLiteral("s")},
        {"Ctrl+S with Caps Lock", Qt::ControlModifier, QStringLiteral("S")},
        {"Ctrl+Shift+S", Qt::ControlModifier | Qt::ShiftModifier, QStringLiteral("S")},
    };
    // The newer window goes first and then the older one, so a shortcut tied to the last opened
    // window would fail in the second round.
    for (WorkbookWindow* target : {second, first}) {
        target->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(target, zal::test::WAIT_MS));
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            dialogs_.clear();
            // Cancelling keeps the window unsaved, so the next case is asked for a path again.
            dialogs_.queue_path(QString());
            QKeyEvent press(QEvent::KeyPress, Qt::Key_S, c.mods, c.text);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_S, c.mods, c.text);
            // The keys go to the widget that has the focus, as real typing does; the window itself
            // takes them when nothing in it has the focus.
            QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : target;
            QApplication::sendEvent(focus, &press);
            QApplication::sendEvent(focus, &release);
            const auto asked = dialogs_.records_of(QStringLiteral("save_file"));
            // Exactly one dialog: a key press handled by both windows, or by both Save and Save
            // As, would give two.
            ASSERT_EQ(asked.size(), 1u);
            EXPECT_EQ(asked[0].parent.data(), target);
            // The two windows have different suggested names, so the name also shows whose
            // workbook is being saved.
            EXPECT_EQ(QFileInfo(asked[0].text).fileName(), *target->suggested_name());
        }
    }
}

TEST_F(ShellTest, NewAndOpenFromAWindowLeaveItOpen) {
    WorkbookWindow* w = new_window();
    ASSERT_NE(w, nullptr);
    w->_file_new();
    EXPECT_EQ(manager().windows().size(), 2u);
    // Numbers go on counting while the first workbook is open, so the second one is not offered
    // the same name.
    EXPECT_EQ(manager().windows().back()->suggested_name(), QStringLiteral("zal2.zal"));

    const QString path = file("opened.zal");
    write(path, EMPTY_BOOK);
    dialogs_.queue_path(path);
    w->_file_open();
    const auto asked = dialogs_.records_of(QStringLiteral("open_file"));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].title, QStringLiteral("Open database"));
    EXPECT_EQ(asked[0].detail, QStringLiteral("Zalvenn (*.zal);;JSON files (*.json)"));
    // The opened file gets a window of its own, added at the end of the list, and the window the
    // command came from stays.
    ASSERT_EQ(manager().windows().size(), 3u);
    EXPECT_EQ(manager().windows().back()->save_path(), path);
    EXPECT_TRUE(w->isVisible());
}

// Rewrites a workbook file behind the tabs' backs without changing its size or modification
// time, so that only the change notice, never the file polling, can make a tab read it.
void swap_silently(const QString& path, const std::string& text) {
    const std::filesystem::path p = path.toStdString();
    // Taken before the write, which sets a new time, and put back after it.
    const auto stamp = std::filesystem::last_write_time(p);
    // The new text must be as long as the old one. The books used below differ in a single letter,
    // "A" against "X", and both have 21 bytes. A failure ends this helper only, not the calling
    // test.
    ASSERT_EQ(std::filesystem::file_size(p), text.size());
    write(path, text);
    std::filesystem::last_write_time(p, stamp);
}

TEST_F(ShellTest, ChangeNoticeReachesOnlyTheTabsOfItsOwnWindowAfterTheCommand) {
    const QString a = file("a.zal");
    const QString b = file("b.zal");
    write(a, R"({"models": {"A": {}}})");
    write(b, R"({"models": {"A": {}}})");
    WorkbookWindow* w1 = open_window(a);
    WorkbookWindow* w2 = open_window(b);
    ASSERT_TRUE(w1 && w2);
    // Both files are changed in the same way but only the first window raises the notice, so the
    // second shows whether a notice spreads.
    swap_silently(a, R"({"models": {"X": {}}})");
    swap_silently(b, R"({"models": {"X": {}}})");
    w1->raise_models_db_changed();
    // Queued: nothing has reloaded while the raising command runs.
    EXPECT_EQ(names_in(w1->db_app()->store()), std::vector<std::string>{"A"});
    // Waits with a limit for the event loop to deliver the notice, first to one tab and then to
    // the other.
    QTRY_COMPARE(names_in(w1->db_app()->store()), std::vector<std::string>{"X"});
    QTRY_COMPARE(names_in(w1->model_app()->model_data()), std::vector<std::string>{"X"});
    // Gives a notice sent to the wrong window the chance to arrive before the second window is
    // found unchanged.
    QCoreApplication::processEvents();
    EXPECT_EQ(names_in(w2->db_app()->store()), std::vector<std::string>{"A"});
    EXPECT_EQ(names_in(w2->model_app()->model_data()), std::vector<std::string>{"A"});
}

} // namespace

namespace {

TEST_F(ShellTest, AWorkbookReplacedByAnotherProgramShowsTheSameModelInBothTabs) {
    const QString path = file("plant.zal");
    write(path, R"({"models": {"Old": {"operations": [{"op_num": 10, "op_name": "Saw"},
                                                       {"op_num": 20, "op_name": "Drill"}]}}})");
    WorkbookWindow* w = open_window(path);
    ASSERT_NE(w, nullptr);
    zal::DBApp* db = w->db_app();
    db->choose_process(QStringLiteral("Old"));
    // Confirms that the old model is loaded, so the later row count of 3 must come from the
    // replaced file.
    ASSERT_EQ(db->sheet()->row_count(), 2);

    // Another program writes a new workbook in its place.
    const std::string replaced =
        R"({"models": {"Press": {"operations": [{"op_num": 10, "op_name": "Stamp"}]},
                      "Assembly": {"operations": [{"op_num": 10, "op_name": "Fit"},
                                                  {"op_num": 20, "op_name": "Screw"},
                                                  {"op_num": 30, "op_name": "Test"}]}}})";
    const std::string moved = path.toStdString() + ".new";
    zal::test::write_text(moved, replaced);
    // A rename within one folder swaps the finished file in as one step, so a tab that looks at
    // the file meets the old or the new workbook and never half of one.
    std::filesystem::rename(moved, path.toStdString());

    // The selected model "Old" is gone, so each tab has to choose another. Both must settle on
    // Assembly, although the file lists Press first.
    QTRY_COMPARE(w->model_app()->current_model_name(), QStringLiteral("Assembly"));
    QTRY_COMPARE(db->process_var(), QStringLiteral("Assembly"));
    EXPECT_EQ(db->sheet()->row_count(), 3);
    EXPECT_EQ(db->sheet()->cell_text(2, 1), QStringLiteral("Test"));
    EXPECT_EQ(w->model_app()->sheet()->row_count(), 3);
    EXPECT_TRUE(dialogs_.records().empty()) << "nothing was edited: nothing to ask";

    // Ctrl+S on the DATABASE tab saves what it shows.
    db->sheet()->set_cell(2, 1, QStringLiteral("Leak test"));
    // The shortcut must reach this window, so it has to be the active one before the keys are
    // sent.
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w, zal::test::WAIT_MS));
    QKeyEvent press(QEvent::KeyPress, Qt::Key_S, Qt::ControlModifier, QStringLiteral("s"));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_S, Qt::ControlModifier, QStringLiteral("s"));
    QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : w;
    // sendEvent() returns after the event was handled, so the save is done when the file is read
    // below.
    QApplication::sendEvent(focus, &press);
    QApplication::sendEvent(focus, &release);
    const auto saved = boost::json::parse(text_of(path));
    // Only the third operation of the shown model was edited; index 2 is the row that held "Test".
    EXPECT_EQ(saved.at("models").at("Assembly").at("operations").at(2).at("op_name"),
              boost::json::value("Leak test"));
    // Press was not shown while saving and must still be in the file.
    EXPECT_EQ(saved.at("models").as_object().size(), 2u);
    // The other tab learns of the save through the event loop, so its cell is polled instead of
    // read once.
    QTRY_COMPARE(w->model_app()->sheet()->cell_text(2, 1), QStringLiteral("Leak test"));
}

} // namespace
