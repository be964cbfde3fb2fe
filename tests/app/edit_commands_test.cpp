/*
 * Exercises a workbook window's edit, Find and zoom commands on live widgets and reads back cell
 * texts, highlights, the clipboard and on-screen sizes. EditCommandsTest supplies helpers for
 * windows, focus and edits; FindTest adds searching and reading the mark, and ZoomTest resets the
 * zoom when a test ends. Clipboard and zoom factor belong to the whole application, so later steps
 * build on what earlier ones left there. Focus, activation and repaints arrive through the event
 * loop, hence the waits between an action and its checks.
 */
#include "app/shell_fixture.h"

#include "app/about_dialog.h"
#include "app/find_dialog.h"
#include "app/print_dialog.h"
#include "app/zoom.h"
#include "database_tab/db_app.h"
#include "database_tab/db_prompts.h"
#include "engine/workbook.h"
#include "model_tab/chart/throughput_chart.h"
#include "model_tab/model_app.h"
#include "model_tab/parts/kpi_strip.h"
#include "model_tab/parts/process_sheet.h"
#include "report_windows/capacity/capacity_chart.h"
#include "report_windows/capacity/capacity_window.h"
#include "report_windows/phase/app_message_dialog.h"
#include "report_windows/phase/change_list_view.h"
#include "report_windows/phase/compare_models_report_window.h"
#include "report_windows/playbook/playbook_report_window.h"
#include "start/splash_screen.h"
#include "support/worked_example.h"
#include "widgets/grid/sheet_grid.h"
#include "widgets/model_dialogs.h"
#include "widgets/unsaved_dialog.h"

#include <QBackingStore>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QWindow>
#include <qpa/qplatformbackingstore.h>

namespace {

using namespace zal;

// The background Find gives its current match. Other highlights on a grid have other colours, and
// marked() relies on that to tell them apart.
const QColor FIND_BACKGROUND(0x3b, 0x82, 0xf6);

// Shared ground for the edit, Find and zoom tests. The helpers work on the DATABASE tab, which is
// the one a new window shows first.
class EditCommandsTest : public test::ShellTest {
protected:
    // A window on the DATABASE tab whose grid holds `rows`, with the keyboard in the window.
    WorkbookWindow* window_with_rows(const QList<QStringList>& rows) {
        // Null is handed on to the caller, which asserts on it; touching the grid first would
        // crash the run instead of failing one test.
        WorkbookWindow* w = new_window();
        if (!w) {
            return nullptr;
        }
        grid(w)->set_rows(rows);
        w->activateWindow();
        // Widgets get keyboard focus only in an active window, so focus() and the key tests depend
        // on this wait.
        EXPECT_TRUE(QTest::qWaitForWindowActive(w, test::WAIT_MS));
        return w;
    }
    // Goes to the DATABASE sheet whichever tab is shown; the sheet that commands act on is
    // _active_sheet().
    static SheetGrid* grid(WorkbookWindow* w) { return w->db_app()->sheet(); }
    // A text field in the DATABASE tab, as the model name field of a prompt would be.
    static QLineEdit* text_field(WorkbookWindow* w) {
        // Owned by the tab, so it goes away with the window and needs no delete.
        auto* field = new QLineEdit(w->db_app());
        field->show();
        return field;
    }
    static void focus(QWidget* widget) {
        widget->setFocus(Qt::OtherFocusReason);
        // Focus can arrive later than setFocus(), and a key sent too early would reach another
        // widget.
        EXPECT_TRUE(QTest::qWaitFor([widget] { return widget->hasFocus(); }, test::WAIT_MS));
    }
    // A grid edit the user made, to undo.
    static void user_edit(SheetGrid* g, int row, int column, const QString& text) {
        // Writes through the model with the edit role, as a cell editor does when it commits. The
        // undo test counts on this being an undoable step.
        g->sheet_model()->setData(g->sheet_model()->index(row, column), text, Qt::EditRole);
    }
    static QStringList column(SheetGrid* g, int c) {
        QStringList out;
        for (int r = 0; r < g->row_count(); ++r) {
            out << g->cell_text(r, c);
        }
        return out;
    }
    void close(WorkbookWindow* w) {
        // Queued before the exit, because a never-saved workbook asks at once. Without an answer
        // ready the window might stay open into the next test.
        dialogs_.queue_unsaved(UnsavedChoice::discard);
        w->_file_exit();
        settle();
    }
};

// Commands such as Copy act on the sheet of the tab in front, so the answer has to change with the
// tab, not with the focus.
TEST_F(EditCommandsTest, ActiveSheetFollowsTheShownTab) {
    WorkbookWindow* w = new_window();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->_active_sheet(), w->db_app()->sheet());
    w->tabs()->setCurrentWidget(w->model_app());
    EXPECT_EQ(w->_active_sheet(), w->model_app()->sheet());
    close(w);
}

TEST_F(EditCommandsTest, TextLikeWidgets) {
    QLineEdit line;
    QSpinBox spin;
    QTextEdit text;
    QPushButton button;
    SheetGrid sheet;
    EXPECT_TRUE(WorkbookWindow::_is_text_like_widget(&line));
    EXPECT_TRUE(WorkbookWindow::_is_text_like_widget(&spin));
    EXPECT_TRUE(WorkbookWindow::_is_text_like_widget(&text));
    EXPECT_FALSE(WorkbookWindow::_is_text_like_widget(&button));
    EXPECT_FALSE(WorkbookWindow::_is_text_like_widget(&sheet));
    // The viewport matters because it is the child widget that receives a grid's mouse events.
    // QTextEdit is a scroll area as well, so a check for that base class would be too wide.
    EXPECT_FALSE(WorkbookWindow::_is_text_like_widget(sheet.viewport()));
    // QApplication::focusWidget() is null when nothing has the focus, so the check has to accept
    // null.
    EXPECT_FALSE(WorkbookWindow::_is_text_like_widget(nullptr));
}

// Undo and Redo, by the menu and by the keys, go to a focused text field first and to the grid
// otherwise, once per use.
TEST_F(EditCommandsTest, UndoAndRedoGoToTheFocusedFieldElseTheGrid) {
    // The row starts as a, b and becomes x, y in two edits. Two edits are needed to see whether
    // one undo takes back one step or both.
    WorkbookWindow* w = window_with_rows({{QStringLiteral("a"), QStringLiteral("b")}});
    ASSERT_NE(w, nullptr);
    SheetGrid* g = grid(w);
    QLineEdit* field = text_field(w);
    // A button can hold the focus but is not text-like, so it stands for every case that should
    // fall through to the grid.
    auto* button = new QPushButton(QStringLiteral("Other"), w->db_app());
    button->setFocusPolicy(Qt::StrongFocus);
    button->show();

    struct Path {
        const char* name;
        std::function<void(WorkbookWindow*)> undo;
        std::function<void(WorkbookWindow*)> redo;
    };
    // Both paths must give the same result. The key path sends the keys to whatever has the focus,
    // so it also covers how a shortcut competes with the widget's own handling.
    const Path paths[] = {
        {"menu", [](WorkbookWindow* win) { win->action(QStringLiteral("_edit_undo"))->trigger(); },
         [](WorkbookWindow* win) {
             win->action(QStringLiteral("_edit_redo"))->trigger();
         }},
        {"keys",
         [](WorkbookWindow*) {
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
         },
         [](WorkbookWindow*) {
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Y, Qt::ControlModifier);
         }},
    };
    for (const Path& p : paths) {
        SCOPED_TRACE(p.name);
        // Starts both passes from the same cells, so the key pass does not inherit the edits of
        // the menu pass.
        g->set_rows({{QStringLiteral("a"), QStringLiteral("b")}});
        user_edit(g, 0, 0, QStringLiteral("x"));
        user_edit(g, 0, 1, QStringLiteral("y"));

        // In the field: the field's typing is undone, the grid keeps both edits.
        field->clear();
        focus(field);
        // Typed key by key, since setText() would clear the field's undo history. QLineEdit joins
        // such a run into one step, so a single undo empties the field.
        QTest::keyClicks(field, QStringLiteral("Line B"));
        p.undo(w);
        EXPECT_EQ(field->text(), QString());
        EXPECT_EQ(g->rows().first().mid(0, 2),
                  (QStringList{QStringLiteral("x"), QStringLiteral("y")}));
        p.redo(w);
        EXPECT_EQ(field->text(), QStringLiteral("Line B"));

        // On a button: the grid's last edit, exactly one.
        focus(button);
        p.undo(w);
        // Only y went back to b. Were the key handled by both the shortcut and the grid, x would
        // have gone back to a as well.
        EXPECT_EQ(g->rows().first().mid(0, 2),
                  (QStringList{QStringLiteral("x"), QStringLiteral("b")}));
        p.redo(w);
        EXPECT_EQ(g->rows().first().mid(0, 2),
                  (QStringList{QStringLiteral("x"), QStringLiteral("y")}));

        // On the grid itself: the grid takes its own key, still once.
        focus(g);
        // Here two handlers could claim the key, the grid's own and the window's shortcut, so a
        // double undo would show as a, b.
        p.undo(w);
        EXPECT_EQ(g->rows().first().mid(0, 2),
                  (QStringList{QStringLiteral("x"), QStringLiteral("b")}));
    }
    close(w);
}

TEST_F(EditCommandsTest, CutCopyPasteGoToTheGridWhateverHasTheFocus) {
    WorkbookWindow* w = window_with_rows(
        {{QStringLiteral("1"), QStringLiteral("2")}, {QStringLiteral("3"), QStringLiteral("4")}});
    ASSERT_NE(w, nullptr);
    SheetGrid* g = grid(w);
    QLineEdit* field = text_field(w);
    field->setText(QStringLiteral("field text"));
    // With everything selected the field has a text of its own that Copy could wrongly take. The
    // selection also makes the later Ctrl+V replace the whole text, leaving just "1".
    field->selectAll();
    focus(field);

    g->select_cell(0, 1);
    w->_edit_copy();
    // Trimmed, so that a line end after the copied cell does not matter.
    EXPECT_EQ(QGuiApplication::clipboard()->text().trimmed(), QStringLiteral("2"));
    EXPECT_EQ(field->text(), QStringLiteral("field text"));

    g->select_cell(1, 0);
    w->action(QStringLiteral("_edit_paste"))->trigger();
    // The copied "2" replaces the 3 in the second row; the first row keeps its 1 until the cut
    // below.
    EXPECT_EQ(column(g, 0), (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
    EXPECT_EQ(field->text(), QStringLiteral("field text"));

    g->select_cell(0, 0);
    w->action(QStringLiteral("_edit_cut"))->trigger();
    EXPECT_EQ(column(g, 0), (QStringList{QString(), QStringLiteral("2")}));
    EXPECT_EQ(QGuiApplication::clipboard()->text().trimmed(), QStringLiteral("1"));
    EXPECT_EQ(field->text(), QStringLiteral("field text"));

    // Ctrl+V typed in the field is the field's own paste, not a write into the grid.
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    // The clipboard still holds the "1" that was cut from the grid, so the field receives exactly
    // that and the grid's column stays as it was.
    EXPECT_EQ(field->text().trimmed(), QStringLiteral("1"));
    EXPECT_EQ(column(g, 0), (QStringList{QString(), QStringLiteral("2")}));

    // From a button the keys reach the grid through the window's shortcuts, once.
    auto* button = new QPushButton(QStringLiteral("Other"), w->db_app());
    button->setFocusPolicy(Qt::StrongFocus);
    button->show();
    focus(button);
    g->select_cell(0, 1);
    // Copies the "2" from the second column and pastes it into the empty first cell. The single
    // Ctrl+Z that follows has to empty that cell again, which it would not do if the paste had
    // been entered twice.
    QTest::keyClick(button, Qt::Key_C, Qt::ControlModifier);
    g->select_cell(0, 0);
    QTest::keyClick(button, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(g->rows().first().mid(0, 2), (QStringList{QStringLiteral("2"), QStringLiteral("2")}));
    QTest::keyClick(button, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(g->rows().first().mid(0, 2), (QStringList{QString(), QStringLiteral("2")}));
    close(w);
}

// Adds opening a filled-in Find dialog and reading back which cell it marked.
class FindTest : public EditCommandsTest {
protected:
    // Opens a new dialog on every call and fills it in without searching, so the test decides when
    // the first find_next() runs. Match case is set either way, not left at its default.
    FindDialog* find(WorkbookWindow* w, const QString& query, bool match_case = false) {
        FindDialog* d = w->_edit_find();
        EXPECT_NE(d, nullptr);
        if (d) {
            d->query_field()->setText(query);
            d->match_case_box()->setChecked(match_case);
        }
        return d;
    }
    // Scans the whole grid and gives the cell in Find's colour, or nothing. A second marked cell
    // fails the test here, so callers need not check that the old mark was removed.
    static std::optional<CellRef> marked(SheetGrid* g) {
        std::optional<CellRef> found;
        for (int r = 0; r < g->row_count(); ++r) {
            for (int c = 0; c < g->column_count(); ++c) {
                const auto h = g->sheet_model()->highlight_at(r, c);
                // Checks that a highlight exists before reading its colour, since cells without
                // one give an empty optional.
                if (h && h->background == FIND_BACKGROUND) {
                    EXPECT_FALSE(found) << "more than one cell marked";
                    EXPECT_EQ(h->foreground, QColor(Qt::white));
                    found = CellRef{r, c};
                }
            }
        }
        return found;
    }
};

TEST_F(FindTest, DialogLayoutKeysAndFocus) {
    WorkbookWindow* w = window_with_rows({{QStringLiteral("ab")}});
    ASSERT_NE(w, nullptr);
    FindDialog* d = w->_edit_find();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Find"));
    EXPECT_EQ(d->size(), QSize(420, 170));
    // Equal minimum and maximum sizes are how a fixed size shows: the user cannot resize the
    // dialog.
    EXPECT_EQ(d->minimumSize(), d->maximumSize());
    EXPECT_FALSE(d->isModal());
    EXPECT_EQ(d->parentWidget(), w);
    EXPECT_FALSE(d->match_case_box()->isChecked());
    EXPECT_EQ(d->find_next_button()->text(), QStringLiteral("Find Next"));
    EXPECT_EQ(d->close_button()->text(), QStringLiteral("Close"));
    // The focus comes with the event loop after the dialog is shown, so the check is repeated
    // until it holds.
    QTRY_VERIFY(d->query_field()->hasFocus());

    // Enter runs Find Next.
    QTest::keyClicks(d->query_field(), QStringLiteral("ab"));
    QTest::keyClick(d->query_field(), Qt::Key_Return);
    EXPECT_EQ(marked(grid(w)), (CellRef{0, 0}));

    // Each use opens a further dialog; earlier ones stay.
    FindDialog* second = w->_edit_find();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, d);
    EXPECT_TRUE(d->isVisible());

    // Escape and Close close them; the last mark stays on the grid.
    QPointer<FindDialog> first_gone(d);
    QPointer<FindDialog> second_gone(second);
    // Two ways to close, one for each dialog. Both must delete it, which the QPointers show by
    // turning null.
    QTest::keyClick(d->query_field(), Qt::Key_Escape);
    second->close_button()->click();
    settle();
    EXPECT_FALSE(first_gone);
    EXPECT_FALSE(second_gone);
    EXPECT_EQ(marked(grid(w)), (CellRef{0, 0}));
    close(w);
}

// The grid holds AB and xaby above Ab and "a b". Without match case "ab" is found in three cells,
// also inside xaby; with it only xaby is left. Blanks around the query are dropped, so "  AB "
// finds AB, but a blank inside a cell counts, so "a b" is no match.
TEST_F(FindTest, CaseRules) {
    WorkbookWindow* w = window_with_rows({{QStringLiteral("AB"), QStringLiteral("xaby")},
                                          {QStringLiteral("Ab"), QStringLiteral("a b")}});
    ASSERT_NE(w, nullptr);
    struct Case {
        QString query;
        bool match_case;
        QList<CellRef> found;
    };
    const Case cases[] = {
        {QStringLiteral("ab"), false, {{0, 0}, {0, 1}, {1, 0}}},
        {QStringLiteral("ab"), true, {{0, 1}}},
        {QStringLiteral("  AB "), true, {{0, 0}}},
        {QStringLiteral("zz"), false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query.toStdString() + (c.match_case ? " match case" : ""));
        // Each case opens its own dialog, so no match list or position is carried over from the
        // case before.
        FindDialog* d = find(w, c.query, c.match_case);
        d->find_next();
        EXPECT_EQ(d->matches(), c.found);
        d->close();
    }
    close(w);
}

TEST_F(FindTest, BlankQueryDoesNothing) {
    WorkbookWindow* w = window_with_rows({{QStringLiteral("ab")}});
    ASSERT_NE(w, nullptr);
    // A red highlight of the test's own is set first. A search would clear or replace it, so
    // finding it untouched shows that a blank query stops before it reaches the grid.
    grid(w)->highlight_cell(0, 0, QColor(Qt::red), QColor(Qt::black));
    grid(w)->select_cell(0, 0);
    FindDialog* d = find(w, QStringLiteral("   "));
    d->find_next();
    EXPECT_TRUE(d->matches().isEmpty());
    // -1 means that no match has been visited yet.
    EXPECT_EQ(d->position(), -1);
    EXPECT_EQ(grid(w)->sheet_model()->highlight_at(0, 0)->background, QColor(Qt::red));
    close(w);
}

// The matches are (0,1), (1,0) and (3,0), in row order. The fourth click wraps back to (0,1),
// which is why the loop runs four times for three matches.
TEST_F(FindTest, VisitsMatchesInRowOrderAndWrapsAround) {
    WorkbookWindow* w = window_with_rows({{QStringLiteral("-"), QStringLiteral("key 2")},
                                          {QStringLiteral("key 3"), QStringLiteral("-")},
                                          {QStringLiteral("-"), QStringLiteral("-")},
                                          {QStringLiteral("KEY 4"), QStringLiteral("-")}});
    ASSERT_NE(w, nullptr);
    FindDialog* d = find(w, QStringLiteral("key"));
    QList<CellRef> visited;
    for (int i = 0; i < 4; ++i) {
        d->find_next_button()->click();
        const auto at = marked(grid(w));
        ASSERT_TRUE(at);
        // The match becomes the current cell as well as the coloured one; Copy, tested at the end,
        // depends on that.
        EXPECT_EQ(grid(w)->current_cell(), at);
        visited << *at;
    }
    EXPECT_EQ(visited, (QList<CellRef>{{0, 1}, {1, 0}, {3, 0}, {0, 1}}));

    // The list found first is kept while the query stays: a changed cell does not rebuild it.
    grid(w)->set_cell(1, 0, QStringLiteral("gone"));
    // The next match in the kept list is (1,0), and it is visited although its text is now "gone".
    d->find_next();
    EXPECT_EQ(marked(grid(w)), (CellRef{1, 0}));

    // Changing only Match case starts again at the first match of the new list.
    d->match_case_box()->setChecked(true);
    // The new list is built from the cells as they are now: (1,0) reads "gone" and "KEY 4" differs
    // in case, which leaves (0,1) alone.
    d->find_next();
    EXPECT_EQ(d->matches(), (QList<CellRef>{{0, 1}}));
    EXPECT_EQ(marked(grid(w)), (CellRef{0, 1}));
    // The marked cell is the one Copy takes.
    w->_edit_copy();
    EXPECT_EQ(QGuiApplication::clipboard()->text().trimmed(), QStringLiteral("key 2"));
    close(w);
}

TEST_F(FindTest, ScrollsTheMatchIntoView) {
    QList<QStringList> rows;
    for (int r = 0; r < 400; ++r) {
        rows << QStringList{QString::number(r)};
    }
    // Far enough down that the row is out of view before the search.
    rows[390][0] = QStringLiteral("needle");
    WorkbookWindow* w = window_with_rows(rows);
    ASSERT_NE(w, nullptr);
    FindDialog* d = find(w, QStringLiteral("needle"));
    d->find_next();
    SheetGrid* g = grid(w);
    const QRect cell = g->visualRect(g->sheet_model()->index(390, 0));
    // Intersecting is enough: the cell may be cut at the edge, but some of it has to be visible.
    EXPECT_TRUE(g->viewport()->rect().intersects(cell));
    close(w);
}

// The bottleneck colour and the Find mark share the sheet's highlights. A search without a match
// still clears them, and only the next simulation run colours the bottleneck row again.
TEST_F(FindTest, QueryFoundNowhereRemovesTheBottleneckMarkUntilTheNextRun) {
    const QString path = file("line.zal");
    boost::json::object book;
    book["models"] = boost::json::object{{"Line A", test::worked_example_model()}};
    save_json_file(path.toStdString(), book);
    WorkbookWindow* w = open_window(path);
    ASSERT_NE(w, nullptr);
    w->tabs()->setCurrentWidget(w->model_app());
    ProcessSheet* sheet = w->model_app()->process_sheet();
    // Guards the dereference below and makes sure there is a mark that can be lost.
    ASSERT_TRUE(sheet->bottleneck_row());
    const int row = *sheet->bottleneck_row();
    ASSERT_TRUE(sheet->sheet_model()->highlight_at(row, 0));

    FindDialog* d = find(w, QStringLiteral("no such text"));
    d->find_next();
    EXPECT_FALSE(sheet->sheet_model()->highlight_at(row, 0));

    w->model_app()->run_simulation();
    EXPECT_TRUE(sheet->sheet_model()->highlight_at(row, 0));
    w->_file_exit();
    settle();
}

// What the dialog says besides its own captions, as a user reads it.
QStringList notices(FindDialog* d) {
    // Collects the visible labels that have text, leaving out the "Find:" caption. isVisible() is
    // false in a dialog that is not shown, so a hidden dialog gives an empty list whatever its
    // labels hold.
    QStringList out;
    for (QLabel* l : d->findChildren<QLabel*>()) {
        if (l->isVisible() && !l->text().isEmpty() && l->text() != QStringLiteral("Find:")) {
            out << l->text();
        }
    }
    return out;
}

TEST_F(FindTest, AQueryFoundNowhereSaysNoMatchInTheDialogUntilTheNextSearch) {
    WorkbookWindow* w = window_with_rows({{QStringLiteral("ab"), QStringLiteral("cd")}});
    ASSERT_NE(w, nullptr);
    FindDialog* d = find(w, QStringLiteral("cd"));
    // Without this, notices() could be empty just because the dialog is hidden, and the first
    // check would prove nothing.
    d->show();
    d->find_next();
    EXPECT_EQ(notices(d), QStringList());

    d->query_field()->setText(QStringLiteral("zz"));
    d->find_next();
    EXPECT_EQ(notices(d), QStringList{QStringLiteral("No match")});
    // The mark on "cd" from the first search is gone as well, so an old match cannot be taken for
    // a result of the new query.
    EXPECT_FALSE(marked(grid(w)));
    EXPECT_TRUE(dialogs_.records().empty()) << "no message box";

    // Typing again starts a new search: the notice belongs to the last one.
    d->query_field()->setText(QStringLiteral("zzz"));
    // The notice goes as soon as the text changes, before a new search has run.
    EXPECT_EQ(notices(d), QStringList());
    d->find_next();
    EXPECT_EQ(notices(d), QStringList{QStringLiteral("No match")});
    d->match_case_box()->setChecked(true);
    // Match case is part of the search too, so toggling it clears the notice just as typing does.
    EXPECT_EQ(notices(d), QStringList());
    d->query_field()->setText(QStringLiteral("AB"));
    d->match_case_box()->setChecked(false);
    d->find_next();
    EXPECT_EQ(notices(d), QStringList());
    ASSERT_TRUE(marked(grid(w)));
    // "AB" with match case off finds "ab" in the first column, so a search that fails does not
    // block the next.
    EXPECT_EQ(marked(grid(w))->column, 0);
    d->close();
    close(w);
}

// Whole percentages are read with or without blanks around them and held between 0.5 and 2.0, so
// 30% gives 0.5 and 400% gives 2.0. Text that is no whole number falls back to 1.0. 12.5% is such
// a text: had it been read as a number, it would have been raised to 0.5.
TEST(ZoomChoice, FactorOfTheMenuText) {
    struct Case {
        const char* text;
        double factor;
    };
    const Case cases[] = {{"125%", 1.25}, {" 80 % ", 0.8}, {"150%", 1.5}, {"30%", 0.5},
                          {"400%", 2.0},  {"zoom", 1.0},   {"", 1.0},     {"12.5%", 1.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_DOUBLE_EQ(zoom_factor_of(QString::fromLatin1(c.text)), c.factor);
    }
}

// Adds the zoom reset and reading the menu's tick. These tests change a factor that the whole
// application shares.
class ZoomTest : public EditCommandsTest {
protected:
    void TearDown() override {
        // Done before the base class tears down, and also after a failed test, so that the next
        // test starts at 100 %.
        set_application_zoom(1.0);
        EditCommandsTest::TearDown();
    }
    // Joins the texts of all ticked entries among three choices. Two ticks at once would give
    // "50%100%" and fail the comparison, and a tick on some other choice gives an empty string.
    static QString marked_zoom(WorkbookWindow* w) {
        QString out;
        for (const QString& c :
             {QStringLiteral("50%"), QStringLiteral("100%"), QStringLiteral("150%")}) {
            if (w->action(QStringLiteral("_view_set_zoom:") + c)->isChecked()) {
                out += c;
            }
        }
        return out;
    }
};

// The factor is shared by all windows, but the menu tick belongs to the window where the choice
// was made. Below 100 % the logical text size shrinks; at 150 % the logical sizes stay and the
// device pixel ratio grows, so the two halves of the test measure different things.
TEST_F(ZoomTest, OneWindowsChoiceScalesEveryWindow) {
    wait_started();
    StartPage* start = manager().root();
    WorkbookWindow* first = new_window();
    WorkbookWindow* second = new_window();
    ASSERT_TRUE(first && second);
    start->show();
    auto text_px = [](QWidget* widget) {
        return widget->fontInfo().pixelSize();
    };
    // Measured at 100 % as the base for both comparisons below.
    const int menu_px = text_px(first->menuBar());
    const int start_px = text_px(start);

    first->action(QStringLiteral("_view_set_zoom:50%"))->trigger();
    EXPECT_DOUBLE_EQ(application_zoom(), 0.5);
    for (QWidget* widget :
         {static_cast<QWidget*>(first->menuBar()), static_cast<QWidget*>(second->menuBar())}) {
        // One pixel of tolerance, because font sizes are rounded to whole pixels.
        EXPECT_NEAR(text_px(widget), menu_px / 2.0, 1.0);
    }
    EXPECT_NEAR(text_px(start), start_px / 2.0, 1.0);
    EXPECT_EQ(marked_zoom(first), QStringLiteral("50%"));
    // The second window already draws at half size, yet its menu still shows its own last choice.
    EXPECT_EQ(marked_zoom(second), QStringLiteral("100%"));

    second->_view_set_zoom(QStringLiteral("150%"));
    EXPECT_DOUBLE_EQ(application_zoom(), 1.5);
    for (QWidget* widget : {static_cast<QWidget*>(start), static_cast<QWidget*>(first),
                            static_cast<QWidget*>(second)}) {
        EXPECT_DOUBLE_EQ(widget->windowHandle()->devicePixelRatio(), 1.5);
        EXPECT_DOUBLE_EQ(widget->devicePixelRatio(), 1.5);
    }
    // Logical sizes are back as at 100 %, drawn half as large again on the screen.
    EXPECT_EQ(text_px(first->menuBar()), menu_px);
    EXPECT_EQ(start->size(), QSize(1280, 800));
    EXPECT_EQ(marked_zoom(first), QStringLiteral("50%"));
    EXPECT_EQ(marked_zoom(second), QStringLiteral("150%"));

    // A window opened now marks 100 % whatever the factor, and is drawn at it.
    WorkbookWindow* third = new_window();
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(marked_zoom(third), QStringLiteral("100%"));
    EXPECT_DOUBLE_EQ(third->devicePixelRatio(), 1.5);
    for (WorkbookWindow* w : {first, second, third}) {
        close(w);
    }
}

TEST_F(ZoomTest, EnlargedWindowsStayWithinTheScreen) {
    wait_started();
    WorkbookWindow* w = new_window();
    ASSERT_NE(w, nullptr);
    // A plain widget that is none of the program's window classes, to show that fitting to the
    // screen reaches other top-level windows too.
    QWidget loose;
    loose.resize(700, 600);
    loose.move(50, 40);
    loose.show();
    QCoreApplication::processEvents();

    // The test screen is 800 x 800 pixels: 533 x 533 at 150 %.
    w->_view_set_zoom(QStringLiteral("150%"));
    const QRect area = loose.screen()->availableGeometry();
    // Confirms the premise: at this zoom the screen is lower than the widget's 600, so it cannot
    // fit without being resized.
    ASSERT_LT(area.height(), 600);
    EXPECT_TRUE(area.contains(loose.frameGeometry()))
        << loose.frameGeometry().width() << " x " << loose.frameGeometry().height();

    // A report opened now: as small as it may be, its corner on the screen.
    w->_reports_compare_models();
    phase_window::CompareModelsReportWindow* report = nullptr;
    // The report appears only after the event loop has run, so it is searched for again until it
    // exists and is visible.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            report = w->findChild<phase_window::CompareModelsReportWindow*>();
            return report && report->isVisible();
        },
        test::WAIT_MS));
    ASSERT_NE(report, nullptr);
    // The report's minimum size is larger than the screen at this zoom, so it cannot be made to
    // fit. What can be kept is its top-left corner, which has to lie exactly on the area's corner.
    EXPECT_EQ(report->size(), QSize(1200, 660));
    EXPECT_EQ(report->frameGeometry().topLeft(), area.topLeft());

    // Back at 100 %, the window gets the size it had before it was fitted.
    w->_view_set_zoom(QStringLiteral("100%"));
    // The old size has to be remembered from before the fitting: scaling the fitted size back
    // would not lead to 700 x 600.
    EXPECT_EQ(loose.size(), QSize(700, 600));
    report->close();
    close(w);
}

// Reads the pixels that were painted, not the widget's state, because a child could have the right
// geometry and still not be repainted after the ratio changed.
TEST_F(ZoomTest, EveryWidgetIsDrawnAgainAtTheNewFactor) {
    QWidget top;
    top.resize(300, 200);
    auto* child = new QWidget(&top);
    child->setGeometry(50, 50, 200, 100);
    // Without this the child would not paint its palette's background, and the parent's colour
    // would show at the measured point.
    child->setAutoFillBackground(true);
    QPalette white = child->palette();
    white.setColor(QPalette::Window, Qt::white);
    child->setPalette(white);
    top.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&top));
    auto centre_pixel = [&] {
        QCoreApplication::processEvents();
        const QImage drawn = top.backingStore()->handle()->toImage();
        // The image is in device pixels, so the logical point is multiplied by the ratio. The
        // child's centre is (149, 99), which becomes (224, 149) at 1.5.
        const QPoint at = child->geometry().center() * top.devicePixelRatio();
        // A missing image gives an invalid colour, which differs from white, so the check fails or
        // tries again instead of reading out of range.
        return drawn.isNull() ? QColor() : drawn.pixelColor(at);
    };
    EXPECT_EQ(centre_pixel(), QColor(Qt::white));
    for (const char* choice : {"150%", "100%"}) {
        SCOPED_TRACE(choice);
        set_application_zoom(zoom_factor_of(QString::fromLatin1(choice)));
        // Drawn again once the repaint comes round, however late a loaded machine brings it.
        QTRY_COMPARE(centre_pixel(), QColor(Qt::white));
    }
}

// How many rows and columns of `grid` are in view.
QSize cells_in_view(QTableView* grid) {
    const QRect view = grid->viewport()->rect();
    // rowAt() and columnAt() give -1 beyond the last cell; the last index is used then. With 14
    // columns and free space to their right this gives 13, and 13 - 0 + 1 = 14 columns in view.
    auto last = [](int at, int count) {
        return at < 0 ? count - 1 : at;
    };
    const int rows =
        last(grid->rowAt(view.bottom()), grid->model()->rowCount()) - grid->rowAt(view.top()) + 1;
    const int columns = last(grid->columnAt(view.right()), grid->model()->columnCount()) -
                        grid->columnAt(view.left()) + 1;
    // Columns go into the width and rows into the height, which is how the callers read the
    // result.
    return {columns, rows};
}

// A maximised workbook window on its MODEL tab whose sheet holds 300 rows.
WorkbookWindow* maximised_on_model_tab(WorkbookWindow* w) {
    w->showMaximized();
    w->findChild<QTabWidget*>()->setCurrentWidget(w->model_app());
    QList<QStringList> rows;
    for (int r = 0; r < 300; ++r) {
        QStringList row;
        for (int c = 0; c < 14; ++c) {
            row << QString::number(r * 10 + c);
        }
        rows << row;
    }
    // 300 rows are meant to be more than a screen shows even at half size, so the count of visible
    // rows is set by the view and not by the data.
    w->model_app()->process_sheet()->set_rows(rows);
    return w;
}

TEST_F(ZoomTest, PixelSizesShrinkAndGrowWithTheText) {
    wait_started();
    StartPage* start = manager().root();
    WorkbookWindow* w = new_window();
    ASSERT_NE(w, nullptr);
    start->show();
    w->findChild<QTabWidget*>()->setCurrentWidget(w->model_app());
    QCoreApplication::processEvents();
    ProcessSheet* sheet = w->model_app()->process_sheet();
    QLineEdit* days = w->model_app()->kpi_strip()->findChild<QLineEdit*>();
    ASSERT_NE(days, nullptr);
    // Sizes as the screen shows them, in its own pixels.
    auto on_screen = [](QWidget* widget, int logical) {
        // Logical size times ratio makes one expectation serve every zoom. At 150 % a column of
        // 110 logical pixels covers 165 on the screen; at 50 % it has to cover 55.
        return logical * widget->devicePixelRatio();
    };
    struct Case {
        const char* choice;
        double factor;
    };
    // 75% comes up twice, once after 50% and once after 150%, and has to give the same sizes both
    // times. Sizes computed from the previous zoom instead of the full size would drift apart
    // here.
    for (const Case c : {Case{"50%", 0.5}, Case{"75%", 0.75}, Case{"125%", 1.25}, Case{"150%", 1.5},
                         Case{"75%", 0.75}, Case{"100%", 1.0}}) {
        SCOPED_TRACE(c.choice);
        w->_view_set_zoom(QString::fromLatin1(c.choice));
        QCoreApplication::processEvents();
        // The one pixel of tolerance is for sizes such as 110 x 0.75 = 82.5, which cannot be met
        // exactly.
        EXPECT_NEAR(on_screen(sheet, sheet->columnWidth(0)), 50 * c.factor, 1.0);
        EXPECT_NEAR(on_screen(sheet, sheet->columnWidth(2)), 110 * c.factor, 1.0);
        EXPECT_NEAR(on_screen(sheet, sheet->header_height()), 50 * c.factor, 1.0);
        EXPECT_NEAR(on_screen(days, days->height()), 30 * c.factor, 1.0);
        EXPECT_NEAR(on_screen(start, start->width()), 1280 * c.factor, 1.0);
        EXPECT_NEAR(on_screen(start, start->height()), 800 * c.factor, 1.0);
        EXPECT_NEAR(on_screen(w, w->model_app()->chart()->sizeHint().height()), 310 * c.factor,
                    1.0);
    }
    // Back at 100 %, every size is the one it started with.
    EXPECT_EQ(sheet->columnWidth(2), 110);
    EXPECT_EQ(sheet->header_height(), 50);
    EXPECT_EQ(days->height(), 30);
    EXPECT_EQ(start->size(), QSize(1280, 800));
    close(w);
}

TEST_F(ZoomTest, HalfSizeShowsTwiceTheRowsAndColumns) {
    wait_started();
    WorkbookWindow* w = new_window();
    ASSERT_NE(w, nullptr);
    ProcessSheet* sheet = maximised_on_model_tab(w)->model_app()->process_sheet();
    QTRY_VERIFY(w->isMaximized());
    QCoreApplication::processEvents();
    const QSize full = cells_in_view(sheet);
    // With a single column or row in view, doubling would say little, so the test stops here if
    // the starting point is too small.
    ASSERT_GT(full.width(), 1);
    ASSERT_GT(full.height(), 1);
    w->_view_set_zoom(QStringLiteral("50%"));
    QCoreApplication::processEvents();
    const QSize half = cells_in_view(sheet);
    // The sheet has 14 columns.
    EXPECT_GE(half.width(), std::min(14.0, 1.8 * full.width()))
        << full.width() << " -> " << half.width();
    EXPECT_GE(half.height(), 1.8 * full.height()) << full.height() << " -> " << half.height();
    close(w);
}

TEST_F(ZoomTest, MaximisedWindowStaysMaximisedThroughEveryZoom) {
    QWidget window;
    window.resize(500, 400);
    window.showMaximized();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The new size may arrive after the maximised state does. Waiting for both keeps the size
    // taken below from still being the 500 x 400 of before.
    QTRY_VERIFY(window.isMaximized() && window.width() > 500);
    // The screen's pixels the maximised window covers.
    const QSize covered = window.size();
    for (const char* choice : {"125%", "100%", "50%", "150%", "75%", "100%"}) {
        SCOPED_TRACE(choice);
        set_application_zoom(zoom_factor_of(QString::fromLatin1(choice)));
        QCoreApplication::processEvents();
        EXPECT_TRUE(window.isMaximized());
        // The native window and the widget must agree on the logical size; after a change of ratio
        // one could keep the old numbers.
        EXPECT_EQ(window.windowHandle()->geometry().size(), window.size());
        // A maximised window covers the same screen pixels at every zoom, so its logical size has
        // to move against the ratio: a width of 800 becomes about 533 at 150 %.
        EXPECT_NEAR(window.width() * window.devicePixelRatio(), covered.width(), 1.0);
        EXPECT_NEAR(window.height() * window.devicePixelRatio(), covered.height(), 1.0);
    }
}

TEST_F(ZoomTest, ProcessConditionsKeepTheirMinimumHeightInViewAtOneAndAHalf) {
    wait_started();
    WorkbookWindow* w = new_window();
    ASSERT_NE(w, nullptr);
    ProcessSheet* sheet = maximised_on_model_tab(w)->model_app()->process_sheet();
    auto* scroll = w->model_app()->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    // A window maximised on a 1920 x 1080 desktop at 150 % is 1280 x 707 to the program
    // (the test screen is too small to maximise one that large).
    w->showNormal();
    w->resize(1280, 707);
    QTRY_COMPARE(w->size(), QSize(1280, 707));
    // The minimum height covers the header and five rows, so checking where the minimum height
    // ends also checks that those rows are in view.
    EXPECT_GE(sheet->minimumHeight(), sheet->header_height() + 5 * sheet->rowHeight(0));
    // Without any scrolling, the sheet's first five rows are in view.
    auto bottom_in_view = [&] {
        // The scroll bar goes back to the top on every try, as a layout pass in between may have
        // moved it and falsified the position.
        scroll->verticalScrollBar()->setValue(0);
        // The sheet's top edge in the coordinates of the scroll area's viewport, plus its minimum
        // height, gives the lowest line that must be visible.
        return sheet->mapTo(scroll->viewport(), QPoint(0, 0)).y() + sheet->minimumHeight();
    };
    // The result of the wait is dropped on purpose: the comparison that follows checks the same
    // thing and prints both numbers when it fails.
    static_cast<void>(
        QTest::qWaitFor([&] { return bottom_in_view() <= scroll->viewport()->height(); }));
    EXPECT_LE(bottom_in_view(), scroll->viewport()->height());
    EXPECT_GE(sheet->height(), sheet->minimumHeight());
    close(w);
}

// The width `column` of `grid` needs to show its texts whole.
int needed_width(QTableView* grid, int column) {
    // QTableView makes this method protected, while QAbstractItemView has it public. The cast only
    // opens access; the call is virtual and still runs the table's own version.
    return static_cast<QAbstractItemView*>(grid)->sizeHintForColumn(column);
}

// Builds operations that differ only in number and name, by copying the first operation of the
// worked example. {"Saw", "Heat treatment"} gives the numbers 10 and 20, so the column widths
// depend on the names alone.
boost::json::array operations_named(std::initializer_list<const char*> names) {
    boost::json::array ops;
    int num = 10;
    for (const char* name : names) {
        boost::json::object op = test::worked_example_model().at("operations").at(0).as_object();
        op["op_num"] = num;
        op["op_name"] = name;
        ops.push_back(op);
        num += 10;
    }
    return ops;
}

TEST_F(ZoomTest, OperationColumnsFitTheirNamesAfterEveryZoom) {
    const QString path = file("line.zal");
    boost::json::object book;
    boost::json::object line;
    // One short and one long name: a column sized for the first would cut the second.
    line["operations"] = operations_named({"Saw", "Heat treatment"});
    book["models"] = boost::json::object{{"Line A", line}};
    save_json_file(path.toStdString(), book);
    WorkbookWindow* w = open_window(path);
    ASSERT_NE(w, nullptr);
    w->db_app()->choose_process(QStringLiteral("Line A"));
    SheetGrid* db_grid = w->db_app()->sheet();
    ProcessSheet* sheet = w->model_app()->process_sheet();
    QCoreApplication::processEvents();
    // Confirms that the column fits before any zoom, so a failure in the loop points to the zoom.
    ASSERT_GE(db_grid->columnWidth(1), needed_width(db_grid, 1));
    for (const char* choice : {"80%", "50%", "125%", "70%", "100%"}) {
        SCOPED_TRACE(choice);
        w->_view_set_zoom(QString::fromLatin1(choice));
        QCoreApplication::processEvents();
        // The names shown when the zoom changed stay whole...
        EXPECT_GE(db_grid->columnWidth(1), needed_width(db_grid, 1));
        // ...and so do those of a model loaded after it.
        const boost::json::array shorter = operations_named({"Saw", "Drill"});
        // The short names go in first so that loading the long ones has to widen the column again;
        // otherwise a width left from the pass before could hide a missing adjustment.
        sheet->load_operations(&shorter);
        const boost::json::array longer = operations_named({"Saw", "Heat treatment"});
        sheet->load_operations(&longer);
        EXPECT_GE(sheet->columnWidth(1), needed_width(sheet, 1));
    }
    w->_file_exit();
    settle();
}

// Creates each dialog while 50 % is set and checks it against half its full size, which covers
// dialogs that take their sizes when built and not through a later zoom change.
TEST_F(ZoomTest, DialogsOpenedAfterAZoomHaveTheirSizesAtThatZoom) {
    wait_started();
    WorkbookWindow* w = new_window();
    ASSERT_NE(w, nullptr);
    w->_view_set_zoom(QStringLiteral("50%"));
    QCoreApplication::processEvents();
    // Owned here, not by the window that closes first.
    AboutDialog about(nullptr);
    // The image is far larger than the preview. It has to be scaled down in proportion: 1680 x
    // 1040 becomes 420 x 260, a quarter of each side.
    PrintDialog print(QImage(1680, 1040, QImage::Format_RGB32), dialogs_, nullptr);
    MessageDialog message(nullptr, QStringLiteral("Error"), QStringLiteral("Could not save."),
                          QStringLiteral("error"));
    YesNoDialog question(nullptr, QStringLiteral("Delete"), QStringLiteral("Delete the model?"));
    ModelNameDialog name(nullptr, QStringLiteral("Copy Model"), QStringLiteral("New name:"),
                         QStringLiteral("Line B"));
    // Without a parent window the dialog skips its own placement, so only its size is tested here.
    UnsavedWorkbookDialog unsaved(nullptr);
    SplashScreen splash(nullptr, 0, [] {}, {});
    ModelNameDialog prompt(nullptr, QStringLiteral("Rename Model"), QStringLiteral("New name:"), {},
                           NamePromptLook::database_tab);
    ModelNameCountDialog new_model(nullptr, dialogs_, QStringLiteral("New Model"));
    struct Case {
        const char* what;
        QWidget* dialog;
        QSize size;
    };
    for (const Case& c :
         {Case{"about", &about, {360, 260}}, Case{"print", &print, {450, 325}},
          Case{"message", &message, {260, 110}}, Case{"question", &question, {280, 118}},
          Case{"model name", &name, {260, 130}}, Case{"unsaved", &unsaved, {260, 110}},
          Case{"splash", &splash, {400, 225}}, Case{"text prompt", &prompt, {260, 130}},
          Case{"new model", &new_model, {260, 170}}}) {
        SCOPED_TRACE(c.what);
        // Half the size, a little taller where the texts need it (text shrinks a little less
        // than the sizes around it)...
        EXPECT_EQ(c.dialog->width(), c.size.width());
        // The height may exceed half by up to a fifth. For the unsaved question that is 110 to 132
        // pixels; the width has no such room.
        EXPECT_GE(c.dialog->height(), c.size.height());
        EXPECT_LE(c.dialog->height(), c.size.height() * 1.2);
        // ...so that nothing in it is cut off.
        QLayout* layout = c.dialog->layout();
        // Wrapped texts make the needed height depend on the width, so layouts that support it are
        // asked for the height at the dialog's actual width; for the others the plain minimum is
        // right.
        EXPECT_LE(layout->hasHeightForWidth() ? layout->totalHeightForWidth(c.dialog->width())
                                              : layout->totalMinimumSize().height(),
                  c.dialog->height());
        // What they hold shrinks with them: no margin, field or text keeps its 100 % size.
        const QMargins margins = c.dialog->layout()->contentsMargins();
        // A margin of 16 at full size becomes 8 and passes, while one left unscaled at 16 would
        // fail.
        EXPECT_LE(margins.left(), 10) << margins.left();
    }
    EXPECT_EQ(print.preview()->pixmap().size(), QSize(420, 260));
    EXPECT_EQ(name.findChild<QLineEdit*>()->height(), 20);
    EXPECT_EQ(message.findChild<QPushButton*>()->font().pixelSize(), 7);
    splash.close();
    close(w);
}

// What the report windows and the Find dialog hold, opened at 50 %: half their 100 % sizes,
// with room for everything they show.
TEST_F(ZoomTest, ReportWindowsAndFindOpenedAtHalfSizeTakeHalfTheirSizes) {
    const QString path = file("example.zal");
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZAL_EXAMPLE_WORKBOOK), path));
    // QFile::copy() takes over the permissions of the source, so a read-only example would give a
    // copy that the window cannot write to.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    WorkbookWindow* w = open_window(path);
    ASSERT_NE(w, nullptr);
    w->_view_set_zoom(QStringLiteral("50%"));
    QCoreApplication::processEvents();

    PlaybookReportWindow* playbook = w->_reports_playbook_report();
    ASSERT_NE(playbook, nullptr);
    capacity::CapacityWindow* capacity = w->reports_capacity_analysis();
    ASSERT_NE(capacity, nullptr);
    w->_reports_compare_models();
    phase_window::CompareModelsReportWindow* phase = nullptr;
    // The comparison window is created later by the event loop, so the search is repeated and its
    // result kept in the same expression.
    QTRY_VERIFY((phase = w->findChild<phase_window::CompareModelsReportWindow*>()) &&
                phase->isVisible());
    QTRY_VERIFY(playbook->isVisible());
    capacity->show();
    phase->baseline_box()->setCurrentText(QStringLiteral("Pump housing - baseline"));
    phase->improved_box()->setCurrentText(QStringLiteral("Pump housing - improved"));
    // Fills the list. The row sizes measured below need at least one row, which the following
    // assertion makes sure of.
    phase->_generate_changes();
    ASSERT_GT(phase->list_view()->model()->rowCount(), 0);
    FindDialog* find = w->_edit_find();
    ASSERT_NE(find, nullptr);
    phase_window::AppMessageDialog message(nullptr, QStringLiteral("Error"),
                                           QStringLiteral("Could not save."),
                                           QStringLiteral("error"), {QStringLiteral("OK")});
    QCoreApplication::processEvents();

    const std::vector<PlaybookRow*> rows = playbook->rows();
    ASSERT_FALSE(rows.empty());
    phase_window::ChangeListView* list = phase->list_view();
    // Finds a capacity field by its accessible name and gives its width. -1 stands for not found
    // and fails the size check, with the case's name in the trace.
    const auto field = [&](const char* name) {
        for (QLineEdit* e : capacity->findChildren<QLineEdit*>()) {
            if (e->accessibleName() == QLatin1StringView(name)) {
                return e->width();
            }
        }
        return -1;
    };
    struct Case {
        const char* what;
        int at_half;
        int full; // the same size at 100 %
    };
    for (const Case& c : {
             // Each case sets the measured size against its full size. The row pitch is the
             // distance between two row tops, gaps included: 51 for a row of 46. With a single row
             // it falls back to 0, which fails the check instead of reading past the end.
             Case{"playbook minimum width", playbook->minimumWidth(), 1100},
             Case{"playbook minimum height", playbook->minimumHeight(), 660},
             Case{"playbook row height", rows.front()->height(), 46},
             Case{"playbook number column", rows.front()->findChildren<QWidget*>().front()->width(),
                  160},
             Case{"playbook row pitch", rows.size() > 1 ? rows[1]->y() - rows[0]->y() : 0, 51},
             Case{"phase minimum width", phase->minimumWidth(), 1200},
             Case{"phase minimum height", phase->minimumHeight(), 660},
             Case{"phase model drop-down", phase->baseline_box()->width(), 280},
             Case{"phase header height", list->horizontalHeader()->height(), 40},
             Case{"phase Summary column", list->horizontalHeader()->sectionSize(6), 401},
             Case{"phase row frame", list->row_frame(0).height(), 44},
             Case{"phase row pitch", list->rowHeight(0), 50},
             Case{"capacity model choice", capacity->model_selector()->minimumWidth(), 240},
             Case{"capacity days", field("Days"), 70},
             Case{"capacity demand", field("Demand (pcs/day)"), 110},
             Case{"capacity chart", capacity->chart()->sizeHint().width(), 900},
             Case{"capacity chart minimum", capacity->chart()->minimumHeight(), 200},
             Case{"find width", find->width(), 420},
             Case{"find margin", find->findChild<QFrame*>()->layout()->contentsMargins().left(),
                  12},
             Case{"message button", message.findChild<QPushButton*>()->width(), 120},
             Case{"message least width", message.width(), 420},
         }) {
        SCOPED_TRACE(c.what);
        // Odd sizes have no exact half: 401 gives 200.5, so both 200 and 201 are accepted.
        EXPECT_NEAR(c.at_half, c.full / 2.0, 1.0);
    }
    // The phase window still opens wide enough for every column (921 px at 50 %) where the
    // screen has room for them.
    EXPECT_EQ(phase->width(), std::min(921, phase->screen()->availableGeometry().width() - 16));
    // Nothing they hold is cut: each window has the room its content needs.
    for (QWidget* top :
         std::initializer_list<QWidget*>{playbook, capacity, phase, find, &message}) {
        SCOPED_TRACE(top->windowTitle().toStdString());
        // Asks the layout what its content needs at least. A window below that size would squeeze
        // or cut its widgets even if its own size were exactly half.
        const QSize needed = top->layout()->totalMinimumSize();
        EXPECT_LE(needed.width(), top->width());
        EXPECT_LE(needed.height(), top->height());
    }
    // Half of 170 is 85; the bound of 102 leaves some room for text that shrinks less than the
    // spaces around it.
    EXPECT_LE(find->height(), 170 * 0.6);
    // The capacity window opens at half its width unless its controls need more.
    EXPECT_EQ(capacity->width(), std::max(640, capacity->layout()->totalMinimumSize().width()));
    for (PlaybookRow* row : rows) {
        // Only direct children are taken, because their geometry is relative to the row. A nested
        // widget's numbers would be relative to its own parent and not comparable with the row's
        // height.
        for (QWidget* cell : row->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            EXPECT_LE(cell->geometry().bottom(), row->height())
                << cell->accessibleName().toStdString();
        }
        // A row may have no operator box, in which case the pointer is null and there is nothing
        // to compare.
        if (QComboBox* combo = row->operator_combo()) {
            EXPECT_LE(combo->height(), row->height());
        }
    }

    // Back at 100 %, the open windows take their full sizes again.
    w->_view_set_zoom(QStringLiteral("100%"));
    QCoreApplication::processEvents();
    // These windows were built at 50 %, so their full sizes cannot come from remembered numbers of
    // an earlier 100 %; they have to be worked out anew from the factor.
    EXPECT_EQ(playbook->minimumSize(), QSize(1100, 660));
    EXPECT_EQ(playbook->rows().front()->height(), 46);
    EXPECT_EQ(list->horizontalHeader()->sectionSize(6), 401);
    EXPECT_EQ(list->rowHeight(0), 50);
    EXPECT_EQ(capacity->days_field()->width(), 70);
    playbook->close();
    capacity->close();
    phase->close();
    find->close();
    close(w);
}

TEST_F(ZoomTest, ChartLabelsAndTheirMarginsShrinkWithTheText) {
    wait_started();
    WorkbookWindow* w = new_window();
    ASSERT_NE(w, nullptr);
    ThroughputChart* chart = maximised_on_model_tab(w)->model_app()->chart();
    QTRY_VERIFY(w->isMaximized());
    // The room the y axis's tick labels take at the left of the plot.
    auto label_room = [chart] {
        // Replots at once, since the axis margins are recomputed during a replot and would
        // otherwise still be those of the previous zoom.
        chart->replot(QCustomPlot::rpImmediateRefresh);
        return chart->axisRect()->margins().left();
    };
    const int full = label_room();
    // Makes sure the labels take up real room at full size; with a margin near zero the comparison
    // at 50 % would mean nothing.
    ASSERT_GT(full, 10);
    w->_view_set_zoom(QStringLiteral("50%"));
    QCoreApplication::processEvents();
    // Text does not shrink quite in step (hinting), so not all of the way to a half.
    EXPECT_LE(label_room(), 0.65 * full) << full;
    w->_view_set_zoom(QStringLiteral("100%"));
    QCoreApplication::processEvents();
    // The margin has to come back to where it started, which shows that no rest of the smaller
    // font is left in the chart.
    EXPECT_NEAR(label_room(), full, 1.0);
    close(w);
}

// The Models entry only shows a notice. The test takes the file text, the grid rows and the chosen
// model before the command and compares all three afterwards, so a side effect in the file or in
// the window would be noticed.
TEST_F(EditCommandsTest, ModelsNoticeChangesNothing) {
    const QString path = file("line.zal");
    boost::json::object book;
    book["models"] = boost::json::object{{"Line A", test::worked_example_model()}};
    save_json_file(path.toStdString(), book);
    const std::string before = test::text_of(path);
    WorkbookWindow* w = open_window(path);
    ASSERT_NE(w, nullptr);
    w->db_app()->choose_process(QStringLiteral("Line A"));
    const QList<QStringList> rows = w->db_app()->sheet()->rows();
    w->action(QStringLiteral("_edit_models"))->trigger();
    const auto shown = dialogs_.messages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].kind, QStringLiteral("info"));
    EXPECT_EQ(shown[0].title, QStringLiteral("Models"));
    EXPECT_EQ(shown[0].text, QStringLiteral("Models manager: pending connection to the JSON "
                                            "backend (rename / delete)."));
    EXPECT_EQ(w->db_app()->sheet()->rows(), rows);
    EXPECT_EQ(w->db_app()->current_model_name(), QStringLiteral("Line A"));
    EXPECT_EQ(test::text_of(path), before);
    // The workbook was opened from a file and nothing changed it, so the exit is expected to pass
    // without a question and no answer is queued.
    w->_file_exit();
    settle();
}

} // namespace
