/*
 * Drives the manager from startup to shutdown: reading the startup argument, suggesting names,
 * creating, opening and closing workbook windows, and deciding when the program ends. The
 * ShellTest cases get their windows mostly through new_window() and open_window(), and steer
 * questions through dialogs_, which replays queued answers and records what was shown. An answer
 * has to be queued before the step that asks for it, and settle() runs between a close and the
 * checks on its effects. A closed window is deleted, so tests take a QPointer or copy its path
 * beforehand.
 */
#include "shell_fixture.h"

#include "model_tab/model_app.h"
#include "model_tab/parts/kpi_strip.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>

namespace {

using zal::AppManager;
using zal::ModelApp;
using zal::parse_startup_argument;
using zal::WorkbookWindow;
using zal::test::EMPTY_BOOK;
using zal::test::read_text;
using zal::test::ShellTest;
using zal::test::text_of;
using zal::test::write;

// Quotes and blanks come off both ends, doubled quotes included, while the blank inside "My Plans"
// stays. A quoted blank must count as no argument too, so emptiness has to be judged on what
// remains once the quotes are gone.
TEST(StartupArgument, TakesTheFirstArgumentWithoutBlanksAndQuotes) {
    struct Case {
        QStringList args;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {{}, std::nullopt},
        {{QStringLiteral("plan.zal")}, QStringLiteral("plan.zal")},
        {{QStringLiteral("  \"/home/u/My Plans/plan.zal\"  ")},
         QStringLiteral("/home/u/My Plans/plan.zal")},
        {{QStringLiteral("\"\"twice.zal\"\"")}, QStringLiteral("twice.zal")},
        {{QStringLiteral("first.zal"), QStringLiteral("second.zal")}, QStringLiteral("first.zal")},
        {{QStringLiteral("")}, std::nullopt},
        {{QStringLiteral("   ")}, std::nullopt},
        {{QStringLiteral(" \"\" ")}, std::nullopt},
        {{QStringLiteral("\" \"")}, std::nullopt},
    };
    for (const auto& c : cases) {
        // The joined arguments name the failing row, as the table has no labels of its own.
        EXPECT_EQ(parse_startup_argument(c.args), c.expected) << c.args.join(u'|').toStdString();
    }
}

TEST_F(ShellTest, ConstructionWritesTheMissingDefaultWorkbookAndShowsTheStartPage) {
    // The first call builds the manager. The file is read right after it, before wait_started(),
    // so construction itself has to write the workbook.
    manager();
    EXPECT_EQ(text_of(res_dir() + QStringLiteral("/models_db.json")), EMPTY_BOOK);
    wait_started();
    EXPECT_TRUE(manager().windows().empty());
    EXPECT_TRUE(dialogs_.records().empty());
}

TEST_F(ShellTest, ExistingDefaultWorkbookIsLeftAlone) {
    const QString book = res_dir() + QStringLiteral("/models_db.json");
    // The content differs from EMPTY_BOOK on purpose; otherwise a rewrite with the default would
    // go unnoticed.
    write(book, "{\"models\": {\"A\": {}}}");
    manager();
    EXPECT_EQ(text_of(book), "{\"models\": {\"A\": {}}}");
}

// The number comes from a running count, not from the windows now open: zal1 is discarded and
// closed, yet the next workbook is zal2.
TEST_F(ShellTest, SuggestedNamesCountUpWhateverHappenedToEarlierWorkbooks) {
    WorkbookWindow* first = new_window();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->suggested_name(), QStringLiteral("zal1.zal"));
    EXPECT_EQ(first->windowTitle(), QStringLiteral("Zalvenn \u2014 zal1.zal"));
    // Leaving a never-saved window asks about its changes, so the answer must be waiting before
    // return_to_start().
    dialogs_.queue_unsaved(zal::UnsavedChoice::discard);
    manager().return_to_start(first);
    settle();

    WorkbookWindow* second = new_window();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->suggested_name(), QStringLiteral("zal2.zal"));
    // The suggestion is a name only; nothing is written under it.
    EXPECT_FALSE(QFileInfo::exists(res_dir() + QStringLiteral("/zal1.zal")));
    EXPECT_FALSE(QFileInfo::exists(res_dir() + QStringLiteral("/zal2.zal")));
}

TEST_F(ShellTest, SuggestedNamesSkipFilesThatExistInTheResourceFolder) {
    write(res_dir() + QStringLiteral("/zal1.zal"), EMPTY_BOOK);
    write(res_dir() + QStringLiteral("/zal3.zal"), EMPTY_BOOK);
    // Each call uses up a number although it writes no file. The count passes the existing zal1
    // and gives 2, passes zal3 and gives 4, then gives 5.
    EXPECT_EQ(manager().next_suggested_name(), QStringLiteral("zal2.zal"));
    EXPECT_EQ(manager().next_suggested_name(), QStringLiteral("zal4.zal"));
    EXPECT_EQ(manager().next_suggested_name(), QStringLiteral("zal5.zal"));
}

// A new workbook is backed by a real file in the temporary folder from the start, but has no save
// path, and that is what makes it count as unsaved.
TEST_F(ShellTest, NewWorkbookWorksOnATemporaryEmptyWorkbook) {
    WorkbookWindow* w = new_window();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->has_temporary_backing());
    EXPECT_TRUE(w->is_unsaved());
    EXPECT_FALSE(w->save_path().has_value());
    const QFileInfo temp(w->db_path());
    // Both sides go through absolutePath(), so a difference in how the folder is spelled does not
    // fail the comparison.
    EXPECT_EQ(temp.absolutePath(), QDir(tmp_dir()).absolutePath());
    EXPECT_TRUE(temp.fileName().startsWith(QLatin1StringView("zal_unsaved_")));
    EXPECT_TRUE(temp.fileName().endsWith(QLatin1StringView(".zal")));
    EXPECT_EQ(text_of(w->db_path()), EMPTY_BOOK);
    EXPECT_EQ(w->window_number(), 1);
    ASSERT_NE(manager().loading_label(), nullptr);
    EXPECT_FALSE(manager().loading_label()->isVisible());
}

TEST_F(ShellTest, NewWorkbookThatCannotBeCreatedIsReported) {
    // A temporary folder that is a plain file, and one that does not exist (the file must not
    // land in the current folder instead).
    write(file("not-a-folder"), "");
    for (const char* bad : {"not-a-folder", "no/such/folder"}) {
        SCOPED_TRACE(bad);
        dialogs_.clear();
        // Qt takes the temporary folder from TMPDIR on Unix, so changing the variable redirects
        // the next new_workbook().
        qputenv("TMPDIR", QByteArray::fromStdString(dir_.file(bad)));
        // Listed before the call and compared after it, so files that already lay in the current
        // folder do not matter.
        const QStringList here_before = QDir().entryList({QStringLiteral("zal_unsaved_*")});
        EXPECT_EQ(manager().new_workbook(), nullptr);
        EXPECT_EQ(QDir().entryList({QStringLiteral("zal_unsaved_*")}), here_before);
        // Put back before the first ASSERT, which would leave the test at once and let the
        // unusable folder reach later tests.
        qputenv("TMPDIR", tmp_dir().toUtf8());
        ASSERT_EQ(dialogs_.messages().size(), 1u);
        // The named copy keeps the message alive for the reference taken from it on the next line.
        const auto messages = dialogs_.messages();
        const auto& m = messages.front();
        EXPECT_EQ(m.kind, QStringLiteral("error"));
        EXPECT_EQ(m.title, QStringLiteral("New"));
        EXPECT_TRUE(
            m.text.startsWith(QStringLiteral("Could not create the new workbook.\n\nDetails: ")))
            << m.text.toStdString();
        EXPECT_TRUE(manager().windows().empty());
        // The wait cursor has to be taken off on the failing path as well, or it would stay over
        // the whole application.
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
}

// The extension is judged first and without regard to case, then the content. An empty file opens
// as a workbook, while a JSON object without "models", or with "models" as an array, is refused.
TEST_F(ShellTest, OpenChecksTheExtensionAndTheContent) {
    struct Case {
        const char* name;
        std::optional<std::string> content; // nullopt: no file
        bool opens;
        QString message; // error text expected when it does not open
    };
    // The %1 is left open here and filled with the absolute path of the case at hand further down.
    const QString not_workbook =
        QStringLiteral("Could not open the model.\n\nDetails: The file '%1' "
                       "is not a Zalvenn workbook");
    const Case cases[] = {
        {"PLAN.ZAL", std::string(EMPTY_BOOK), true, {}},
        {"book.Json",
         std::string("{\"models\": {\"A\": {\"operations\": []}}, \"x\": 1}"),
         true,
         {}},
        {"empty.zal", std::string(""), true, {}},
        {"plan.txt", std::string(EMPTY_BOOK), false,
         QStringLiteral("Please select a .zal or .json file.")},
        {"noext", std::nullopt, false, QStringLiteral("Please select a .zal or .json file.")},
        {"garbage.zal", std::string("this is no JSON"), false, not_workbook},
        {"list.json", std::string("[1, 2]"), false, not_workbook},
        {"other.json", std::string("{\"settings\": {}}"), false, not_workbook},
        {"badmodels.zal", std::string("{\"models\": []}"), false, not_workbook},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs_.clear();
        const QString path = file(std::string("cases/") + c.name);
        if (c.content) {
            write(path, *c.content);
        }
        // Windows of earlier cases stay open, so the count is compared with the one before this
        // case and not with a fixed number.
        const auto before = manager().windows().size();
        WorkbookWindow* w = open_window(path);
        EXPECT_EQ(w != nullptr, c.opens);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        if (c.content) {
            EXPECT_EQ(text_of(path), *c.content) << "opening must not rewrite the file";
        } else {
            // Only "noext" has no file. A refused extension must not create one, although a
            // missing .json or .zal path would be created.
            EXPECT_FALSE(QFileInfo::exists(path));
        }
        if (c.opens) {
            ASSERT_NE(w, nullptr);
            EXPECT_TRUE(dialogs_.records().empty());
            EXPECT_EQ(w->db_path(), QFileInfo(path).absoluteFilePath());
            EXPECT_EQ(w->save_path(), QFileInfo(path).absoluteFilePath());
            EXPECT_FALSE(w->is_unsaved());
            EXPECT_FALSE(w->has_temporary_backing());
            EXPECT_EQ(w->windowTitle(),
                      QStringLiteral("Zalvenn \u2014 ") + QString::fromLatin1(c.name));
            EXPECT_EQ(manager().windows().size(), before + 1);
        } else {
            ASSERT_EQ(dialogs_.messages().size(), 1u);
            EXPECT_EQ(dialogs_.messages()[0].kind, QStringLiteral("error"));
            EXPECT_EQ(dialogs_.messages()[0].title, QStringLiteral("Open"));
            // arg() is called only where a placeholder exists; on a text without one Qt prints a
            // warning.
            const QString expected = c.message.contains(QLatin1StringView("%1"))
                                         ? c.message.arg(QFileInfo(path).absoluteFilePath())
                                         : c.message;
            EXPECT_EQ(dialogs_.messages()[0].text, expected);
            EXPECT_EQ(manager().windows().size(), before);
        }
    }
}

TEST_F(ShellTest, OpeningAMissingFileCreatesAnEmptyWorkbookWithItsFolders) {
    // Neither folder exists yet, so opening has to make the whole path before it writes the file.
    const QString path = file("new/folders/plan.json");
    WorkbookWindow* w = open_window(path);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(text_of(path), EMPTY_BOOK);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Zalvenn \u2014 plan.json"));
}

TEST_F(ShellTest, TheSameFileMayBeOpenTwice) {
    const QString path = file("twice.zal");
    write(path, EMPTY_BOOK);
    WorkbookWindow* a = open_window(path);
    WorkbookWindow* b = open_window(path);
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    // The numbers follow each other directly, so two windows on one file still differ by their
    // number.
    EXPECT_EQ(a->window_number() + 1, b->window_number());
}

// The path arrives with blanks and quotes around it, as in the argument test, and has to reach the
// manager without them.
TEST_F(ShellTest, StartupPathOpensOnceTheStartPageHasAppeared) {
    const QString path = file("startup.zal");
    write(path, EMPTY_BOOK);
    AppManager& m2 =
        manager(parse_startup_argument({QStringLiteral("  \"") + path + QStringLiteral("\"  ")}));
    // Checked before the event loop runs again: the path is only remembered at this point. It is
    // cleared once the window has opened, so it cannot open twice.
    EXPECT_EQ(m2.startup_open_path(), path);
    ASSERT_TRUE(QTest::qWaitFor([&m2] { return m2.windows().size() == 1; }, zal::test::WAIT_MS));
    EXPECT_FALSE(m2.startup_open_path().has_value());
    EXPECT_EQ(m2.windows().front()->save_path(), path);
    EXPECT_TRUE(QTest::qWaitFor([&m2] { return !m2.root()->isVisible(); }, zal::test::WAIT_MS));
    EXPECT_TRUE(dialogs_.records().empty());
}

TEST_F(ShellTest, StartupPathToAMissingFileShowsTheStartPageSilently) {
    const QString path = file("gone.zal");
    AppManager& m = manager(path);
    wait_started();
    // Nothing happening cannot be waited for, so the test lets the startup delay pass with 100 ms
    // to spare and then looks.
    QTest::qWait(zal::STARTUP_OPEN_DELAY_MS + 100);
    EXPECT_TRUE(m.windows().empty());
    EXPECT_TRUE(m.root()->isVisible());
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_TRUE(dialogs_.records().empty());
}

// Unlike a missing file, an existing one with the wrong extension is reported, and the start page
// stays as the way to go on.
TEST_F(ShellTest, StartupPathThatCannotOpenLeavesTheStartPageUp) {
    const QString path = file("startup.txt");
    write(path, EMPTY_BOOK);
    AppManager& m = manager(path);
    ASSERT_TRUE(
        QTest::qWaitFor([this] { return !dialogs_.records().empty(); }, zal::test::WAIT_MS));
    EXPECT_EQ(dialogs_.messages().at(0).text,
              QStringLiteral("Please select a .zal or .json file."));
    EXPECT_TRUE(m.root()->isVisible());
    EXPECT_TRUE(m.windows().empty());
}

TEST_F(ShellTest, ClosingTheLastWindowEndsTheProgram) {
    const QString a = file("a.zal");
    const QString b = file("b.zal");
    write(a, EMPTY_BOOK);
    write(b, EMPTY_BOOK);
    WorkbookWindow* wa = open_window(a);
    WorkbookWindow* wb = open_window(b);
    ASSERT_TRUE(wa && wb);
    // Taken before the exit, since wa may be dangling afterwards; the QPointer turns null when the
    // window is deleted.
    QPointer<WorkbookWindow> pa(wa);
    wa->_file_exit();
    settle();
    EXPECT_TRUE(pa.isNull());
    EXPECT_FALSE(program_ended());
    ASSERT_EQ(manager().windows().size(), 1u);

    // The window's close button takes the same way.
    wb->close();
    settle();
    EXPECT_TRUE(program_ended());
    EXPECT_TRUE(manager().is_shut_down());
    EXPECT_TRUE(manager().windows().empty());
    // Shutdown takes the start page down too, so root() must be null and not a stale pointer.
    EXPECT_EQ(manager().root(), nullptr);
    EXPECT_TRUE(dialogs_.records().empty());
}

TEST_F(ShellTest, StartMenuCancelledKeepsTheWindowAndTheStartPageHidden) {
    WorkbookWindow* w = new_window();
    ASSERT_NE(w, nullptr);
    // Hidden first, so that a cancelled return which still brought up the start page would be
    // caught.
    manager().root()->hide();
    dialogs_.queue_unsaved(zal::UnsavedChoice::cancel);
    w->_file_start_menu();
    settle();
    ASSERT_EQ(manager().windows().size(), 1u);
    EXPECT_TRUE(w->isVisible());
    // The mark must not outlive the cancelled close: the window remains in use, and a later exit
    // from it should not lead to the start page.
    EXPECT_FALSE(w->return_to_start_mark());
    EXPECT_FALSE(manager().root()->isVisible());
    EXPECT_TRUE(w->has_temporary_backing());
    EXPECT_TRUE(QFileInfo::exists(w->db_path()));

    dialogs_.queue_unsaved(zal::UnsavedChoice::discard);
    // Copied now, because the window is gone when the file's absence is checked.
    const QString temp = w->db_path();
    w->_file_start_menu();
    settle();
    EXPECT_TRUE(manager().windows().empty());
    EXPECT_FALSE(QFileInfo::exists(temp));
    EXPECT_TRUE(manager().root()->isVisible());
    EXPECT_FALSE(program_ended());
}

TEST_F(ShellTest, StartMenuInOneOfTwoWindowsThenClosingTheOtherEndsTheProgram) {
    const QString a = file("a.zal");
    write(a, EMPTY_BOOK);
    // Both windows show the same saved file without changes, so neither close asks a question and
    // no answer is queued.
    WorkbookWindow* wa = open_window(a);
    WorkbookWindow* wb = open_window(a);
    ASSERT_TRUE(wa && wb);
    manager().root()->hide();
    wa->_file_start_menu();
    settle();
    EXPECT_TRUE(manager().root()->isVisible());
    ASSERT_EQ(manager().windows().size(), 1u);
    EXPECT_TRUE(wb->isVisible());
    EXPECT_FALSE(program_ended());
    // The start page is visible by now, yet an exit from the last window still ends the program.
    // Only leaving through the start menu keeps it running.
    wb->_file_exit();
    settle();
    EXPECT_TRUE(program_ended());
    EXPECT_EQ(manager().root(), nullptr);
}

TEST_F(ShellTest, StartMenuOfTheOnlyWindowKeepsTheProgramRunning) {
    const QString a = file("a.zal");
    write(a, EMPTY_BOOK);
    WorkbookWindow* wa = open_window(a);
    ASSERT_NE(wa, nullptr);
    // Leaves the last window by the start menu and not by exit, the one difference from the test
    // that closes the last window and ends the program.
    wa->_file_start_menu();
    settle();
    EXPECT_TRUE(manager().windows().empty());
    EXPECT_FALSE(program_ended());
    EXPECT_TRUE(manager().root()->isVisible());
}

TEST_F(ShellTest, ExitAsksEachWindowInTurnAndStopsAtTheFirstCancel) {
    // Two never-saved workbooks around a saved one, which has nothing to ask.
    const QString saved = file("saved.zal");
    write(saved, EMPTY_BOOK);
    WorkbookWindow* a = new_window();
    WorkbookWindow* b = open_window(saved);
    WorkbookWindow* c = new_window();
    ASSERT_TRUE(a && b && c);
    QPointer<WorkbookWindow> pa(a), pb(b), pc(c);
    const QString ta = a->db_path();
    const QString tc = c->db_path();

    // The two answers go to a and c in that order; b is saved and closes without using one up. Had
    // b asked, the cancel would have gone to it and c would not have been reached.
    dialogs_.queue_unsaved(zal::UnsavedChoice::discard);
    dialogs_.queue_unsaved(zal::UnsavedChoice::cancel);
    manager().shutdown();
    settle();
    const auto asked = dialogs_.records_of(QStringLiteral("unsaved"));
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1].parent.data(), c);
    // The windows closed before the cancel stay closed: a has already lost its temporary file and
    // is not brought back.
    EXPECT_TRUE(pa.isNull());
    EXPECT_FALSE(QFileInfo::exists(ta));
    EXPECT_TRUE(pb.isNull());
    ASSERT_FALSE(pc.isNull());
    EXPECT_TRUE(QFileInfo::exists(tc));
    EXPECT_FALSE(program_ended());
    EXPECT_FALSE(manager().is_shut_down());
    ASSERT_NE(manager().root(), nullptr);

    // Asked again, the last window lets go and the program ends.
    dialogs_.queue_unsaved(zal::UnsavedChoice::discard);
    // Shutdown can be called again after a cancel; it starts over with the windows that are left,
    // here only c.
    manager().shutdown();
    settle();
    EXPECT_TRUE(program_ended());
    EXPECT_FALSE(QFileInfo::exists(tc));
    EXPECT_EQ(manager().root(), nullptr);
}

TEST_F(ShellTest, TheStartPagesButtonsReachTheManager) {
    wait_started();
    zal::StartPage* root = manager().root();
    // Calls the handlers behind the buttons directly, which covers the way from the page to the
    // manager but not the mouse click itself.
    root->_start_modeling();
    ASSERT_EQ(manager().windows().size(), 1u);
    EXPECT_FALSE(root->isVisible());

    root->show_page();
    dialogs_.queue_path(QString()); // cancelled
    root->_open_file();
    EXPECT_EQ(manager().windows().size(), 1u);
    ASSERT_EQ(dialogs_.records_of(QStringLiteral("open_file")).size(), 1u);
    const auto rec = dialogs_.records_of(QStringLiteral("open_file")).front();
    EXPECT_EQ(rec.title, QStringLiteral("Open Zalvenn file"));
    EXPECT_EQ(rec.detail, QStringLiteral("Zalvenn files (*.json *.zal);;All files (*)"));
    EXPECT_TRUE(root->isVisible());

    const QString path = file("picked.zal");
    dialogs_.queue_path(path);
    root->_open_file();
    EXPECT_EQ(manager().windows().size(), 2u);
    EXPECT_FALSE(root->isVisible());

    root->show_page();
    root->_on_close(); // the Exit view first
    settle();
    EXPECT_FALSE(program_ended());
    // One answer is enough for two windows, since picked.zal has a save path and no changes.
    dialogs_.queue_unsaved(zal::UnsavedChoice::discard); // the new workbook is never saved
    root->_on_close();
    settle();
    EXPECT_TRUE(program_ended());
}

// The example opens as a copy in a never-saved window: what the window writes goes to its
// temporary file, never to the shipped workbook.
TEST_F(ShellTest, TheExampleWorkbookOpensAsANeverSavedCopy) {
    // Reads the workbook that ships with the program, so the test also notices when its first
    // model or number of processes changes.
    const std::string shipped = read_text(ZAL_EXAMPLE_WORKBOOK);
    const QString example = res_dir() + QStringLiteral("/examples/example_workbook.zal");
    QDir(res_dir()).mkpath(QStringLiteral("examples"));
    write(example, shipped);
    wait_started();
    zal::StartPage* root = manager().root();
    root->open_example();
    ASSERT_EQ(manager().windows().size(), 1u);
    WorkbookWindow* w = manager().windows().front();
    EXPECT_FALSE(root->isVisible());
    EXPECT_TRUE(w->is_unsaved());
    EXPECT_TRUE(w->has_temporary_backing());
    EXPECT_FALSE(w->save_path().has_value());
    EXPECT_EQ(QFileInfo(w->db_path()).absolutePath(), QDir(tmp_dir()).absolutePath());
    // Compared byte for byte: the copy is the shipped text itself, not the same data written out
    // anew.
    EXPECT_EQ(text_of(w->db_path()), shipped);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Zalvenn \u2014 example_workbook.zal"));
    ModelApp* model = w->model_app();
    EXPECT_EQ(model->current_model_name(), QStringLiteral("Pump housing - baseline"));
    EXPECT_EQ(model->process_selector()->count(), 2);

    // A saved edit lands in the copy; the shipped file stays as it was.
    model->kpi_strip()->days_field()->setText(QStringLiteral("5"));
    // Saving the model writes to the backing file of the window, so the copy changes while the
    // workbook as a whole still counts as never saved.
    model->save_update_model();
    EXPECT_NE(text_of(w->db_path()), shipped);
    EXPECT_EQ(text_of(example), shipped);

    // Closing asks, as for any never-saved workbook, and takes the copy with it.
    dialogs_.queue_unsaved(zal::UnsavedChoice::discard);
    w->_file_exit();
    settle();
    EXPECT_EQ(text_of(example), shipped);
}

TEST_F(ShellTest, AMissingExampleWorkbookIsReported) {
    wait_started();
    // This test puts no example into the resource folder. The call must return null and report the
    // full path it looked for, with the start page left visible.
    EXPECT_EQ(manager().open_example_workbook(), nullptr);
    ASSERT_EQ(dialogs_.messages().size(), 1u);
    const auto m = dialogs_.messages().front();
    EXPECT_EQ(m.kind, QStringLiteral("error"));
    EXPECT_EQ(m.title, QStringLiteral("Open"));
    EXPECT_EQ(m.text,
              QStringLiteral("Could not open the example workbook.\n\nDetails: The file '") +
                  res_dir() + QStringLiteral("/examples/example_workbook.zal' does not exist"));
    EXPECT_TRUE(manager().windows().empty());
    EXPECT_TRUE(manager().root()->isVisible());
}

} // namespace
