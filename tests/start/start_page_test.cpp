#include "start/start_page.h"
#include "start/start_widgets.h"
#include "support/scripted_dialog_service.h"
#include "widgets/app_paths.h"
#include "widgets/pill_button.h"
#include "widgets/theme.h"

#include "support/temp_dir.h"

#include <QAccessible>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QLabel>
#include <QSettings>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace zal::test {

// Takes the addresses the page asks the desktop to open.
class UrlCatcher : public QObject {
    Q_OBJECT

public:
    QList<QUrl> urls;

public Q_SLOTS:
    void open(const QUrl& url) { urls << url; }
};

} // namespace zal::test

namespace {

using zal::StartPage;
using zal::test::read_text;
using zal::test::write_text;

// A manager that records what the page asked of it.
class FakeHost : public zal::StartPageHost {
public:
    QWidget* new_workbook() override {
        ++news;
        return give_window ? &window : nullptr;
    }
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
    void shutdown() override { ++shutdowns; }

    bool give_window = true;
    int news = 0;
    int examples = 0;
    int splash_done = 0;
    int shutdowns = 0;
    QStringList opened;
    QString list_file;
    QString list_when_opened;
    QWidget window;
};

class StartPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        zal::set_resource_dir(res());
        zal::set_splash_minimum_ms(0);
        host_.list_file = list();
    }
    void TearDown() override {
        page_.reset();
        zal::set_splash_minimum_ms(std::nullopt);
        zal::set_resource_dir({});
        EXPECT_EQ(dialogs_.unanswered(), QStringList());
    }

    StartPage& page() {
        if (!page_) {
            page_ = std::make_unique<StartPage>(host_, dialogs_);
        }
        return *page_;
    }
    StartPage& started() {
        StartPage& p = page();
        EXPECT_TRUE(QTest::qWaitFor([&p] { return p.isVisible(); }, zal::test::WAIT_MS));
        return p;
    }

    QString res() const { return QString::fromStdString(dir_.path().string()); }
    QString list() const { return res() + QStringLiteral("/recent_files.json"); }
    void store(const std::string& text) const { write_text(list().toStdString(), text); }
    std::string stored() const { return read_text(list().toStdString()); }

    // The texts of the labels under `w`, in creation order.
    static QStringList texts(const QWidget* w) {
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
            out << texts(row).value(0);
        }
        return out;
    }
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
        QWidget* top = target->window();
        QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, target->mapTo(top, local));
    }
    static void enter(QWidget* w) {
        QEnterEvent e(QPointF(5, 5), w->mapToGlobal(QPointF(5, 5)), w->mapToGlobal(QPointF(5, 5)));
        QApplication::sendEvent(w, &e);
    }
    static void leave(QWidget* w) {
        QEvent e(QEvent::Leave);
        QApplication::sendEvent(w, &e);
    }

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
    EXPECT_EQ(host_.splash_done, 0);
    QTRY_COMPARE(host_.splash_done, 1);
    EXPECT_TRUE(p.isVisible());
    EXPECT_EQ(p.active_menu(), QStringLiteral("Start"));
    EXPECT_EQ(p.recents_path(), list());
}

TEST_F(StartPageTest, TheSplashGetsTheUsualMinimumAndTheTwoPreloadTasks) {
    zal::set_splash_minimum_ms(std::nullopt);
    StartPage& p = page();
    EXPECT_EQ(p.splash()->min_display_ms(), 1700);
    const auto tasks = p._build_splash_preload_tasks();
    ASSERT_EQ(tasks.size(), 2u);
    EXPECT_EQ(tasks[0].label, QStringLiteral("Loading branding"));
    EXPECT_EQ(tasks[1].label, QStringLiteral("Loading recent files"));
    store("[{\"path_full\": \"/later.zal\"}]");
    tasks[1].action();
    ASSERT_EQ(p.recent_files().size(), 1u);
    EXPECT_EQ(p.recent_files()[0].name, QStringLiteral("later.zal"));
}

TEST_F(StartPageTest, CloseShowsTheExitViewFirstAndEndsTheProgramTheSecondTime) {
    StartPage& p = started();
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
    EXPECT_EQ(p.cursor().shape(), Qt::PointingHandCursor);
    leave(card);
    EXPECT_EQ(card->fill(), zal::hex("#F7F9FC"));
    EXPECT_EQ(p.cursor().shape(), Qt::ArrowCursor);

    host_.give_window = false;
    click_at(card->findChild<QLabel*>(QStringLiteral("card_icon")), QPoint(10, 10));
    EXPECT_EQ(host_.news, 1);
    EXPECT_TRUE(p.isVisible()) << "no window: the page stays";
    host_.give_window = true;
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
    dialogs_.queue_path(QStringLiteral("/data/plan.txt"));
    p.findChild<zal::ClickSurface*>(QStringLiteral("open_model_card"))->click();
    EXPECT_EQ(host_.opened, QStringList{QStringLiteral("/data/plan.txt")});
    EXPECT_NE(host_.list_when_opened.indexOf(QStringLiteral("/data/plan.txt")), -1);
    EXPECT_TRUE(p.isVisible());
    EXPECT_EQ(row_names(p), QStringList{QStringLiteral("plan.txt")});

    dialogs_.queue_path(QString());
    p._open_file();
    EXPECT_EQ(host_.opened.size(), 1) << "cancelled: nothing opened";
}

TEST_F(StartPageTest, RecentRowsShowEightAndOpenMovesTheEntryToTheTop) {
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

    QWidget* fourth = p.recent_rows()[3];
    zal::PillButton* open = button(fourth, QStringLiteral("Open"));
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->accessibleName(), QStringLiteral("Open f3.zal"));
    open->click();
    EXPECT_EQ(host_.opened, QStringList{QStringLiteral("/p/f3.zal")});
    EXPECT_FALSE(p.isVisible());
    p.show_page();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(row_names(p).mid(0, 2),
              (QStringList{QStringLiteral("f3.zal"), QStringLiteral("f0.zal")}));
    EXPECT_EQ(p.recent_rows().size(), 8);
    const std::string file = stored();
    EXPECT_EQ(std::count(file.begin(), file.end(), '{'), 24);

    p._open_recent_path(QString());
    EXPECT_EQ(host_.opened.size(), 1) << "an empty path does nothing";
}

TEST_F(StartPageTest, ClearListEmptiesTheRowsAndTheFile) {
    store("[{\"path_full\": \"/a.zal\"}, {\"path_full\": \"/b.zal\"}]");
    StartPage& p = started();
    ASSERT_EQ(p.recent_rows().size(), 2);
    button(p.view(QStringLiteral("Start")), QStringLiteral("Clear List"))->click();
    EXPECT_EQ(stored(), "[]");
    EXPECT_TRUE(p.recent_files().empty());
    ASSERT_EQ(p.recent_rows().size(), 1);
    EXPECT_EQ(texts(p.recent_rows()[0]), QStringList{QStringLiteral("No recent files yet.")});
}

TEST_F(StartPageTest, WithEveryImageMissingEachPlaceShowsItsFallback) {
    StartPage& p = started();
    p._show_view(QStringLiteral("Features & Tutorials"));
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
    zal::set_resource_dir({}); // the build puts assets/ beside the test programs
    StartPage& p = started();
    p._show_view(QStringLiteral("Features & Tutorials"));
    const QStringList all = texts(&p);
    for (const char* glyph : {"Brevant", "\u25CF", "\u25C6", "\u2022"}) {
        EXPECT_FALSE(all.contains(QString::fromUtf8(glyph))) << glyph;
    }
    EXPECT_FALSE(p.findChild<QLabel*>(QStringLiteral("tutorials_image"))->pixmap().isNull());
    EXPECT_FALSE(p.image(QStringLiteral("Sidebar_exit.png")).isNull());
    p._preload_brand_assets();
    EXPECT_EQ(p.image(QStringLiteral("Logo Splash Screen.png@520x150")).width(), 520);
}

TEST_F(StartPageTest, ThePictureOpensTheShippedTutorialsPageUnlessTheSettingNamesAnother) {
    zal::test::UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
    QSettings().remove(QLatin1StringView(zal::TUTORIALS_URL_KEY));
    QDir(res()).mkpath(QStringLiteral("tutorials"));
    write_text((res() + QStringLiteral("/tutorials/index.html")).toStdString(), "<html></html>");

    StartPage& p = started();
    p._show_view(QStringLiteral("Features & Tutorials"));
    auto* picture = p.findChild<zal::ClickSurface*>(QStringLiteral("tutorials_picture"));
    click_at(picture->findChild<QLabel*>(QStringLiteral("tutorials_image")), QPoint(200, 90));
    ASSERT_EQ(catcher.urls.size(), 1);
    EXPECT_EQ(catcher.urls[0],
              QUrl::fromLocalFile(res() + QStringLiteral("/tutorials/index.html")));

    struct Case {
        const char* setting;
        QUrl expected;
    };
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
    picture->click();
    ASSERT_EQ(catcher.urls.size(), 2);
    EXPECT_EQ(catcher.urls[1], QUrl(QStringLiteral("https://example.org/t")));
    EXPECT_TRUE(dialogs_.messages().empty());

    // The shipped page is gone: the user is told, nothing opens.
    QSettings().remove(QLatin1StringView(zal::TUTORIALS_URL_KEY));
    QFile::remove(res() + QStringLiteral("/tutorials/index.html"));
    picture->click();
    EXPECT_EQ(catcher.urls.size(), 2);
    ASSERT_EQ(dialogs_.messages().size(), 1u);
    EXPECT_EQ(dialogs_.messages()[0].title, QStringLiteral("Tutorials"));
    EXPECT_TRUE(dialogs_.messages()[0].text.startsWith(
        QStringLiteral("Could not open the tutorials page.\n\nDetails: The file '")));
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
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
        if (l->minimumHeight() == l->maximumHeight()) {
            continue; // a badge of its own size
        }
        const int needed =
            l->hasHeightForWidth() ? l->heightForWidth(l->width()) : l->sizeHint().height();
        EXPECT_GE(l->height(), needed) << "squeezed: " << l->text().toStdString();
    }
    EXPECT_EQ(QAccessible::queryAccessibleInterface(open)->text(QAccessible::Description),
              QStringLiteral("Opens a copy of the example workbook in a new, unsaved window"));

    // Nothing opened: the page stays; a window opened: the page steps aside.
    host_.give_window = false;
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

#include "start_page_test.moc"
