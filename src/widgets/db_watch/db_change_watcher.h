#pragma once

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// Keeps one tab's in-memory copy of the workbook in step with the backing file and with the
// other tab of the same workbook window. Each tab (DATABASE and MODEL) owns one watcher.
//
// Two channels lead to the tab's reload:
//  - ModelsDbChanged: after a tab has written the file it calls _notify_models_db_changed();
//    the event is queued to every watcher of the same top-level window (the workbook window),
//    the raising tab's own included, and runs their reloads once the current command is done.
//    Other workbook windows and report windows never see it.
//  - Polling: every _db_poll_ms the modification time and size of the file are compared with
//    the last seen ones. A change sets _db_dirty; the reload runs when no cell editor of the tab
//    is open (_is_editing_sheet), otherwise at the first poll after the editor closed.
//
// A tab's own writes are not changes: call remember_file_state() right after every write the
// tab makes and at the start of every reload from disk (the watcher also does it before it
// runs the reload). The next poll then compares against what the tab itself wrote or read, so
// edits committed after that point are never thrown away by a reload of the tab's own write.
//
// Typical use inside a tab:
//     watcher = new DbChangeWatcher(this, path, [this] { _reload_db_from_disk_and_refresh_ui(); });
//     ... after reading the file at construction:
//     watcher->_bind_db_changed_event();
//     watcher->_start_db_polling();
//     ... after a write of the store:  watcher->remember_file_state();
//     watcher->_notify_models_db_changed();
//     ... in the grid's begin-edit hook: watcher->set_editing(true); in sheet-changed: false.
//
// Everything runs on the GUI thread; reload failures are swallowed and polling goes on.

namespace zal {

// What the watcher compares: the file's modification time and size. Unknown while the file is
// missing or unreadable.
struct DbFileStamp {
    std::chrono::nanoseconds mtime{0}; // since the file clock's epoch
    std::uintmax_t size = 0;
    bool operator==(const DbFileStamp&) const = default;
};

// The event type of ModelsDbChanged (registered once with Qt). It carries no data.
QEvent::Type models_db_changed_event_type();

class DbChangeWatcher final : public QObject {
    Q_OBJECT

public:
    static constexpr int _db_poll_ms = 800;

    using Reload = std::function<void()>;

    // `tab` is the tab component; the watcher is its child and dies with it. `reload` is the
    // tab's _reload_db_from_disk_and_refresh_ui.
    DbChangeWatcher(QWidget* tab, std::string db_path, Reload reload);

    // Follows the window's backing file (Save As). The next poll compares the new file with
    // the last stamp seen, unless the tab's reload remembers the new file first.
    void set_db_path(std::string db_path);
    const std::string& db_path() const { return db_path_; }

    // From now on ModelsDbChanged events raised in this tab's window run the reload.
    void _bind_db_changed_event();
    // Takes the current stamp as seen, clears _db_dirty and starts the timer.
    void _start_db_polling();
    void stop_polling();
    bool polling() const { return timer_.isActive(); }

    // Queues ModelsDbChanged to every watcher of this tab's top-level window. Never fails.
    void _notify_models_db_changed();

    // One poll; the timer calls it every _db_poll_ms.
    void _poll_db_changes();

    // The tab's copy now matches the file as it is on disk (it just wrote or is about to read
    // it): take the current stamp as seen, so the next poll does not reload.
    void remember_file_state();

    void set_editing(bool editing) { editing_ = editing; }
    bool _is_editing_sheet() const { return editing_; }
    bool _db_dirty() const { return dirty_; }
    const std::optional<DbFileStamp>& _db_last_mtime() const { return last_seen_; }

    // Stamp of a file, or nothing when it is missing or unreadable.
    static std::optional<DbFileStamp> _get_db_mtime(const std::string& path);

protected:
    bool event(QEvent* e) override;

private:
    void _on_models_db_changed();
    void run_reload();

    QPointer<QWidget> tab_;
    std::string db_path_;
    Reload reload_;
    QTimer timer_;
    std::optional<DbFileStamp> last_seen_;
    bool dirty_ = false;
    bool editing_ = false;
    bool bound_ = false;
    bool reloading_ = false;
};

} // namespace zal
