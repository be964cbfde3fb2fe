/*
 * Drives a real StartPage through its public calls and simulated mouse input, with a FakeHost
 * standing in for the workbook manager and a scripted service answering its dialogs. The fixture
 * points the program's resource directory at a temporary folder, so the recent files list is a
 * JSON file that tests write before or during a run and read back afterwards. The page is built on
 * first use, which lets a test prepare that file or change global settings first. Once the event
 * loop has run and the splash has closed, tests act on widgets found by object name or text, then
 * check the host's counters, the rows, the stored file or the dialog messages. Settings, the
 * splash minimum, the resource directory and PATH are shared by the whole process, so whatever
 * changes them must put them back.
 */
#include "start/start_page.h"
#include "start/start_widgets.h"
#include "support/scripted_dialog_service.h"
#include "widgets/app_paths.h"
#include "widgets/pill_button.h"
#include "widgets/theme.h"

#include "support/temp_dir.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

using zal::StartPage;
using zal::test::read_text;
using zal::test::write_text;

// A manager that records what the page asked of it.
class FakeHost : public zal::StartPageHost {
public:
    // The request is counted even when null is returned, so a test can tell "asked and refused"
    // from "never asked". The pointer is to a member of this fake, which keeps ownership.
    QWidget* new_workbook() override {
        ++news;
        return give_window ? &window : nullptr;
    }
    // Besides the path, this keeps a copy of the list file as it was at the moment of the call.
    // Reading the file after the test step could not show whether the entry was written before or
    // after the open.
    QWidget* open_workbook(const QString& path) override {
        opened << path;
        list_when_opened = QString::fromStdString(read_text(list_file.toStdString()));
        return give_window ? &window : nullptr;
    }
    QWidget* open_example_workbook() override {
        ++examples;
        return give_window ? &window : nullptr;
    }
    void on_splash_done() override { ++splash_done; }
    // Counting is all that happens here, so a test can carry on with the same page after a
    // shutdown request and trigger another one.
    void shutdown() override { ++shutdowns; }

    // Chooses between the two outcomes the page must tell apart: true hands back a window, and the
    // page hides; false returns null, and the page stays up. It can be switched in the middle of a
    // test.
    bool give_window = true;
    int news = 0;
    int examples = 0;
    int splash_done = 0;
    int shutdowns = 0;
    QStringList opened;
    // Must hold the list's path before open_workbook() is called; SetUp fills it in.
    QString list_file;
    QString list_when_opened;
    QWidget window;
};

// Gives each test its own temporary folder, host and dialog script. The page holds on to the host
// and dialogs passed to it, so they have to outlive it.
class StartPageTest : public ::testing::Test {
protected:
    // The temporary folder starts without images, so by default tests see the fallback for each
    // missing picture. A splash minimum of 0 keeps tests from waiting out the usual display time.
    void SetUp() override {
        zal::set_resource_dir(res());
        zal::set_splash_minimum_ms(0);
        host_.list_file = list();
    }
    void TearDown() override {
        // The page goes first, while the overrides it was built under are still in force. The two
        // calls after it undo SetUp's process-wide changes so that they do not reach the next
        // test.
        page_.reset();
        zal::set_splash_minimum_ms(std::nullopt);
        zal::set_resource_dir({});
        EXPECT_EQ(dialogs_.unanswered(), QStringList());
    }

    // Built on the first call and reused afterwards. Anything the constructor should see, such as
    // a stored list or another resource directory, must therefore be set up before the first call
    // to this or started().
    StartPage& page() {
        if (!page_) {
            page_ = std::make_unique<StartPage>(host_, dialogs_);
        }
        return *page_;
    }
    // Runs the event loop until the splash has closed and the page is up. The check is an EXPECT
    // because GoogleTest's ASSERT macros need a function returning void; on a timeout the test
    // goes on and fails further down as well.
    StartPage& started() {
        StartPage& p = page();
        EXPECT_TRUE(QTest::qWaitFor([&p] { return p.isVisible(); }, zal::test::WAIT_MS));
        return p;
    }

    QString res() const { return QString::fromStdString(dir_.path().string()); }
    QString list() const { return res() + QStringLiteral("/recent_files.json"); }
    // Writes the text as given, with no JSON check, and replaces the file behind the page's back.
    // The page shows the change only when it next reads the list.
    void store(const std::string& text) const { write_text(list().toStdString(), text); }
    std::string stored() const { return read_text(list().toStdString()); }

    // The texts of the labels under `w`, in creation order.
    static QStringList texts(const QWidget* w) {
        // The search goes through all levels below the widget and includes hidden ones. Labels
        // without text are left out, so one that shows a picture instead of its fallback glyph
        // does not appear here.
        QStringList out;
        for (const QLabel* l : w->findChildren<QLabel*>()) {
            if (!l->text().isEmpty()) {
                out << l->text();
            }
        }
        return out;
    }
    QStringList row_names(StartPage& p) const {
        QStringList out;
        for (QWidget* row : p.recent_rows()) {
            // The name is the first label with text in a row, as in {"f0.zal", "/p"}. value(0)
            // yields an empty string for a row without any text, where indexing would be out of
            // range. The placeholder row of an empty list yields its message.
            out << texts(row).value(0);
        }
        return out;
    }
    // Compares the whole text, not a part of it, and returns the first match at any depth, or null
    // when there is none. Rows each have an "Open" button, so pass the row, not the page, to reach
    // a particular one.
    static zal::PillButton* button(QWidget* w, const QString& text) {
        for (auto* b : w->findChildren<zal::PillButton*>()) {
            if (b->text() == text) {
                return b;
            }
        }
        return nullptr;
    }
    // A click where the user would put it: through the window, so the widget under the mouse
    // decides who gets it.
    static void click_at(QWidget* target, QPoint local) {
        // The point is converted from the target's coordinates to the window's because the event
        // is sent to the native window. windowHandle() is null until that native window exists, so
        // the page has to have been shown.
        QWidget* top = target->window();
        QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, target->mapTo(top, local));
    }
    static void enter(QWidget* w) {
        // Sent straight to the widget, so the real pointer's position plays no part. sendEvent()
        // returns after the event is handled, which is why colours can be checked on the very next
        // line.
        QEnterEvent e(QPointF(5, 5), w->mapToGlobal(QPointF(5, 5)), w->mapToGlobal(QPointF(5, 5)));
        QApplication::sendEvent(w, &e);
    }
    static void leave(QWidget* w) {
        QEvent e(QEvent::Leave);
        QApplication::sendEvent(w, &e);
    }

    // Members are destroyed in reverse order, so the page would go before the dialogs and host it
    // refers to, and the folder last, even without TearDown's reset. Keep page_ at the end.
    zal::test::TempDir dir_;
    FakeHost host_;
    zal::ScriptedDialogService dialogs_;
    std::unique_ptr<StartPage> page_;
};

TEST_F(StartPageTest, BuildsHiddenAndAppearsWhenTheSplashHasClosed) {
    StartPage& p = page();
    EXPECT_FALSE(p.isVisible());
    EXPECT_EQ(p.windowTitle(), QStringLiteral("Zalvenn"));
    EXPECT_EQ(p.size(), QSize(1280, 800));
    EXPECT_EQ(p.minimumSize(), p.maximumSize());
    ASSERT_NE(p.splash(), nullptr);
    EXPECT_EQ(p.splash()->min_display_ms(), 0);
    // Checked before the event loop has run: building the page must not report the splash as done
    // by itself. The wait on the next line runs the loop and lets the splash close.
    EXPECT_EQ(host_.splash_done, 0);
    QTRY_COMPARE(host_.splash_done, 1);
    EXPECT_TRUE(p.isVisible());
    EXPECT_EQ(p.active_menu(), QStringLiteral("Start"));
    EXPECT_EQ(p.recents_path(), list());
}

TEST_F(StartPageTest, TheSplashGetsTheUsualMinimumAndTheTwoPreloadTasks) {
    // Clears SetUp's override of 0 before the page is built, so the splash takes its normal
    // minimum of 1700 ms.
    zal::set_splash_minimum_ms(std::nullopt);
    StartPage& p = page();
    EXPECT_EQ(p.splash()->min_display_ms(), 1700);
    const auto tasks = p._build_splash_preload_tasks();
    ASSERT_EQ(tasks.size(), 2u);
    EXPECT_EQ(tasks[0].label, QStringLiteral("Loading branding"));
    EXPECT_EQ(tasks[1].label, QStringLiteral("Loading recent files"));
    // Written after the page was built, then the second task is run by hand. The entry can then
    // only come from the task reading the file. It has no name of its own, so "later.zal" must be
    // taken from the end of the path.
    store("[{\"path_full\": \"/later.zal\"}]");
    tasks[1].action();
    ASSERT_EQ(p.recent_files().size(), 1u);
    EXPECT_EQ(p.recent_files()[0].name, QStringLiteral("later.zal"));
}

TEST_F(StartPageTest, CloseShowsTheExitViewFirstAndEndsTheProgramTheSecondTime) {
    StartPage& p = started();
    // With Start active, a close request is turned into a change of view and nothing is shut down.
    // The second request arrives while Exit is active and goes through to the host.
    p.close();
    EXPECT_EQ(p.active_menu(), QStringLiteral("Exit"));
    EXPECT_TRUE(p.view(QStringLiteral("Exit"))->isVisible());
    EXPECT_EQ(host_.shutdowns, 0);
    p.close();
    EXPECT_EQ(host_.shutdowns, 1);

    // "Yes" goes the same way; "No" goes back to Start.
    p._show_view(QStringLiteral("Exit"));
    button(p.view(QStringLiteral("Exit")), QStringLiteral("Yes"))->click();
    EXPECT_EQ(host_.shutdowns, 2);
}

TEST_F(StartPageTest, NoReturnsToStartWithTheListReadAgain) {
    StartPage& p = started();
    QWidget* start = p.view(QStringLiteral("Start"));
    p._show_view(QStringLiteral("Exit"));
    // No list was stored before the start, so the "b.zal" row expected below can only appear if
    // going back to Start reads the file again.
    store("[{\"path_full\": \"/meanwhile/b.zal\"}]");
    button(p.view(QStringLiteral("Exit")), QStringLiteral("No"))->click();
    EXPECT_EQ(p.active_menu(), QStringLiteral("Start"));
    EXPECT_EQ(p.view(QStringLiteral("Start")), start) << "views are built once and kept";
    EXPECT_FALSE(p.view(QStringLiteral("Exit"))->isVisible());
    EXPECT_EQ(row_names(p), QStringList{QStringLiteral("b.zal")});
}

TEST_F(StartPageTest, OnlyTheActiveNavigationItemIsMarkedAndOnlyInactiveOnesReactToTheMouse) {
    StartPage& p = started();
    zal::NavItem* start = p.nav_item(QStringLiteral("Start"));
    zal::NavItem* features = p.nav_item(QStringLiteral("Features & Tutorials"));
    // The active item is drawn with a frame, an indicator and white text. An inactive one has the
    // first two fully transparent, which is why alpha is compared there instead of a colour.
    EXPECT_EQ(start->frame_color(), zal::hex("#3A3F45"));
    EXPECT_EQ(start->indicator_color(), zal::hex("#2FA4C7"));
    EXPECT_EQ(start->line_color(), zal::hex("#4A5158"));
    EXPECT_EQ(start->label_color(), zal::hex("#FFFFFF"));
    EXPECT_EQ(features->frame_color().alpha(), 0);
    EXPECT_EQ(features->indicator_color().alpha(), 0);
    EXPECT_EQ(features->label_color(), zal::hex("#E6EAF0"));

    enter(features);
    EXPECT_EQ(features->frame_color(), zal::hex("#2FA4C7"));
    leave(features);
    EXPECT_EQ(features->frame_color().alpha(), 0);
    // Hovering the active item must leave its frame at #3A3F45, not switch it to the #2FA4C7 used
    // for inactive ones.
    enter(start);
    EXPECT_EQ(start->frame_color(), zal::hex("#3A3F45"));
    leave(start);

    // A click on the label, which lets the mouse through to its item.
    click_at(features->text_label(), QPoint(5, 5));
    EXPECT_EQ(p.active_menu(), QStringLiteral("Features & Tutorials"));
    EXPECT_TRUE(features->is_active());
    EXPECT_FALSE(start->is_active());
    EXPECT_EQ(start->frame_color().alpha(), 0);
}

TEST_F(StartPageTest, ActionCardsReactAnywhereOnThemWithTheHandCursor) {
    StartPage& p = started();
    auto* card = p.findChild<zal::ClickSurface*>(QStringLiteral("new_model_card"));
    ASSERT_NE(card, nullptr);
    enter(card);
    EXPECT_EQ(card->fill(), zal::hex("#EEF5FF"));
    // The hand cursor is set on the page, not just on the card, so it is the page's cursor that
    // has to return to the arrow when the mouse leaves.
    EXPECT_EQ(p.cursor().shape(), Qt::PointingHandCursor);
    leave(card);
    EXPECT_EQ(card->fill(), zal::hex("#F7F9FC"));
    EXPECT_EQ(p.cursor().shape(), Qt::ArrowCursor);

    host_.give_window = false;
    // Clicks the icon, a child label, to show that the press still reaches the card around it. The
    // later click at (300, 90) hits the card at another spot.
    click_at(card->findChild<QLabel*>(QStringLiteral("card_icon")), QPoint(10, 10));
    EXPECT_EQ(host_.news, 1);
    EXPECT_TRUE(p.isVisible()) << "no window: the page stays";
    host_.give_window = true;
    // Puts the card back into its hover look before the click. No leave event is sent afterwards,
    // so the look and the cursor have to be reset by hiding the page.
    enter(card);
    click_at(card, QPoint(300, 90));
    EXPECT_EQ(host_.news, 2);
    EXPECT_FALSE(p.isVisible());
    EXPECT_FALSE(card->is_hovered()) << "hidden under the mouse: the hover look goes";
    EXPECT_EQ(p.cursor().shape(), Qt::ArrowCursor);
}

TEST_F(StartPageTest, OpenModelListsTheFileBeforeOpeningItAndStaysUpWhenItFails) {
    StartPage& p = started();
    host_.give_window = false;
    // Queues the path that the file dialog will answer with, so it has to come before the click
    // that opens the dialog.
    dialogs_.queue_path(QStringLiteral("/data/plan.txt"));
    p.findChild<zal::ClickSurface*>(QStringLiteral("open_model_card"))->click();
    EXPECT_EQ(host_.opened, QStringList{QStringLiteral("/data/plan.txt")});
    // The copy taken inside open_workbook() already holds the path, so the entry was saved first.
    // It also stays in the list when no window comes back, as the row check below shows.
    EXPECT_NE(host_.list_when_opened.indexOf(QStringLiteral("/data/plan.txt")), -1);
    EXPECT_TRUE(p.isVisible());
    EXPECT_EQ(row_names(p), QStringList{QStringLiteral("plan.txt")});

    // An empty path is how the scripted dialog reports that the user cancelled.
    dialogs_.queue_path(QString());
    p._open_file();
    EXPECT_EQ(host_.opened.size(), 1) << "cancelled: nothing opened";
}

TEST_F(StartPageTest, RecentRowsShowEightAndOpenMovesTheEntryToTheTop) {
    // Thirty entries exceed both limits tested here: 8 rows on the page and 24 entries in the
    // saved file.
    std::string many = "[";
    for (int i = 0; i < 30; ++i) {
        many +=
            (i ? "," : "") + std::string("{\"path_full\": \"/p/f") + std::to_string(i) + ".zal\"}";
    }
    store(many + "]");
    StartPage& p = started();
    ASSERT_EQ(p.recent_rows().size(), 8);
    EXPECT_EQ(texts(p.recent_rows()[0]),
              (QStringList{QStringLiteral("f0.zal"), QStringLiteral("/p")}));

    // Index 3 holds f3.zal. After it is opened the order should start f3, f0, with the old first
    // entry pushed down by one.
    QWidget* fourth = p.recent_rows()[3];
    zal::PillButton* open = button(fourth, QStringLiteral("Open"));
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->accessibleName(), QStringLiteral("Open f3.zal"));
    open->click();
    EXPECT_EQ(host_.opened, QStringList{QStringLiteral("/p/f3.zal")});
    EXPECT_FALSE(p.isVisible());
    p.show_page();
    // Objects released with deleteLater() stay alive until the event loop handles them. Handling
    // them here keeps old row widgets from lingering while the rows are checked again.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(row_names(p).mid(0, 2),
              (QStringList{QStringLiteral("f3.zal"), QStringLiteral("f0.zal")}));
    EXPECT_EQ(p.recent_rows().size(), 8);
    const std::string file = stored();
    // Every entry is one flat JSON object, so counting opening braces counts entries. Opening f3
    // moves an existing entry and adds none, and the 30 stored ones are cut to 24.
    EXPECT_EQ(std::count(file.begin(), file.end(), '{'), 24);

    p._open_recent_path(QString());
    EXPECT_EQ(host_.opened.size(), 1) << "an empty path does nothing";
}

TEST_F(StartPageTest, ALongNameIsCutSoEveryOpenButtonStaysInReach) {
    // One slash and 89 letters make 90 characters; 103 letters and ".zal" make 107. The asserts
    // below guard these lengths, since the check on the shortened text compares against 107.
    const std::string folder = "/" + std::string(89, 'f');
    const std::string name = std::string(103, 'n') + ".zal";
    ASSERT_EQ(folder.size(), 90u);
    ASSERT_EQ(name.size(), 107u);
    // The long entry sits between two short ones, so row 1 is the cut one, while rows 0 and 2 show
    // that their buttons are not pushed out by it.
    store("[{\"path_full\": \"/short/a.zal\"}, {\"path_full\": \"" + folder + "/" + name +
          "\"}, {\"path_full\": \"/short/b.zal\"}]");
    StartPage& p = started();
    ASSERT_EQ(p.recent_rows().size(), 3);
    auto* scroll = p.findChild<QScrollArea*>(QStringLiteral("recent_scroll"));
    ASSERT_NE(scroll, nullptr);
    QTRY_VERIFY(p.recent_rows()[1]->width() > 0);
    // The scroll area's visible part in page coordinates. Each button is mapped to the same
    // coordinates below, so a row grown wider than the view would put its button outside this
    // rectangle.
    const QRect viewport(scroll->viewport()->mapTo(&p, QPoint(0, 0)), scroll->viewport()->size());
    for (QWidget* row : p.recent_rows()) {
        zal::PillButton* open = button(row, QStringLiteral("Open"));
        ASSERT_NE(open, nullptr);
        const QRect at(open->mapTo(&p, QPoint(0, 0)), open->size());
        EXPECT_TRUE(viewport.contains(at)) << open->accessibleName().toStdString();
        EXPECT_TRUE(p.rect().contains(at));
    }

    const QString full = QString::fromStdString(folder + "/" + name);
    QWidget* row = p.recent_rows()[1];
    auto* shown_name = row->findChild<QLabel*>(QStringLiteral("recent_name"));
    auto* shown_folder = row->findChild<QLabel*>(QStringLiteral("recent_folder"));
    ASSERT_TRUE(shown_name && shown_folder);
    // The ellipsis must stand before the end of the name: the text has to be shorter than 107
    // characters and still finish with ".zal", so the file type stays readable.
    EXPECT_TRUE(shown_name->text().contains(QStringLiteral("\u2026")));
    EXPECT_LT(shown_name->text().size(), 107);
    EXPECT_TRUE(shown_name->text().endsWith(QStringLiteral(".zal")));
    for (QLabel* l : {shown_name, shown_folder}) {
        // Measures the shortened text in the label's own font, so it proves that nothing is
        // clipped at the edge, which the ellipsis alone would not.
        EXPECT_LE(l->fontMetrics().horizontalAdvance(l->text()), l->width());
    }
    for (QWidget* w :
         {row, static_cast<QWidget*>(shown_name), static_cast<QWidget*>(shown_folder)}) {
        EXPECT_EQ(w->toolTip(), full);
    }
    // Shortening affects just what is drawn. A screen reader still gets the whole file name, and
    // the full path as the description.
    auto* read = QAccessible::queryAccessibleInterface(shown_name);
    EXPECT_EQ(read->text(QAccessible::Name), QString::fromStdString("File name, " + name));
    EXPECT_EQ(read->text(QAccessible::Description), full);
    EXPECT_EQ(row->accessibleDescription(), full);

    // Short names are shown whole.
    EXPECT_EQ(p.recent_rows()[0]->findChild<QLabel*>(QStringLiteral("recent_name"))->text(),
              QStringLiteral("a.zal"));
}

TEST_F(StartPageTest, BackOnTheStartPageTheNewestFilesAreInView) {
    std::string many = "[";
    for (int i = 0; i < 8; ++i) {
        if (i > 0) {
            many += ',';
        }
        many += "{\"path_full\": \"/p/g";
        many += std::to_string(i);
        many += ".zal\"}";
    }
    store(many + "]");
    StartPage& p = started();
    auto* scroll = p.findChild<QScrollArea*>(QStringLiteral("recent_scroll"));
    ASSERT_NE(scroll, nullptr);
    QScrollBar* bar = scroll->verticalScrollBar();
    // The layout needs the event loop to settle. A maximum above 0 means the eight rows are taller
    // than the view; without that, the scroll checks below would pass with nothing to scroll.
    QTRY_VERIFY(bar->maximum() > 0);
    // Looks up the first row on each call, because opening a file and coming back can change which
    // row is first. The whole row has to lie inside the view, not just its top edge.
    auto first_row_in_view = [&] {
        QWidget* first = p.recent_rows()[0];
        const QRect at(first->mapTo(scroll->viewport(), QPoint(0, 0)), first->size());
        return first->isVisible() && scroll->viewport()->rect().contains(at);
    };

    // Scrolled down, then a new workbook; File > Start Menu brings the page back.
    bar->setValue(bar->maximum());
    p.findChild<zal::ClickSurface*>(QStringLiteral("new_model_card"))->click();
    EXPECT_FALSE(p.isVisible());
    p.show_page();
    EXPECT_EQ(bar->value(), 0);
    QTRY_VERIFY(first_row_in_view());

    // The same after opening the last file, which comes first on the way back.
    bar->setValue(bar->maximum());
    // Row 7 is the last of the eight, g7.zal. Opening it makes it the newest, so the view must
    // return to the top for the user to see it.
    button(p.recent_rows()[7], QStringLiteral("Open"))->click();
    EXPECT_FALSE(p.isVisible());
    p.show_page();
    QTRY_COMPARE(row_names(p).value(0), QStringLiteral("g7.zal"));
    EXPECT_EQ(bar->value(), 0);
    QTRY_VERIFY(first_row_in_view());
}

TEST_F(StartPageTest, ClearListEmptiesTheRowsAndTheFile) {
    store("[{\"path_full\": \"/a.zal\"}, {\"path_full\": \"/b.zal\"}]");
    StartPage& p = started();
    ASSERT_EQ(p.recent_rows().size(), 2);
    button(p.view(QStringLiteral("Start")), QStringLiteral("Clear List"))->click();
    // Clearing leaves an empty JSON array in the file and does not remove the file.
    EXPECT_EQ(stored(), "[]");
    EXPECT_TRUE(p.recent_files().empty());
    // The list itself is empty but one row remains: the placeholder with the message checked
    // below.
    ASSERT_EQ(p.recent_rows().size(), 1);
    EXPECT_EQ(texts(p.recent_rows()[0]), QStringList{QStringLiteral("No recent files yet.")});
}

TEST_F(StartPageTest, WithEveryImageMissingEachPlaceShowsItsFallback) {
    StartPage& p = started();
    p._show_view(QStringLiteral("Features & Tutorials"));
    // Taken from the whole page, so glyphs in the navigation and in views that are not showing are
    // counted too.
    QStringList all = texts(&p);
    EXPECT_TRUE(all.contains(QStringLiteral("Brevant")));
    EXPECT_EQ(all.count(QStringLiteral("\u25CF")), 3);
    EXPECT_EQ(all.count(QStringLiteral("\u25C6")), 2);
    EXPECT_EQ(all.count(QStringLiteral("\u2022")), 6);
    auto* picture = p.findChild<QLabel*>(QStringLiteral("tutorials_image"));
    EXPECT_EQ(picture->text(), QStringLiteral("\u25B6"));
    EXPECT_EQ(p.findChild<QWidget*>(QStringLiteral("tutorials_picture"))->cursor().shape(),
              Qt::PointingHandCursor);
}

TEST_F(StartPageTest, WithTheProgramsImagesEveryPlaceShowsItsPicture) {
    // Has to come before started(), which builds the page; it replaces the empty temporary folder
    // chosen in SetUp.
    zal::set_resource_dir({}); // the build puts assets/ beside the test programs
    StartPage& p = started();
    p._show_view(QStringLiteral("Features & Tutorials"));
    const QStringList all = texts(&p);
    // The list holds one string per label and contains() matches a whole string, so this looks for
    // labels that show just the fallback.
    for (const char* glyph : {"Brevant", "\u25CF", "\u25C6", "\u2022"}) {
        EXPECT_FALSE(all.contains(QString::fromUtf8(glyph))) << glyph;
    }
    EXPECT_FALSE(p.findChild<QLabel*>(QStringLiteral("tutorials_image"))->pixmap().isNull());
    EXPECT_FALSE(p.image(QStringLiteral("Sidebar_exit.png")).isNull());
    p._preload_brand_assets();
    // A size after "@" in the key asks for the picture scaled to it: here 520 wide.
    EXPECT_EQ(p.image(QStringLiteral("Logo Splash Screen.png@520x150")).width(), 520);
}

TEST_F(StartPageTest, TheTutorialsPictureIsShownWholeInsideItsCard) {
    zal::set_resource_dir({}); // the program's own picture
    StartPage& p = started();
    p._show_view(QStringLiteral("Features & Tutorials"));
    auto* card = p.findChild<QWidget*>(QStringLiteral("tutorials_card"));
    auto* frame = p.findChild<QWidget*>(QStringLiteral("tutorials_picture"));
    ASSERT_TRUE(card && frame);
    QTRY_VERIFY(frame->isVisible());
    EXPECT_EQ(frame->size(), QSize(430, 195));
    const QRect in_card(frame->mapTo(card, QPoint(0, 0)), frame->size());
    // Shrinking the card's rectangle by one pixel on each side keeps the picture off the card's
    // outermost pixels as well as inside it.
    EXPECT_TRUE(card->rect().adjusted(1, 1, -1, -1).contains(in_card))
        << "picture at " << in_card.y() << ".." << in_card.bottom() << ", card " << card->height()
        << " high";
    // Equal regions mean that no parent clips the picture and no other widget covers part of it,
    // which the rectangle checks alone would miss.
    EXPECT_EQ(frame->visibleRegion(), QRegion(frame->rect()));
    const QRect in_page(frame->mapTo(&p, QPoint(0, 0)), frame->size());
    EXPECT_TRUE(p.rect().contains(in_page));
    // Both cards stay of one height.
    EXPECT_EQ(p.findChild<QWidget*>(QStringLiteral("features_card"))->height(), card->height());
}

// The desktop's opener replaced by a script that notes each address it is given and answers
// with `exit_code`, as the real one does when it found (0) or found no (3) program.
class FakeDesktopOpener {
public:
    // Qt's desktop opener on Linux can hand addresses to xdg-open, found through PATH. Create this
    // object before the page is asked to open anything, and keep it alive until the last address
    // has been noted, because its destructor restores PATH.
    FakeDesktopOpener(const QString& dir, int exit_code) : log_(dir + QStringLiteral("/opened")) {
        QDir(dir).mkpath(QStringLiteral("bin"));
        const QString script = dir + QStringLiteral("/bin/xdg-open");
        // Appends one line per call, so repeated opens add up in order. With exit code 3, for
        // instance, the script writes its first argument to the log and ends with "exit 3".
        write_text(script.toStdString(), "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" +
                                             log_.toStdString() + "'\nexit " +
                                             std::to_string(exit_code) + "\n");
        // A newly written file is not executable; without this permission the script could not be
        // run as a program.
        QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ExeOwner);
        old_path_ = qgetenv("PATH");
        // The script's folder goes in front of the old value so that it is found before an
        // installed xdg-open, while sh and other tools can still be found.
        qputenv("PATH", (dir + QStringLiteral("/bin:")).toLocal8Bit() + old_path_);
    }
    ~FakeDesktopOpener() { qputenv("PATH", old_path_); }

    // The addresses it was asked to open, once it has written them.
    QStringList opened() const {
        // Each address ends with a newline, so a plain split would leave an empty last piece;
        // skipping empty parts keeps the count equal to the number of calls. The script runs as a
        // separate process, so callers wait for a count to be reached.
        return QString::fromStdString(read_text(log_.toStdString()))
            .split(u'\n', Qt::SkipEmptyParts);
    }

private:
    QString log_;
    QByteArray old_path_;
};

TEST_F(StartPageTest, ThePictureOpensTheShippedTutorialsPageUnlessTheSettingNamesAnother) {
    FakeDesktopOpener desktop(res(), 0);
    // Stored settings outlive a single test, so the key is removed first to make the shipped page
    // the starting case.
    QSettings().remove(QLatin1StringView(zal::TUTORIALS_URL_KEY));
    QDir(res()).mkpath(QStringLiteral("tutorials"));
    write_text((res() + QStringLiteral("/tutorials/index.html")).toStdString(), "<html></html>");

    StartPage& p = started();
    p._show_view(QStringLiteral("Features & Tutorials"));
    auto* picture = p.findChild<zal::ClickSurface*>(QStringLiteral("tutorials_picture"));
    click_at(picture->findChild<QLabel*>(QStringLiteral("tutorials_image")), QPoint(200, 90));
    QTRY_COMPARE(desktop.opened().size(), 1);
    EXPECT_EQ(QUrl(desktop.opened()[0]),
              QUrl::fromLocalFile(res() + QStringLiteral("/tutorials/index.html")));

    struct Case {
        const char* setting;
        QUrl expected;
    };
    // A web address is used as it stands. Blank text and a "javascript:" address both fall back to
    // the shipped page.
    const Case cases[] = {
        {"https://example.org/zalvenn/tutorials",
         QUrl(QStringLiteral("https://example.org/zalvenn/tutorials"))},
        {"  ", QUrl::fromLocalFile(res() + QStringLiteral("/tutorials/index.html"))},
        {"javascript:alert(1)",
         QUrl::fromLocalFile(res() + QStringLiteral("/tutorials/index.html"))},
    };
    for (const auto& c : cases) {
        QSettings().setValue(QLatin1StringView(zal::TUTORIALS_URL_KEY),
                             QString::fromUtf8(c.setting));
        EXPECT_EQ(zal::tutorials_url(), c.expected) << c.setting;
    }
    QSettings().setValue(QLatin1StringView(zal::TUTORIALS_URL_KEY),
                         QStringLiteral("https://example.org/t"));
    // The same page and picture are used after the setting has changed, so the address must be
    // looked up at each click and not kept from when the view was built.
    picture->click();
    QTRY_COMPARE(desktop.opened().size(), 2);
    EXPECT_EQ(desktop.opened()[1], QStringLiteral("https://example.org/t"));
    // Gives pending events a chance to raise an error message before the check that there is none.
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialogs_.messages().empty());

    // The shipped page is gone: the user is told, nothing opens.
    QSettings().remove(QLatin1StringView(zal::TUTORIALS_URL_KEY));
    QFile::remove(res() + QStringLiteral("/tutorials/index.html"));
    picture->click();
    // Checked without waiting: a missing file is reported within the click itself, unlike an
    // opener that fails later in its own process.
    ASSERT_EQ(dialogs_.messages().size(), 1u);
    EXPECT_EQ(dialogs_.messages()[0].title, QStringLiteral("Tutorials"));
    EXPECT_TRUE(dialogs_.messages()[0].text.startsWith(
        QStringLiteral("Could not open the tutorials page.\n\nDetails: The file '")));
    EXPECT_EQ(desktop.opened().size(), 2);
}

TEST_F(StartPageTest, WhenNoProgramOpensTheTutorialsTheUserIsToldWhereThePageIs) {
    FakeDesktopOpener desktop(res(), 3);
    QSettings().remove(QLatin1StringView(zal::TUTORIALS_URL_KEY));
    QDir(res()).mkpath(QStringLiteral("tutorials"));
    const QString page_file = res() + QStringLiteral("/tutorials/index.html");
    write_text(page_file.toStdString(), "<html></html>");

    StartPage& p = started();
    p._show_view(QStringLiteral("Features & Tutorials"));
    p.findChild<zal::ClickSurface*>(QStringLiteral("tutorials_picture"))->click();
    // The failure is known only after the script has ended, so the message has to be waited for.
    QTRY_COMPARE(dialogs_.messages().size(), 1u);
    EXPECT_EQ(desktop.opened().size(), 1);
    EXPECT_EQ(dialogs_.messages()[0].kind, QStringLiteral("error"));
    EXPECT_EQ(dialogs_.messages()[0].title, QStringLiteral("Tutorials"));
    EXPECT_EQ(dialogs_.messages()[0].text,
              QStringLiteral("Could not open the tutorials page.\n\nDetails: No program on this "
                             "computer opens it. You can open it in a web browser at:\n") +
                  page_file);

    // A web address is given as it stands.
    QSettings().setValue(QLatin1StringView(zal::TUTORIALS_URL_KEY),
                         QStringLiteral("https://example.org/zalvenn/tutorials"));
    p.findChild<zal::ClickSurface*>(QStringLiteral("tutorials_picture"))->click();
    QTRY_COMPARE(dialogs_.messages().size(), 2u);
    EXPECT_TRUE(dialogs_.messages()[1].text.endsWith(
        QStringLiteral("at:\nhttps://example.org/zalvenn/tutorials")));
    QSettings().remove(QLatin1StringView(zal::TUTORIALS_URL_KEY));
}

TEST_F(StartPageTest, ControlsTellAScreenReaderWhatTheyAreAndWhatTheyShow) {
    store("[{\"path_full\": \"/plans/line.zal\"}]");
    StartPage& p = started();
    auto name_of = [](QObject* o) {
        return QAccessible::queryAccessibleInterface(o)->text(QAccessible::Name);
    };
    auto description_of = [](QObject* o) {
        return QAccessible::queryAccessibleInterface(o)->text(QAccessible::Description);
    };
    auto* card = p.findChild<zal::ClickSurface*>(QStringLiteral("open_model_card"));
    EXPECT_EQ(name_of(card), QStringLiteral("Open Model"));
    EXPECT_EQ(description_of(card), QStringLiteral("Open an existing .zal or .json file."));
    EXPECT_EQ(name_of(p.nav_item(QStringLiteral("Exit"))), QStringLiteral("Exit"));
    EXPECT_EQ(description_of(p.nav_item(QStringLiteral("Start"))), QStringLiteral("Current view"));
    EXPECT_EQ(description_of(p.nav_item(QStringLiteral("Exit"))),
              QStringLiteral("Shows the Exit view"));
    QWidget* row = p.recent_rows().at(0);
    EXPECT_EQ(name_of(row), QStringLiteral("Recent file, line.zal"));
    EXPECT_EQ(description_of(row), QStringLiteral("/plans/line.zal"));
    // The labels come in creation order, name before folder. Each announces its role as well as
    // its text, for example "Folder, /plans".
    QStringList label_names;
    for (QLabel* l : row->findChildren<QLabel*>()) {
        label_names << name_of(l);
    }
    EXPECT_EQ(label_names, (QStringList{QStringLiteral("File name, line.zal"),
                                        QStringLiteral("Folder, /plans")}));
    EXPECT_EQ(description_of(button(row, QStringLiteral("Open"))),
              QStringLiteral("/plans/line.zal"));
}

TEST_F(StartPageTest, TheFeaturesViewOffersTheExampleWorkbook) {
    StartPage& p = started();
    p._show_view(QStringLiteral("Features & Tutorials"));
    QWidget* card = p.view(QStringLiteral("Features & Tutorials"))
                        ->findChild<QWidget*>(QStringLiteral("features_card"));
    ASSERT_NE(card, nullptr);
    zal::PillButton* open = button(card, QStringLiteral("Open the example workbook"));
    ASSERT_NE(open, nullptr);
    ASSERT_TRUE(open->isVisible());
    // Whole inside its card, below the six features.
    const QRect in_card(open->mapTo(card, QPoint(0, 0)), open->size());
    EXPECT_TRUE(card->rect().contains(in_card)) << in_card.y() << " + " << in_card.height();
    for (const QLabel* l : card->findChildren<QLabel*>()) {
        // Equal minimum and maximum heights mean the label was given a fixed height, so its text
        // does not decide how tall it should be.
        if (l->minimumHeight() == l->maximumHeight()) {
            continue; // a badge of its own size
        }
        // A label with wrapped text needs a height that depends on the width it was really given;
        // for the others the size hint is enough. A smaller actual height means the layout has cut
        // off text to make room for the button.
        const int needed =
            l->hasHeightForWidth() ? l->heightForWidth(l->width()) : l->sizeHint().height();
        EXPECT_GE(l->height(), needed) << "squeezed: " << l->text().toStdString();
    }
    EXPECT_EQ(QAccessible::queryAccessibleInterface(open)->text(QAccessible::Description),
              QStringLiteral("Opens a copy of the example workbook in a new, unsaved window"));

    // Nothing opened: the page stays; a window opened: the page steps aside.
    host_.give_window = false;
    // Clicks through the window at the button's centre, so it would also fail if another widget
    // covered the button.
    click_at(open, open->rect().center());
    EXPECT_EQ(host_.examples, 1);
    EXPECT_TRUE(p.isVisible());
    host_.give_window = true;
    click_at(open, open->rect().center());
    EXPECT_EQ(host_.examples, 2);
    EXPECT_FALSE(p.isVisible());
    EXPECT_TRUE(host_.opened.isEmpty()) << "the example is not a recent file";
}

} // namespace
