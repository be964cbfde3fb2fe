/*
 * Exercises the report window through its widgets, list model and session: the models a file
 * offers, the changes that generating or reloading produces, and how editing, selection,
 * accessibility and wheel input behave. Window tests open a book, queue dialog answers before the
 * call that needs them, and compare the list or the session with the expected state. Answers are
 * used in the order they were queued, so that order is part of what a test checks. Text clipping,
 * the message dialog and window centring are tested without a report window.
 */
#include "phase_window_fixture.h"
#include "widgets/modal_window.h"

#include <QAccessible>
#include <QComboBox>
#include <QDir>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

namespace zal::test {
namespace {

using phase_window::AppMessageDialog;
using phase_window::ChangeRow;
namespace pw = phase_window;

// Keeps the order of the entries and any blank ones, so a box with one blank entry differs from a
// box with none. A window without models is expected to have the former.
QStringList items(const QComboBox* box) {
    QStringList out;
    for (int i = 0; i < box->count(); ++i) {
        out << box->itemText(i);
    }
    return out;
}

TEST_F(PhaseWindowTest, WindowOpensWithItsTitleSizesAndEmptyList) {
    auto& w = open(book(two_model_book()));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Generate Phase Report"));
    EXPECT_EQ(w.size(), QSize(1400, 760));
    EXPECT_EQ(w.minimumSize(), QSize(1200, 660));
    EXPECT_EQ(w.change_model().rowCount(), 0);
    // The ASSERT stops the test at a missing button, because the next line dereferences the
    // pointer.
    for (const char* b : {"Open CSV", "Export CSV", "Reload", "Generate Rebalance Actions",
                          "Generate Phase Plan"}) {
        ASSERT_NE(w.button(QString::fromLatin1(b)), nullptr) << b;
        EXPECT_TRUE(w.button(QString::fromLatin1(b))->isEnabled()) << b;
    }
    EXPECT_EQ(w.baseline_box()->width(), 280);
    EXPECT_EQ(w.improved_box()->width(), 280);
    EXPECT_EQ(w.description_label()->text(),
              QStringLiteral("Generate changes between two databases, arrange them in the "
                             "desired sequence, and sort them by phase to generate the phase "
                             "report."));
}

// Covers the file shapes the window accepts and what it preselects: the first model as baseline
// and the second as improved, or the first for both when there is just one. With A, B and C the
// boxes show A and B. A nameless model inside a workbook is named by its position counted from 1,
// so the second one in W reads "W - Model 2".
TEST_F(PhaseWindowTest, ModelChoicesFollowTheFile) {
    struct Case {
        const char* name;
        std::string json;
        QStringList choices;
        const char* baseline;
        const char* improved;
    };
    const std::string ops = model({op(10, "Cut", 45)});
    const std::vector<Case> cases = {
        {"three models",
         "{\"models\": {\"A\": " + ops + ", \"B\": " + ops + ", \"C\": " + ops + "}}",
         texts({"A", "B", "C"}), "A", "B"},
        {"one model", "{\"models\": {\"A\": " + ops + "}}", texts({"A"}), "A", "A"},
        // An empty list ends the search: the workbooks and operations are not looked at.
        {"empty models list",
         "{\"models\": [], \"workbooks\": [{\"name\": \"W\", \"models\": {\"X\": " + ops +
             "}}], \"operations\": []}",
         texts({""}), "", ""},
        {"workbooks", "{\"workbooks\": [{\"name\": \"W\", \"models\": [{\"name\": \"X\"}, {}]}]}",
         texts({"W - X", "W - Model 2"}), "W - X", "W - Model 2"},
        {"bare operations", "{\"title\": \"Line\", \"operations\": [" + op(10, "Cut", 45) + "]}",
         texts({"Line"}), "Line", "Line"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto& w = open(book(c.json));
        EXPECT_EQ(items(w.baseline_box()), c.choices);
        EXPECT_EQ(items(w.improved_box()), c.choices);
        EXPECT_EQ(w.baseline_box()->currentText(), QString::fromUtf8(c.baseline));
        EXPECT_EQ(w.improved_box()->currentText(), QString::fromUtf8(c.improved));
        // open() would otherwise drop the pointer to this window and TearDown could not delete it.
        // The reference w is dead from here on.
        delete window_.data();
    }
}

TEST_F(PhaseWindowTest, UnreadableFileIsReportedAndTheWindowOpensWithoutModels) {
    // The message is raised while open() runs, so its answer has to be queued first.
    answer_messages(1);
    auto& w = open(book("{ not json"));
    ASSERT_EQ(shown_.size(), 1U);
    EXPECT_EQ(shown_[0].kind, "error");
    EXPECT_EQ(shown_[0].title, "Report Error");
    // The details after this prefix come from the parser, so just the fixed part is compared.
    EXPECT_TRUE(shown_[0].text.starts_with("Could not open the JSON.\n\nDetails: "))
        << shown_[0].text;
    EXPECT_EQ(items(w.baseline_box()), QStringList{QString()});
}

// The path given to open() does not exist, so the window has to find models_db.json in the current
// folder, which is why book() is called with that name.
TEST_F(PhaseWindowTest, MissingPathFallsBackToTheWorkingFoldersDefaultWorkbook) {
    book("{\"models\": {\"Default\": " + model({op(10, "Cut", 45)}) + "}}", "models_db.json");
    const QString old = QDir::currentPath();
    QDir::setCurrent(QString::fromStdString(dir_.path().string()));
    auto& w = open(file("missing.zal"));
    // The current folder belongs to the whole process, so it is put back before the check and
    // before the temporary folder goes away.
    QDir::setCurrent(old);
    EXPECT_EQ(items(w.baseline_box()), QStringList{QStringLiteral("Default")});
}

TEST_F(PhaseWindowTest, GenerationShowsTheChangesWithTheirCells) {
    auto& w = open(book(two_model_book()));
    w._generate_changes();
    ASSERT_EQ(w.change_model().rowCount(), 3);
    EXPECT_EQ(column(pw::COL_SEQ), texts({"1", "2", "3"}));
    EXPECT_EQ(column(pw::COL_OP), texts({"Op 10 - Cut", "Op 20 - Weld", "Op 30 - Pack"}));
    // The cell shows the value that changed: seconds for Cut and Weld, whose cycle times differ,
    // and a percentage for Pack, where uptime goes from 0.85 to 0.90.
    EXPECT_EQ(column(pw::COL_ORIG), texts({"45.00 s", "50.00 s", "85.00%"}));
    EXPECT_EQ(column(pw::COL_IMPR), texts({"40.00 s", "42.00 s", "90.00%"}));
    EXPECT_EQ(column(pw::COL_HANDLE), texts({"\u2261", "\u2261", "\u2261"}));
    // The computed columns are checked by form here: whole pieces without a decimal point, whole
    // operators with two decimals, and the unit after each number.
    // AddedOperationShowsTheLineWithIt checks exact values.
    for (const QString& t : column(pw::COL_TPH)) {
        EXPECT_TRUE(t.endsWith(QStringLiteral(" pcs")) && !t.contains(QLatin1Char('.')))
            << t.toStdString();
    }
    for (const QString& t : column(pw::COL_OPS)) {
        EXPECT_TRUE(t.endsWith(QStringLiteral(".00 ops"))) << t.toStdString();
    }
    for (const QString& t : column(pw::COL_PROD)) {
        EXPECT_TRUE(t.endsWith(QStringLiteral(" pcs/op"))) << t.toStdString();
    }
    EXPECT_EQ(column(pw::COL_PHASE), texts({"", "", ""}));
}

// Traces the line figures with real numbers. Eight hours are 28800 s, and 85 % of that is 24480 s;
// Cut at 45 s makes 544 pieces while New at 30 s could make 816, so Cut limits the line. With one
// operator at each operation, 544 / 2 operators / 8 hours gives 34.00.
TEST_F(PhaseWindowTest, AddedOperationShowsTheLineWithIt) {
    const std::string json = "{\"models\": {\"A\": " + model({op(10, "Cut", 45)}) +
                             ", \"B\": " + model({op(10, "Cut", 45), op(20, "New", 30)}) + "}}";
    auto& w = open(book(json));
    w._generate_changes();
    ASSERT_EQ(w.change_model().rowCount(), 1);
    // Cut makes 544 pcs at 85 %; New takes them all, and its operator counts.
    EXPECT_EQ(column(pw::COL_TPH), texts({"544 pcs"}));
    EXPECT_EQ(column(pw::COL_OPS), texts({"2.00 ops"}));
    EXPECT_EQ(column(pw::COL_PROD), texts({"34.00 pcs/op"}));
}

TEST_F(PhaseWindowTest, GenerationMessages) {
    struct Case {
        const char* name;
        const char* baseline;
        const char* improved;
        ShownMessage expected;
    };
    const std::vector<Case> cases = {
        {"same model twice",
         "A",
         "A",
         {"info", "Compare Models", "No changes were detected between the models."}},
        {"no improved model",
         "A",
         "",
         {"warning", "Compare Models", "Select Baseline and Improved models."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture collects messages for the whole test, so the previous case's message has to
        // go before the vectors are compared.
        shown_.clear();
        auto& w = open(book(two_model_book()));
        w.baseline_box()->setCurrentText(QString::fromUtf8(c.baseline));
        // findText() gives -1 for a name that is not listed, and setCurrentIndex(-1) leaves the
        // box without a selection. That is how the second case reaches the warning about selecting
        // models.
        w.improved_box()->setCurrentIndex(
            w.improved_box()->findText(QString::fromUtf8(c.improved)));
        answer_messages(1);
        w._generate_changes();
        EXPECT_EQ(shown_, std::vector<ShownMessage>{c.expected});
        EXPECT_EQ(w.change_model().rowCount(), 0);
        delete window_.data();
    }
}

// A reload that cannot find a selected model must not compare something else in its place. The
// file loses B, so the window warns once and the three rows from the earlier comparison stay.
TEST_F(PhaseWindowTest, ReloadWithTheImprovedModelGoneWarnsAndKeepsTheList) {
    const QString path = book(two_model_book());
    auto& w = open(path);
    w._generate_changes();
    ASSERT_EQ(w.change_model().rowCount(), 3);
    write_text(path.toStdString(), "{\"models\": {\"A\": " + model({op(10, "Cut", 45)}) + "}}");
    answer_messages(1);
    w._reload_changes();
    EXPECT_EQ(shown_, (std::vector<ShownMessage>{
                          {"warning", "Compare Models", "The selected models were not found."}}));
    EXPECT_EQ(w.change_model().rowCount(), 3);
    // B is no longer among the entries, yet its name remains as the placeholder, and A is not
    // taken as the improved model instead.
    EXPECT_EQ(w.improved_box()->placeholderText(), QStringLiteral("B"));
    EXPECT_EQ(items(w.improved_box()), QStringList{QStringLiteral("A")});
}

TEST_F(PhaseWindowTest, ReloadReadsTheFileAgainAndRegenerates) {
    const QString path = book(two_model_book());
    auto& w = open(path);
    w._generate_changes();
    // A note makes this an edited list, which is why the reload asks before replacing it and an
    // answer is queued below.
    w.change_model().setData(w.change_model().index(0, pw::COL_NOTES), QStringLiteral("old"),
                             Qt::EditRole);
    // The new file has just Cut, now going from 45 s to 30 s. One row therefore proves that the
    // file was read again, as the models read earlier would give three.
    write_text(path.toStdString(), "{\"models\": {\"A\": " + model({op(10, "Cut", 45)}) +
                                       ", \"B\": " + model({op(10, "Cut", 30)}) + "}}");
    answer_question("Discard");
    w._reload_changes();
    ASSERT_EQ(w.change_model().rowCount(), 1);
    EXPECT_EQ(column(pw::COL_IMPR), QStringList{QStringLiteral("30.00 s")});
    EXPECT_EQ(column(pw::COL_NOTES), QStringList{QString()});
}

// When the file cannot be parsed, the models in memory stay in use and are compared again. The
// user has already agreed to discard the edits, so the notes must be gone from both the session
// and the list, even though the read failed.
TEST_F(PhaseWindowTest, ReloadOfAnUnreadableFileComparesTheModelsReadBefore) {
    const QString path = book(two_model_book());
    auto& w = open(path);
    w._generate_changes();
    w.change_model().setData(w.change_model().index(0, pw::COL_NOTES), QStringLiteral("old"),
                             Qt::EditRole);
    write_text(path.toStdString(), "{ broken");
    // The question comes before the file is read, so its answer is queued first. It lands in
    // shown_[0] and the read error in shown_[1].
    answer_question("Discard");
    answer_messages(1);
    w._reload_changes();
    ASSERT_EQ(shown_.size(), 2U);
    EXPECT_EQ(shown_[1].title, "Report Error");
    // The list on show is the one the session holds: compared again, notes gone.
    ASSERT_EQ(w.change_model().rowCount(), 3);
    EXPECT_EQ(w.session().changes[0].notes, "");
    EXPECT_EQ(column(pw::COL_NOTES), texts({"", "", ""}));
    EXPECT_EQ(items(w.baseline_box()), texts({"A", "B"}));
}

TEST_F(PhaseWindowTest, PhaseDropDownAndNotesEntryWriteIntoTheChange) {
    auto& w = open(book(two_model_book()));
    w._generate_changes();
    auto* view = w.list_view();
    const QModelIndex phase = w.change_model().index(1, pw::COL_PHASE);
    // A cell outside the visible area has a visualRect outside the viewport, and a click at its
    // centre would miss, so the cell is scrolled into view first.
    view->scrollTo(phase);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(phase).center());
    auto* box = qobject_cast<QComboBox*>(view->indexWidget(phase));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->accessibleName(), QStringLiteral("Phase of change 2"));
    EXPECT_EQ(items(box), texts({"", "1", "2", "3", "4", "5"}));
    box->setCurrentIndex(2);
    // Changing the index in code does not emit activated(), which Qt reserves for a choice made by
    // the user, so the test emits it. Index 2 is the phase "2", because the blank entry has index
    // 0.
    Q_EMIT box->activated(2);
    EXPECT_EQ(w.session().changes[1].phase, "2");
    EXPECT_EQ(w.selected_row(), -1) << "the drop-down does not select its row";

    const QModelIndex notes = w.change_model().index(0, pw::COL_NOTES);
    view->scrollTo(notes);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(notes).center());
    auto* entry = qobject_cast<QLineEdit*>(view->indexWidget(notes));
    ASSERT_NE(entry, nullptr);
    // One key is typed and checked with the entry still open, which shows that the session is
    // updated without Enter or a change of focus.
    QTest::keyClick(entry, Qt::Key_O);
    EXPECT_EQ(w.session().changes[0].notes, "o") << "written on every key";
    QTest::keyClicks(entry, QStringLiteral("k, 2 people"));
    EXPECT_EQ(w.session().changes[0].notes, "ok, 2 people");
    EXPECT_EQ(column(pw::COL_NOTES)[0], QStringLiteral("ok, 2 people"));

    // Clicking into notes again and typing adds to them; nothing is replaced.
    view->setFocus();
    QCoreApplication::processEvents();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      view->visualRect(notes).center() + QPoint(80, 0));
    // The editor is looked up again because the earlier pointer may belong to an entry that closed
    // when the view took the focus.
    entry = qobject_cast<QLineEdit*>(view->indexWidget(notes));
    ASSERT_NE(entry, nullptr);
    QTest::keyClicks(entry, QStringLiteral("!"));
    EXPECT_EQ(w.session().changes[0].notes, "ok, 2 people!");
}

// The current cell already holds a note. An ordinary key must not open the editor, since that
// could overwrite the note; F2 opens it with the cursor after the old text, so typing " it" turns
// "keep" into "keep it".
TEST_F(PhaseWindowTest, KeyboardOpensTheEditorsWithoutReplacingNotes) {
    auto& w = open(book(two_model_book()));
    w._generate_changes();
    auto& m = w.change_model();
    m.setData(m.index(0, pw::COL_NOTES), QStringLiteral("keep"), Qt::EditRole);
    auto* view = w.list_view();
    view->setCurrentIndex(m.index(0, pw::COL_NOTES));
    view->setFocus();
    QTest::keyClick(view, Qt::Key_X);
    EXPECT_EQ(view->indexWidget(m.index(0, pw::COL_NOTES)), nullptr) << "a stray key edits nothing";
    QTest::keyClick(view, Qt::Key_F2);
    auto* entry = qobject_cast<QLineEdit*>(view->indexWidget(m.index(0, pw::COL_NOTES)));
    ASSERT_NE(entry, nullptr);
    QTest::keyClicks(entry, QStringLiteral(" it"));
    EXPECT_EQ(w.session().changes[0].notes, "keep it");
}

TEST_F(PhaseWindowTest, ClickingARowSelectsOnlyThatRow) {
    auto& w = open(book(two_model_book()));
    w._generate_changes();
    auto* view = w.list_view();
    for (const int r : {0, 2}) {
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          view->visualRect(w.change_model().index(r, pw::COL_SEQ)).center());
        EXPECT_EQ(w.selected_row(), r);
    }
    EXPECT_FALSE(w.change_model().row(0).selected());
    // No dialog answer is queued, so a question here would fail the test in TearDown: selecting
    // rows does not count as editing the list.
    w._generate_changes();
    EXPECT_EQ(w.selected_row(), -1) << "showing the list again clears the selection";
}

TEST_F(PhaseWindowTest, ScreenReaderReadsWhatEachCellIsAndShows) {
    auto& w = open(book(two_model_book()));
    w._generate_changes();
    // Qt owns the interfaces returned here and by cellAt(), so the test must not delete them.
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(w.list_view());
    ASSERT_NE(table, nullptr);
    ASSERT_NE(table->tableInterface(), nullptr);
    // A missing cell yields a marker text, so the comparison fails with a readable message instead
    // of a null dereference.
    const auto name = [&](int r, int c) {
        QAccessibleInterface* cell = table->tableInterface()->cellAt(r, c);
        return cell ? cell->text(QAccessible::Name) : QStringLiteral("<no cell>");
    };
    // A name is the column title, a comma and the shown value. The drag handle gives its change
    // number instead, counted from 1, and a blank cell says "empty".
    EXPECT_EQ(name(2, pw::COL_ORIG), QStringLiteral("Original, 85.00%"));
    EXPECT_EQ(name(0, pw::COL_HANDLE), QStringLiteral("Drag handle, change 1"));
    EXPECT_EQ(name(0, pw::COL_PHASE), QStringLiteral("Phase, empty"));
    // The column holds pieces per day and says so; the CSV keeps its old column title.
    EXPECT_EQ(name(0, pw::COL_TPH), QStringLiteral("Throughput/Day, ") + column(pw::COL_TPH)[0]);
    EXPECT_EQ(w.change_model().headerData(pw::COL_TPH, Qt::Horizontal, Qt::DisplayRole),
              QStringLiteral("Throughput/Day"));
    w.change_model().setData(w.change_model().index(0, pw::COL_NOTES), QStringLiteral("check"),
                             Qt::EditRole);
    EXPECT_EQ(name(0, pw::COL_NOTES), QStringLiteral("Notes, check"));
}

TEST(ClipText, BinarySearchKeepsTheLongestFittingPrefix) {
    const QFont font = pw::cell_font();
    const QFontMetrics fm(font);
    const QString text = QStringLiteral("Reduce cycle time from 45.00 to 40.00 seconds on the "
                                        "second welding cell after the fixture change.");
    EXPECT_EQ(ChangeRow::clip_width(pw::COL_SUMMARY), 388) << "400 minus both margins";
    // A text exactly as wide as the cell shows whole.
    const int exact = fm.horizontalAdvance(text);
    EXPECT_EQ(pw::_clip_text(text, font, exact), text);
    // A narrower cell keeps the longest prefix that fits with the dots.
    for (const int max_px : {388, 200, 60}) {
        SCOPED_TRACE(max_px);
        const QString shown = pw::_clip_text(text, font, max_px);
        ASSERT_TRUE(shown.endsWith(QStringLiteral("...")));
        const QString prefix = shown.chopped(3);
        EXPECT_TRUE(text.startsWith(prefix));
        // Together the two checks pin down the longest prefix: the clipped text with its dots
        // fits, and one more character before the dots would not.
        EXPECT_LE(fm.horizontalAdvance(shown), max_px);
        EXPECT_GT(fm.horizontalAdvance(text.left(prefix.size() + 1) + QStringLiteral("...")),
                  max_px);
    }
    // When even the dots do not fit, the result is an empty text, not a partial row of dots. The
    // next check sits on that limit, one pixel short of their width.
    EXPECT_EQ(pw::_clip_text(text, font, 4), QString());
    EXPECT_EQ(pw::_clip_text(text, font, fm.horizontalAdvance(QStringLiteral("...")) - 1),
              QString());
    EXPECT_EQ(pw::_clip_text(QString(), font, 100), QString());
}

TEST_F(PhaseWindowTest, LongSummaryIsClippedInItsRow) {
    // The cycle time stays at 45 s, so the single change is the new name, and 200 wide letters
    // make its summary far longer than the cell.
    const std::string long_name(200, 'W');
    const std::string json = "{\"models\": {\"A\": " + model({op(10, "Cut", 45)}) +
                             ", \"B\": " + model({op(10, long_name, 45)}) + "}}";
    auto& w = open(book(json));
    w._generate_changes();
    const ChangeRow& row = w.change_model().row(0);
    const QString shown = row.shown_text(pw::COL_SUMMARY, 388, pw::cell_font());
    EXPECT_TRUE(shown.endsWith(QStringLiteral("..."))) << shown.toStdString();
    EXPECT_TRUE(row.text(pw::COL_SUMMARY).startsWith(shown.chopped(3)));
    // The tooltip carries the whole summary, so what the cell cuts off can still be read.
    EXPECT_EQ(w.change_model().data(w.change_model().index(0, pw::COL_SUMMARY), Qt::ToolTipRole),
              row.text(pw::COL_SUMMARY));
}

// A notch is 120 units of wheel delta and moves the list by 50: from 500, one notch away gives
// 450, and two notches back give 550. Forty changed operations make the list long enough for these
// positions.
TEST_F(PhaseWindowTest, WheelScrollsOneUnitPerNotchTowardTheTopWhenTurnedAway) {
    std::vector<std::string> a, b;
    for (int i = 1; i <= 40; ++i) {
        a.push_back(op(i * 10, "Op", 45));
        b.push_back(op(i * 10, "Op", 40));
    }
    auto& w = open(book("{\"models\": {\"A\": " + model(a) + ", \"B\": " + model(b) + "}}"));
    w._generate_changes();
    // Lets the pending layout set the scroll bar ranges; without a range, the setValue() calls
    // below would be clamped.
    QCoreApplication::processEvents();
    QScrollBar* v = w.list_view()->verticalScrollBar();
    QScrollBar* h = w.list_view()->horizontalScrollBar();
    v->setValue(500);
    h->setValue(200);
    const auto wheel = [&](int delta, Qt::KeyboardModifiers mods) {
        const QPointF pos = w.list_view()->viewport()->rect().center();
        // The delta is vertical even for the Shift steps, so turning it into sideways scrolling is
        // left to the code under test.
        QWheelEvent e(pos, w.list_view()->viewport()->mapToGlobal(pos), QPoint(), QPoint(0, delta),
                      Qt::NoButton, mods, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(w.list_view()->viewport(), &e);
    };
    struct Step {
        int delta;
        Qt::KeyboardModifiers mods;
        int v;
        int h;
    };
    // The steps share one window and each starts where the last one ended, so their order matters.
    // The two half notches are a pair: 60 leaves the list at 550, and the next 60 completes the
    // notch and moves it to 500.
    const std::vector<Step> steps = {
        {120, Qt::NoModifier, 450, 200},    // away from the user: toward the top
        {-240, Qt::NoModifier, 550, 200},   // toward the user: toward the end
        {60, Qt::NoModifier, 550, 200},     // half a notch scrolls nothing ...
        {60, Qt::NoModifier, 500, 200},     // ... until the notch is whole
        {120, Qt::ShiftModifier, 500, 150}, // Shift: away from the user scrolls left
        {-120, Qt::ShiftModifier, 500, 200},
    };
    for (const auto& s : steps) {
        wheel(s.delta, s.mods);
        EXPECT_EQ(v->value(), s.v) << s.delta;
        EXPECT_EQ(h->value(), s.h) << s.delta;
    }
    // Over the window's panels the wheel scrolls the list too, and never switches a model.
    const QString before = w.baseline_box()->currentText();
    // A plain QComboBox changes its current item on a wheel event. Here the event has to reach the
    // list, which moves from 500 to 450, and the chosen model must stay.
    QWheelEvent e(QPointF(5, 5), w.baseline_box()->mapToGlobal(QPointF(5, 5)), QPoint(),
                  QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(w.baseline_box(), &e);
    EXPECT_EQ(v->value(), 450);
    EXPECT_EQ(w.baseline_box()->currentText(), before);
}

TEST(AppMessageDialog, SymbolLookAndSizeFollowTheMessage) {
    struct Case {
        const char* kind;
        const char* symbol;
    };
    // The last case is an unknown kind, which falls back to the symbol for "info".
    for (const Case& c : {Case{"info", "i"}, Case{"warning", "!"}, Case{"error", "\u2715"},
                          Case{"confirm", "?"}, Case{"other", "i"}}) {
        EXPECT_EQ(AppMessageDialog::symbol_for(QString::fromUtf8(c.kind)),
                  QString::fromUtf8(c.symbol))
            << c.kind;
    }
    // The match ignores case but needs the whole text: "save" counts as primary, while "OKAY" does
    // not, although it begins with "OK".
    for (const char* t : {"Yes", "OK", "save", "CONTINUE"}) {
        EXPECT_TRUE(AppMessageDialog::is_primary(QString::fromLatin1(t))) << t;
    }
    for (const char* t : {"No", "Cancel", "OKAY"}) {
        EXPECT_FALSE(AppMessageDialog::is_primary(QString::fromLatin1(t))) << t;
    }
    // 21 characters repeated 200 times make 4200, far more than the largest dialog can show, so
    // this text tests the upper limits and "Done." the lower ones.
    const QString huge = QString(QStringLiteral("A long failure text. ")).repeated(200);
    for (const QString& text : {QStringLiteral("Done."), huge}) {
        AppMessageDialog d(nullptr, QStringLiteral("Phase Report"), text, QStringLiteral("info"),
                           {QStringLiteral("No"), QStringLiteral("Yes")});
        EXPECT_GE(d.width(), 420);
        EXPECT_LE(d.width(), 620);
        EXPECT_GE(d.height(), 190);
        EXPECT_LE(d.height(), 360);
        ASSERT_EQ(d.buttons().size(), 2);
        EXPECT_EQ(d.buttons()[0]->text(), QStringLiteral("No"));
        EXPECT_EQ(d.buttons()[0]->width(), 120);
        // press() works on a dialog that was never run with exec(), and result_text() then holds
        // the text of the pressed button.
        EXPECT_TRUE(d.press(QStringLiteral("No")));
        EXPECT_EQ(d.result_text(), QStringLiteral("No"));
    }
}

TEST(CenterWindow, CentresOverALaidOutParentElseOnTheScreen) {
    QWidget parent;
    parent.setGeometry(100, 80, 1000, 600);
    parent.show();
    QWidget child;
    // Odd sizes bring the rounding into the check. If the parent has no window frame, x is 100 +
    // (1000 - 401) / 2 = 399 and y is 80 + (600 - 201) / 2 = 279.
    center_window(&child, 401, 201, &parent);
    EXPECT_EQ(child.size(), QSize(401, 201));
    const QPoint origin = parent.frameGeometry().topLeft();
    EXPECT_EQ(child.pos(), origin + QPoint((parent.frameGeometry().width() - 401) / 2,
                                           (parent.frameGeometry().height() - 201) / 2));
    QWidget tiny;
    // A parent of one pixel counts as not laid out yet, so the child is centred on the screen's
    // available area instead.
    tiny.resize(1, 1);
    center_window(&child, 400, 200, &tiny);
    const QRect screen = child.screen()->availableGeometry();
    EXPECT_EQ(child.pos(),
              screen.topLeft() + QPoint((screen.width() - 400) / 2, (screen.height() - 200) / 2));
}

} // namespace
} // namespace zal::test
