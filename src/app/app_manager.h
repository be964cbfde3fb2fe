#pragma once

#include "app/workbook_window.h"
#include "engine/workbook.h"
#include "start/start_page.h"

#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace zal {

class DialogService;

inline constexpr int NEW_WINDOW_RAISE_DELAY_MS = 50;
// Long enough for the user to see the start page before the workbook appears.
inline constexpr int STARTUP_OPEN_DELAY_MS = 150;

// The workbook path among the program's arguments (without the program's name): the first
// argument without blanks and double quotes around it. nullopt when there is none, or when
// only blanks and quotes were given.
std::optional<QString> parse_startup_argument(const QStringList& args);

// ".zal" or ".json", in any case.
bool has_workbook_extension(const QString& path);

// The name offered by the first Save As of the n-th new workbook: "zal" + n + ".zal".
QString suggested_workbook_name(int n);

// Why `path` cannot be opened as a workbook, or nullopt when it can. A missing file is left
// to the caller; an empty file counts as an empty workbook.
std::optional<QString> workbook_file_problem(const QString& path);
// The same, leaving the file as read in `read` so that the window opened on it need not read
// it again.
std::optional<QString> workbook_file_problem(const QString& path, WorkbookRead& read);

// Owns every window of the program: the start page, which lives as long as the program, and
// the open workbook windows, in the order they were opened.
class AppManager : public QObject, public StartPageHost {
    Q_OBJECT

public:
    AppManager(DialogService& dialogs, std::optional<QString> startup_path,
               QObject* parent = nullptr);
    ~AppManager() override;

    int next_module_suffix();
    // A new workbook on a temporary file; null when it could not be created (the user was
    // told why).
    WorkbookWindow* new_workbook() override;
    // A window on the workbook file at `path`; null when it cannot be opened.
    WorkbookWindow* open_workbook(const QString& path) override;
    // A never-saved workbook holding a copy of the example workbook shipped with the program;
    // null when it cannot be opened (the user was told why).
    WorkbookWindow* open_example_workbook() override;
    void on_splash_done() override;
    void on_window_closed(WorkbookWindow* window);
    void return_to_start(WorkbookWindow* window);
    void show_start_screen();
    // Runs the close procedure of every workbook window in turn (each asks about unsaved
    // work), then closes the start page and the program ends. The first Cancel stops it: that
    // window and the ones after it stay open.
    void shutdown() override;

    StartPage* root() const { return root_; }
    const std::vector<WorkbookWindow*>& windows() const { return windows_; }
    const std::optional<QString>& startup_open_path() const { return startup_open_path_; }
    bool is_shut_down() const { return shut_down_; }
    DialogService& dialogs() { return dialogs_; }
    // The loading text on the start page, once it was first shown.
    QLabel* loading_label() const { return loading_label_; }

    QString next_suggested_name();

Q_SIGNALS:
    // The program should end: shutdown() has run.
    void finished();

private:
    friend class BusyScope;

    void open_startup_path(const QString& path);
    void show_loading(const QString& text);
    void hide_loading();
    void set_busy(bool on);
    void track(WorkbookWindow* window);
    // Opens a never-saved window on the temporary backing file `make_backing` creates; a
    // failure removes that file and is told under `title` after `failure_text`.
    WorkbookWindow* open_never_saved(const QString& busy_text, const QString& name,
                                     const std::function<QString()>& make_backing,
                                     const QString& title, const QString& failure_text);

    DialogService& dialogs_;
    int window_counter_ = 0;
    int new_workbook_counter_ = 1;
    std::optional<QString> startup_open_path_;
    QPointer<StartPage> root_;
    QPointer<QLabel> loading_label_;
    std::vector<WorkbookWindow*> windows_;
    bool shut_down_ = false;
    bool exiting_ = false;
};

} // namespace zal
