#include "database_tab/db_app.h"

#include "widgets/app_paths.h"
#include "widgets/db_watch/db_change_watcher.h"

#include <QFileInfo>
#include <QLabel>
#include <QVBoxLayout>

namespace zal {

namespace {

QString absolute_or_default(const QString& path) {
    return path.isEmpty() ? default_workbook_path() : QFileInfo(path).absoluteFilePath();
}

} // namespace

DBApp::DBApp(DialogService& dialogs, const QString& db_path, QWidget* parent)
    : QFrame(parent), dialogs_(dialogs), db_path_(absolute_or_default(db_path)),
      catalog_(std::make_unique<ModelCatalog>(db_path_.toStdString())) {
    setObjectName(QStringLiteral("DBApp"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 10, 14, 14);
    title_ = new QLabel(QStringLiteral("DATABASE"), this);
    title_->setAlignment(Qt::AlignCenter);
    title_->setAccessibleName(title_->text());
    QFont f(QStringLiteral("Helvetica"));
    f.setPointSize(14);
    f.setBold(true);
    title_->setFont(f);
    title_->setStyleSheet(QStringLiteral("color: #6B7280;"));
    layout->addWidget(title_);

    watcher_ = new DbChangeWatcher(this, db_path_.toStdString(),
                                   [this] { _reload_db_from_disk_and_refresh_ui(); });
    watcher_->_bind_db_changed_event();
    watcher_->_start_db_polling();
}

DBApp::~DBApp() = default;

void DBApp::set_db_path(const QString& path) {
    db_path_ = absolute_or_default(path);
}

bool DBApp::save_or_update_model_silent() {
    // Models are chosen in the sheet's Process ID list, which this tab does not have yet:
    // no model is selected, so nothing is written.
    return false;
}

void DBApp::_reload_db_from_disk_and_refresh_ui() {
    catalog_ = std::make_unique<ModelCatalog>(db_path_.toStdString());
}

void DBApp::_notify_models_db_changed() {
    watcher_->_notify_models_db_changed();
}

} // namespace zal
