#include "model_tab/model_app.h"

#include "engine/workbook.h"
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

ModelApp::ModelApp(DialogService& dialogs, const QString& db_path, QWidget* parent)
    : QFrame(parent), dialogs_(dialogs), db_path_(absolute_or_default(db_path)) {
    setObjectName(QStringLiteral("ModelApp"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 10, 14, 14);
    title_ = new QLabel(QStringLiteral("MODEL"), this);
    title_->setAlignment(Qt::AlignCenter);
    title_->setAccessibleName(title_->text());
    QFont f(QStringLiteral("Helvetica"));
    f.setPointSize(14);
    f.setBold(true);
    title_->setFont(f);
    title_->setStyleSheet(QStringLiteral("color: #6B7280;"));
    layout->addWidget(title_);
    _load_db();

    watcher_ = new DbChangeWatcher(this, db_path_.toStdString(),
                                   [this] { _reload_db_from_disk_and_refresh_ui(); });
    watcher_->_bind_db_changed_event();
    watcher_->_start_db_polling();
}

ModelApp::~ModelApp() = default;

void ModelApp::set_db_path(const QString& path) {
    db_path_ = absolute_or_default(path);
}

void ModelApp::_load_db() {
    model_data_ = load_workbook_tolerant(db_path_.toStdString());
}

void ModelApp::save_update_model() {
    // A model becomes current when it is chosen in the tab's Process ID selector, which this
    // tab does not have yet: with no current model there is nothing to store.
}

void ModelApp::_reload_db_from_disk_and_refresh_ui() {
    _load_db();
    if (current_model_name_) {
        const auto& models = model_data_.at("models").as_object();
        if (!models.contains(current_model_name_->toStdString())) {
            current_model_name_.reset();
        }
    }
}

void ModelApp::_notify_models_db_changed() {
    watcher_->_notify_models_db_changed();
}

} // namespace zal
