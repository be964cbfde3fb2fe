/*
 * Keeps the list of open workbook windows and decides when the program ends. Each way of opening
 * prepares a file, builds a window on it under a BusyScope and hands it to track, which lists it
 * and shows it a moment later. on_window_closed drops a window from the list and, when none is
 * left, runs shutdown, unless that window is marked as going back to the start page. shutdown asks
 * the windows in turn and emits finished only if none of them stays open. Since windows can
 * disappear while events are processed, code that outlives a close holds them through QPointer.
 */
#include "app/app_manager.h"

#include "engine/atomic_file.h"
#include "engine/workbook.h"
#include "engine/workbook_store.h"
#include "widgets/app_icon.h"
#include "widgets/app_paths.h"
#include "widgets/dialog_service.h"
#include "widgets/qt_text.h"
#include "widgets/theme.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryFile>
#include <QTimer>

#include <algorithm>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>

namespace zal {

namespace {

// The temporary backing file of a new workbook, holding an empty workbook, or `content` when
// given (the bytes of a workbook file).
QString create_temporary_backing(const std::optional<std::string>& content = std::nullopt) {
    const QString folder = QDir::tempPath();
    // Qt answers an empty text for a temporary folder that does not exist; a file must never
    // land in the current folder instead.
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        throw std::runtime_error("The temporary folder does not exist");
    }
    // QTemporaryFile replaces the six X with characters that make the name unique and creates the
    // file at once, so two new workbooks get different files.
    QTemporaryFile tmp(QDir(folder).filePath(QStringLiteral("zal_unsaved_XXXXXX.zal")));
    // The QTemporaryFile object ends with this function and would otherwise take the file with it.
    // From here on the file must be removed by hand.
    tmp.setAutoRemove(false);
    if (!tmp.open()) {
        throw std::runtime_error("Cannot create a temporary file in '" + folder.toStdString() +
                                 "': " + tmp.errorString().toStdString());
    }
    QString path = QFileInfo(tmp.fileName()).absoluteFilePath();
    // Closed first, because the content is written through the path and not through this handle.
    tmp.close();
    try {
        if (content) {
            write_file_atomic(path.toStdString(), *content);
        } else {
            _write_empty_db(path.toStdString());
        }
    } catch (...) {
        // The caller does not learn the path when this throws, so the file has to be removed here.
        QFile::remove(path);
        throw;
    }
    return path;
}

} // namespace

std::optional<QString> parse_startup_argument(const QStringList& args) {
    if (args.isEmpty()) {
        return std::nullopt;
    }
    QString arg = args.constFirst().trimmed();
    qsizetype start = 0;
    qsizetype end = arg.size();
    // For "plant.zal" in quotes (11 characters) start stops at 1 and end at 10, and mid(1, 9)
    // gives the bare name. For two quotes alone start reaches 2, which is also end, so both loops
    // stop within bounds and the result is empty.
    while (start < end && arg.at(start) == u'"') {
        ++start;
    }
    while (end > start && arg.at(end - 1) == u'"') {
        --end;
    }
    arg = arg.mid(start, end - start);
    // Trimmed for this test only: blanks inside the quotes stay part of the returned path.
    if (arg.trimmed().isEmpty()) {
        return std::nullopt;
    }
    return arg;
}

bool has_workbook_extension(const QString& path) {
    const QString lower = path.toLower();
    return lower.endsWith(QLatin1StringView(".json")) || lower.endsWith(QLatin1StringView(".zal"));
}

QString suggested_workbook_name(int n) {
    return QStringLiteral("zal%1.zal").arg(n);
}

// For callers that need only the verdict; the content read is dropped.
std::optional<QString> workbook_file_problem(const QString& path) {
    WorkbookRead read;
    return workbook_file_problem(path, read);
}

// A missing file and a valid workbook return at once. Content that is readable but not a workbook
// leaves the switch for the test on blank text, and only what fails that too gets the general
// message. `read` is filled whatever the verdict, so the caller has to look at the result before
// using it.
std::optional<QString> workbook_file_problem(const QString& path, WorkbookRead& read) {
    const std::string p = path.toStdString();
    {
        // Assigning the content would copy it out of its arena; it is taken over instead.
        WorkbookRead fresh = read_json_file(p);
        read.status = fresh.status;
        read.error = std::move(fresh.error);
        read.text_size = fresh.text_size;
        adopt(read.content, std::move(fresh.content));
    }
    const WorkbookRead& r = read;
    switch (r.status) {
    case ReadStatus::missing:
        return std::nullopt;
    case ReadStatus::ok:
        if (is_workbook(r.content)) {
            return std::nullopt;
        }
        break;
    case ReadStatus::unreadable:
        // Tells a file whose bytes cannot be fetched, reported with the reader's own error, from
        // one whose bytes are there but could not be parsed. The latter may just be empty, so it
        // goes on to the test below.
        if (!read_file(p)) {
            return QString::fromStdString(r.error);
        }
        break;
    }
    // Nothing in an empty file can be lost, so it opens as an empty workbook.
    if (const auto text = read_file(p); text && QString::fromUtf8(*text).trimmed().isEmpty()) {
        return std::nullopt;
    }
    return QStringLiteral("The file '%1' is not a Zalvenn workbook").arg(path);
}

// Loading text and busy cursor for as long as a window is being built, also on failure.
class BusyScope {
public:
    BusyScope(AppManager& m, const QString& text) : m_(m) {
        m_.show_loading(text);
        m_.set_busy(true);
    }
    ~BusyScope() { end(); }
    // The flag lets end() run early and again from the destructor with a single effect. Qt keeps
    // override cursors on a stack, so a second restore would take away a cursor set by someone
    // else.
    void end() {
        if (active_) {
            active_ = false;
            m_.set_busy(false);
            m_.hide_loading();
        }
    }
    // A copy would end the same busy state twice.
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    AppManager& m_;
    bool active_ = true;
};

AppManager::AppManager(DialogService& dialogs, std::optional<QString> startup_path, QObject* parent)
    : QObject(parent), dialogs_(dialogs) {
    if (startup_path) {
        // Made absolute now, because the file is opened only after the splash screen and a
        // relative path depends on the current folder at that time.
        startup_open_path_ = QFileInfo(*startup_path).absoluteFilePath();
    }
    const QString book = default_workbook_path();
    if (!QFileInfo::exists(book)) {
        try {
            _write_empty_db(book.toStdString());
        } catch (const std::exception&) {
            // The tabs create it again when they need it.
        }
    }
    root_ = new StartPage(*this, dialogs_);
    apply_app_icon(root_);
}

AppManager::~AppManager() {
    // The QPointer is null if the page has already been deleted after shutdown, and deleting null
    // does nothing.
    delete root_.data();
}

int AppManager::next_module_suffix() {
    return ++window_counter_;
}

// With the counter at 1 and zal1.zal and zal2.zal already in the resource folder, this returns
// zal3.zal and leaves the counter at 4. Moving the counter on keeps two unsaved workbooks from
// being offered the same name, as neither has a file there yet.
QString AppManager::next_suggested_name() {
    int n = new_workbook_counter_;
    const QDir dir(resource_dir());
    while (QFileInfo::exists(dir.filePath(suggested_workbook_name(n)))) {
        ++n;
    }
    new_workbook_counter_ = n + 1;
    return suggested_workbook_name(n);
}

void AppManager::track(WorkbookWindow* window) {
    windows_.push_back(window);
    // destroyed is sent from ~QObject, when the WorkbookWindow part is already gone, so the
    // pointer is only compared and not used. A window that on_window_closed has already removed is
    // simply not found.
    connect(window, &QObject::destroyed, this, [this](QObject* gone) {
        std::erase_if(windows_,
                      [gone](WorkbookWindow* w) { return static_cast<QObject*>(w) == gone; });
    });
    // Having the window as context cancels the call if it is destroyed before the delay is over.
    QTimer::singleShot(NEW_WINDOW_RAISE_DELAY_MS, window, [window] {
        window->show();
        window->raise();
        window->activateWindow();
    });
}

// The backing file belongs to this function until the window is built. make_backing runs inside
// the try, so whatever it throws becomes the "Details" of the message.
WorkbookWindow* AppManager::open_never_saved(const QString& busy_text, const QString& name,
                                             const std::function<QString()>& make_backing,
                                             const QString& title, const QString& failure_text) {
    // Declared outside the try so that the clean-up can see it; it stays empty if make_backing
    // itself threw, and then there is no file to remove.
    QString temp;
    QString failure;
    {
        // The inner block ends the busy state before the error message opens, so the user does not
        // answer it under a wait cursor.
        BusyScope busy(*this, busy_text);
        try {
            temp = make_backing();
            auto* window =
                new WorkbookWindow(*this, dialogs_, temp, std::nullopt, name, true, root_);
            track(window);
            return window;
        } catch (const std::exception& e) {
            failure = what_of(e);
        }
        if (!temp.isEmpty()) {
            QFile::remove(temp);
        }
    }
    dialogs_.message(nullptr, MessageKind::error, title,
                     failure_text + QStringLiteral("\n\nDetails: ") + failure);
    return nullptr;
}

// The name is taken before the window is built, so a failed attempt uses one up too.
WorkbookWindow* AppManager::new_workbook() {
    return open_never_saved(
        QStringLiteral("Opening new model..."), next_suggested_name(),
        [] { return create_temporary_backing(); }, QStringLiteral("New"),
        QStringLiteral("Could not create the new workbook."));
}

WorkbookWindow* AppManager::open_example_workbook() {
    const QString example = example_workbook_path();
    // The window works on a copy and has never been saved: the shipped file is never written,
    // and closing the window asks before the copy goes.
    auto copy_of_example = [&example] {
        if (example.isEmpty()) {
            throw std::runtime_error("The file '" +
                                     QDir(resource_dir())
                                         .filePath(QStringLiteral("examples/") +
                                                   QLatin1StringView(EXAMPLE_WORKBOOK_NAME))
                                         .toStdString() +
                                     "' does not exist");
        }
        // This check also answers nullopt for a missing file, so the read below still needs its
        // own test.
        if (const auto problem = workbook_file_problem(example)) {
            throw std::runtime_error(problem->toStdString());
        }
        const auto content = read_file(example.toStdString());
        if (!content) {
            throw std::runtime_error("The file '" + example.toStdString() + "' cannot be read");
        }
        return create_temporary_backing(*content);
    };
    return open_never_saved(QStringLiteral("Opening model..."),
                            QString::fromLatin1(EXAMPLE_WORKBOOK_NAME), copy_of_example,
                            QStringLiteral("Open"),
                            QStringLiteral("Could not open the example workbook."));
}

// Checks the extension, creates the file if it is absent, reads and checks it once, then builds
// the window. Unlike the never-saved windows, this one works on the user's own file, so a failure
// here removes nothing.
WorkbookWindow* AppManager::open_workbook(const QString& path) {
    if (!has_workbook_extension(path)) {
        dialogs_.message(nullptr, MessageKind::error, QStringLiteral("Open"),
                         QStringLiteral("Please select a .zal or .json file."));
        return nullptr;
    }
    const QString abs = QFileInfo(path).absoluteFilePath();
    if (!QFileInfo::exists(abs)) {
        try {
            _write_empty_db(abs.toStdString());
        } catch (const std::exception&) {
            // Building the window reports what is wrong with the place.
        }
    }
    QString failure;
    {
        BusyScope busy(*this, QStringLiteral("Opening model..."));
        try {
            // Read once: the check's reading is what both tabs take.
            WorkbookRead read;
            if (const auto problem = workbook_file_problem(abs, read)) {
                throw std::runtime_error(problem->toStdString());
            }
            // The reading is moved into the window, so `read` must not be used after this.
            auto* window = new WorkbookWindow(*this, dialogs_, abs, abs, QFileInfo(abs).fileName(),
                                              false, root_, std::move(read));
            track(window);
            return window;
        } catch (const std::exception& e) {
            failure = what_of(e);
        }
    }
    dialogs_.message(nullptr, MessageKind::error, QStringLiteral("Open"),
                     QStringLiteral("Could not open the model.\n\nDetails: ") + failure);
    return nullptr;
}

void AppManager::on_splash_done() {
    if (!startup_open_path_) {
        return;
    }
    const QString path = *startup_open_path_;
    // Cleared before the timer starts, so a second call finds no path and cannot open the workbook
    // twice. The lambda holds its own copy.
    startup_open_path_.reset();
    QTimer::singleShot(STARTUP_OPEN_DELAY_MS, this, [this, path] { open_startup_path(path); });
}

void AppManager::open_startup_path(const QString& path) {
    // The start page may have gone during the delay, for instance after a shutdown.
    if (!root_) {
        return;
    }
    try {
        // Turned away here because open_workbook would create an empty workbook in place of a
        // missing file.
        if (path.isEmpty() || !QFileInfo::exists(path)) {
            root_->show_page();
            return;
        }
        if (open_workbook(path)) {
            root_->hide();
        } else {
            // open_workbook has already told the user why, so only the page is brought back.
            root_->show_page();
        }
    } catch (const std::exception& e) {
        root_->show_page();
        dialogs_.message(nullptr, MessageKind::error, QStringLiteral("Open"),
                         QStringLiteral("Could not open the associated file.\n\nDetails: ") +
                             what_of(e));
    }
}

void AppManager::on_window_closed(WorkbookWindow* window) {
    std::erase(windows_, window);
    if (!windows_.empty()) {
        return;
    }
    // return_to_start sets this mark while it closes the window and shows the start page
    // afterwards, so losing the last window must not end the program then.
    if (window && window->return_to_start_mark()) {
        return;
    }
    shutdown();
}

// Closes the window through its normal procedure, which may ask about unsaved work, and shows the
// start page only if the list of windows has become shorter.
void AppManager::return_to_start(WorkbookWindow* window) {
    if (!window) {
        return;
    }
    const auto before = windows_.size();
    // Closing can delete the window, so after _on_close only the guard may be used to reach it.
    QPointer<WorkbookWindow> guard(window);
    window->set_return_to_start_mark(true);
    bool failed = false;
    try {
        window->_on_close();
    } catch (const std::exception&) {
        failed = true;
    }
    if (guard) {
        // The window is still there, so its mark is taken back; otherwise closing it later as the
        // last one would leave the program running.
        guard->set_return_to_start_mark(false);
    }
    if (!failed && windows_.size() < before) {
        show_start_screen();
    }
}

void AppManager::show_start_screen() {
    if (root_) {
        root_->show_page();
    }
    hide_loading();
}

void AppManager::shutdown() {
    // Closing the last window calls on_window_closed, which calls shutdown again; exiting_ makes
    // that inner call return while the loop below is still running.
    if (shut_down_ || exiting_) {
        return;
    }
    // Each window runs its close procedure in turn, so unsaved work is asked about; the first
    // Cancel keeps that window, and every one after it, open and the program running.
    exiting_ = true;
    // A copy, because each close changes windows_. The QPointers turn null for windows deleted in
    // the meantime, which the loop skips.
    const std::vector<QPointer<WorkbookWindow>> asked(windows_.begin(), windows_.end());
    for (const QPointer<WorkbookWindow>& w : asked) {
        if (!w) {
            continue;
        }
        try {
            w->_on_close();
        } catch (const std::exception&) {
            // What stays open below decides.
        }
        // Still listed means that the close was cancelled or failed. exiting_ is reset so that a
        // later shutdown can start afresh.
        if (w && std::find(windows_.begin(), windows_.end(), w.data()) != windows_.end()) {
            exiting_ = false;
            return;
        }
    }
    exiting_ = false;
    shut_down_ = true;
    // Every window asked above has left the list by now, so what remains was opened while the
    // asking went on. The list is emptied and a copy walked, because deleting a window runs the
    // destroyed handler, which edits windows_.
    const auto open = windows_;
    windows_.clear();
    for (WorkbookWindow* w : open) {
        try {
            // Its close procedure does not run: no question, and its temporary file goes with
            // it (see ~WorkbookWindow).
            delete w;
        } catch (...) {
            // The next window is closed all the same.
        }
    }
    if (root_) {
        root_->hide();
        // Deleted later and not at once, because the start page may itself be the caller, through
        // its host interface.
        root_->deleteLater();
    }
    Q_EMIT finished();
}

void AppManager::show_loading(const QString& text) {
    if (!root_) {
        return;
    }
    // Made on first use as a child of the start page, so it is deleted with it and the QPointer
    // then turns null.
    if (!loading_label_) {
        loading_label_ = new QLabel(root_);
        QFont f = loading_label_->font();
        f.setPointSize(14);
        f.setBold(true);
        loading_label_->setFont(f);
        loading_label_->setStyleSheet(
            css("color: %1; background: transparent;", {palette::PRIMARY_BLUE}));
        loading_label_->setAlignment(Qt::AlignCenter);
    }
    loading_label_->setText(text);
    loading_label_->setAccessibleName(text);
    // Must come before the move, which centres the label by its size. On a page 600 high cy is 30,
    // so a label 24 high is placed at y = 18.
    loading_label_->adjustSize();
    const int cy = static_cast<int>(root_->height() * 0.05);
    loading_label_->move((root_->width() - loading_label_->width()) / 2,
                         cy - loading_label_->height() / 2);
    loading_label_->show();
    loading_label_->raise();
    // Building the window blocks the event loop, so the label is drawn now or not until the work
    // is over.
    QCoreApplication::processEvents();
}

void AppManager::hide_loading() {
    if (loading_label_) {
        loading_label_->hide();
        QCoreApplication::processEvents();
    }
}

// Each call with true needs exactly one with false, as the cursors are stacked; BusyScope keeps
// the pair together, also when an exception is thrown.
void AppManager::set_busy(bool on) {
    if (on) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
        QApplication::restoreOverrideCursor();
    }
    // Let the cursor and the loading text appear before the window is built.
    QCoreApplication::processEvents();
}

} // namespace zal
