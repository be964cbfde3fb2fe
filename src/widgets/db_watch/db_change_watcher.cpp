#include "widgets/db_watch/db_change_watcher.h"

#include <QCoreApplication>

#include <filesystem>

namespace zal {

QEvent::Type models_db_changed_event_type() {
    static const auto TYPE = static_cast<QEvent::Type>(QEvent::registerEventType());
    return TYPE;
}

DbChangeWatcher::DbChangeWatcher(QWidget* tab, std::string db_path, Reload reload)
    : QObject(tab), tab_(tab), db_path_(std::move(db_path)), reload_(std::move(reload)) {
    timer_.setInterval(_db_poll_ms);
    timer_.callOnTimeout(this, &DbChangeWatcher::_poll_db_changes);
}

void DbChangeWatcher::set_db_path(std::string db_path) {
    db_path_ = std::move(db_path);
}

void DbChangeWatcher::_bind_db_changed_event() {
    bound_ = true;
}

void DbChangeWatcher::_start_db_polling() {
    last_seen_ = _get_db_mtime(db_path_);
    dirty_ = false;
    timer_.start();
}

void DbChangeWatcher::stop_polling() {
    timer_.stop();
}

std::optional<DbFileStamp> DbChangeWatcher::_get_db_mtime(const std::string& path) {
    std::error_code ec;
    const auto mtime = std::filesystem::last_write_time(path, ec);
    if (ec) {
        return std::nullopt;
    }
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) {
        return std::nullopt;
    }
    return DbFileStamp{
        std::chrono::duration_cast<std::chrono::nanoseconds>(mtime.time_since_epoch()), size};
}

void DbChangeWatcher::remember_file_state() {
    if (auto now = _get_db_mtime(db_path_)) {
        last_seen_ = now;
    }
}

void DbChangeWatcher::_poll_db_changes() {
    // A missing file is never a change; when it comes back with a new stamp, that is one.
    const auto now = _get_db_mtime(db_path_);
    if (now && now != last_seen_) {
        last_seen_ = now;
        dirty_ = true;
    }
    if (dirty_ && !editing_ && !reloading_) {
        dirty_ = false;
        run_reload();
    }
}

void DbChangeWatcher::_notify_models_db_changed() {
    QWidget* window = tab_ ? tab_->window() : nullptr;
    if (!window) {
        QCoreApplication::postEvent(this, new QEvent(models_db_changed_event_type()));
        return;
    }
    // Only the tabs whose top-level window is this one: report windows and other workbook
    // windows are separate top levels even when they are children of it.
    const auto watchers = window->findChildren<DbChangeWatcher*>();
    for (DbChangeWatcher* w : watchers) {
        if (w->tab_ && w->tab_->window() == window) {
            QCoreApplication::postEvent(w, new QEvent(models_db_changed_event_type()));
        }
    }
}

bool DbChangeWatcher::event(QEvent* e) {
    if (e->type() == models_db_changed_event_type()) {
        _on_models_db_changed();
        return true;
    }
    return QObject::event(e);
}

void DbChangeWatcher::_on_models_db_changed() {
    if (!bound_) {
        return;
    }
    if (reloading_) {
        // A reload that waits in a nested event loop; the next poll catches up.
        dirty_ = true;
        return;
    }
    // The reload reads the file, which settles any change polling has seen meanwhile.
    dirty_ = false;
    run_reload();
}

void DbChangeWatcher::run_reload() {
    remember_file_state();
    if (!reload_) {
        return;
    }
    const QPointer<DbChangeWatcher> alive(this);
    reloading_ = true;
    try {
        reload_();
    } catch (...) {
        // Automatic work never reports; the next change reloads again.
    }
    if (alive) {
        reloading_ = false;
    }
}

} // namespace zal
