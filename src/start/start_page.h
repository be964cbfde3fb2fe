#pragma once

#include "start/recent_files.h"
#include "start/splash_screen.h"
#include "widgets/theme.h"

#include <QHash>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <map>
#include <optional>
#include <vector>

class QScrollArea;
class QVBoxLayout;

namespace zal {

class ClickSurface;
class DialogService;
class NavItem;
class UrlOpener;

// What the start page asks of the application manager.
class StartPageHost {
public:
    virtual ~StartPageHost() = default;
    // The new workbook window, or null when none was opened (the manager said why).
    virtual QWidget* new_workbook() = 0;
    virtual QWidget* open_workbook(const QString& path) = 0;
    // A copy of the example workbook in a never-saved window, or null (the manager said why).
    virtual QWidget* open_example_workbook() = 0;
    // The start page has appeared for the first time.
    virtual void on_splash_done() = 0;
    // Ends the program.
    virtual void shutdown() = 0;
};

namespace start_ui {
inline constexpr const char* ACCENT = palette::MODEL_BLUE;
inline constexpr const char* SIDEBAR_BG = palette::SIDEBAR_BG;
inline constexpr const char* SIDEBAR_BORDER = palette::SIDEBAR_BORDER;
inline constexpr const char* SIDEBAR_ACTIVE = palette::SIDEBAR_ACTIVE;
inline constexpr const char* SIDEBAR_HOVER = palette::SIDEBAR_CYAN;
inline constexpr const char* SIDEBAR_INDICATOR = palette::SIDEBAR_CYAN;
inline constexpr const char* SIDEBAR_ACTIVE_LINE = palette::SIDEBAR_ACTIVE_LINE;
inline constexpr const char* SIDEBAR_TEXT = palette::SIDEBAR_TEXT;
inline constexpr const char* SIDEBAR_TEXT_ACTIVE = palette::PANEL_WHITE;
inline constexpr const char* APP_BG = palette::START_APP_BG;
inline constexpr const char* BODY_BG = palette::PANEL_WHITE;
inline constexpr const char* CARD = palette::START_CARD;
inline constexpr const char* CARD_HOVER = palette::CARD_HOVER_BLUE;
inline constexpr const char* CARD_2 = palette::PANEL_WHITE;
inline constexpr const char* TEXT = palette::START_INK;
inline constexpr const char* MUTED = palette::START_MUTED;
inline constexpr const char* BORDER = palette::START_BORDER;
inline constexpr const char* BTN_NEUTRAL = palette::START_NEUTRAL;
inline constexpr const char* BTN_NEUTRAL_HOVER = palette::START_NEUTRAL_HOVER;
inline constexpr const char* VIDEO_BG = palette::VIDEO_FACE;
} // namespace start_ui

inline constexpr char VIEW_START[] = "Start";
inline constexpr char VIEW_FEATURES[] = "Features & Tutorials";
inline constexpr char VIEW_EXIT[] = "Exit";

// The settings key of the tutorials page's address; without it the page shipped with the
// program opens.
inline constexpr char TUTORIALS_URL_KEY[] = "tutorials/url";

// The tutorials page to open: the address in the settings when it is a web or file address,
// otherwise "tutorials/index.html" in the resource folder.
QUrl tutorials_url();

// The minimum display time the start page gives its splash screen; nullopt goes back to the
// usual 1700 ms. Tests that are not about the splash shorten it.
void set_splash_minimum_ms(std::optional<int> ms);

// The program's root window: a sidebar with the three views Start, Features & Tutorials and
// Exit. It builds itself hidden, runs the splash screen and shows itself when that closes.
// Every workbook window is its child.
class StartPage : public QWidget {
    Q_OBJECT

public:
    static constexpr int START_W = 1280;
    static constexpr int START_H = 800;

    StartPage(StartPageHost& manager, DialogService& dialogs);

    // Visible, raised and focused.
    void show_page();

    // New Model: a new workbook; the page steps aside when its window opened.
    void _start_modeling();
    // Open Model: asks for a file, lists it among the recent files, then opens it.
    void _open_file();
    // "Open" on a recent file. By value: the list it may come from is read again on the way.
    void _open_recent_path(QString path);
    // The window's close button and the Exit view's "Yes": the Exit view first, then the end.
    void _on_close();
    void _show_view(const QString& name);
    void _set_active_menu(const QString& name);
    void _push_recent(const QString& path, int limit = RECENT_SHOWN);
    void _clear_recent();
    void _build_recent_items();
    void open_tutorials();
    // "Open the example workbook": a copy of it; the page steps aside when its window opened.
    void open_example();
    std::vector<SplashTask> _build_splash_preload_tasks();
    void _preload_brand_assets();
    void _preload_recent_files();

    const QString& active_menu() const { return active_menu_; }
    const std::vector<RecentEntry>& recent_files() const { return recent_files_; }
    const QString& recents_path() const { return recents_path_; }
    // A view once it has been built, else null.
    QWidget* view(const QString& name) const;
    NavItem* nav_item(const QString& name) const;
    // The rows of the recent list (or its empty box), top to bottom.
    QList<QWidget*> recent_rows() const;
    SplashScreen* splash() const { return splash_; }
    // A loaded image, null when its file was missing or unreadable.
    QPixmap image(const QString& name) const { return images_.value(name); }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QPixmap load_image(const QString& name, int w, int h);
    void load_images();
    void build();
    QWidget* build_sidebar();
    QWidget* make_page(const QString& title, const QString& subtitle);
    QWidget* build_start_view();
    QWidget* build_features_view();
    QWidget* build_exit_view();
    ClickSurface* action_card(QWidget* parent, const QString& title, const QString& text,
                              const QString& icon);
    QWidget* recent_row(QWidget* parent, const RecentEntry& entry);
    void after_splash();
    void scroll_recent_to_top();
    void center_on_screen();

    StartPageHost& manager_;
    DialogService& dialogs_;
    QString recents_path_;
    std::vector<RecentEntry> recent_files_;
    QHash<QString, QPixmap> images_;
    std::map<QString, NavItem*> nav_buttons_;
    std::map<QString, QWidget*> views_;
    QString active_menu_;
    QWidget* content_ = nullptr;
    QVBoxLayout* content_layout_ = nullptr;
    QWidget* recent_holder_ = nullptr;
    QScrollArea* recent_scroll_ = nullptr;
    QVBoxLayout* recent_layout_ = nullptr;
    QPointer<SplashScreen> splash_;
    UrlOpener* opener_ = nullptr;
};

} // namespace zal
