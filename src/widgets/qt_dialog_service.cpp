/*
 * Runs the program's modal dialogs and turns their outcome into plain return values. Every method
 * first creates a ReturnFocus, then builds a dialog or takes the caller's, and blocks in exec().
 * Locals are destroyed in reverse order, so a dialog created in the method is gone before
 * ReturnFocus reactivates a window; keep that object the first local in any new method.
 */
#include "widgets/qt_dialog_service.h"

#include "widgets/app_icon.h"
#include "widgets/model_dialogs.h"
#include "widgets/unsaved_dialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>

namespace zal {

namespace {

// Sets up what opening and saving have in common; the caller adds the modes and then passes the
// dialog to run_file_dialog, which deletes it.
QFileDialog* make_file_dialog(QWidget* parent, const FileDialogRequest& request) {
    auto* dlg = new QFileDialog(parent, request.title);
    const QFileInfo initial(request.initial_path);
    if (!request.initial_path.isEmpty()) {
        // An existing directory becomes the starting place, with no file name preselected.
        if (initial.isDir()) {
            dlg->setDirectory(initial.absoluteFilePath());
        } else {
            // A bare name such as "model.dat" has the path "." and no slash, so the dialog keeps
            // its own directory and only the name is filled in. "./model.dat" has a slash and does
            // set the directory, as does "/data/model.dat".
            if (initial.path() != QLatin1StringView(".") || request.initial_path.contains(u'/')) {
                dlg->setDirectory(initial.absolutePath());
            }
            dlg->selectFile(initial.fileName());
        }
    }
    dlg->setNameFilters(request.filters);
    if (!request.default_suffix.isEmpty()) {
        dlg->setDefaultSuffix(request.default_suffix);
    }
    // Has to be called before exec(), which does not return until the dialog closes.
    schedule_apply_app_icon(dlg);
    return dlg;
}

// Takes ownership of `dlg`, so the pointer is dead after the call. Cancelling gives an empty
// string, and only the first selected file is returned.
QString run_file_dialog(QFileDialog* dlg) {
    QString chosen;
    if (dlg->exec() == QDialog::Accepted && !dlg->selectedFiles().isEmpty()) {
        chosen = dlg->selectedFiles().constFirst();
    }
    // Deleted at once, not left to the parent, so that the dialog is gone when the caller's
    // ReturnFocus is destroyed.
    delete dlg;
    return chosen;
}

// Gives the keyboard back once a dialog is gone: to the window the dialog belongs to, else to
// the one that had it. Without a window manager nobody else would, and the window's shortcuts
// would stop working. The owner comes first because a dialog opened right after another one
// closed finds no active window yet.
class ReturnFocus {
public:
    // Both windows are noted before the dialog opens, because the dialog itself becomes the active
    // window afterwards.
    explicit ReturnFocus(QWidget* owner)
        : owner_(owner ? owner->window() : nullptr), active_(QApplication::activeWindow()) {}
    ~ReturnFocus() {
        // The first window that still exists and is visible gets the focus; if neither qualifies,
        // nothing is activated.
        for (QWidget* w : {owner_.data(), active_.data()}) {
            if (w && w->isVisible()) {
                w->activateWindow();
                return;
            }
        }
    }
    // A copy would activate the window a second time on its own destruction.
    ReturnFocus(const ReturnFocus&) = delete;
    ReturnFocus& operator=(const ReturnFocus&) = delete;

private:
    // QPointer turns null if the window is destroyed while the dialog runs, which the destructor
    // checks for.
    QPointer<QWidget> owner_;
    QPointer<QWidget> active_;
};

// Message boxes without a parent belong to the window in front.
QWidget* owner_or_active(QWidget* parent) {
    return parent ? parent : QApplication::activeWindow();
}

} // namespace

QString QtDialogService::save_file_name(QWidget* parent, const FileDialogRequest& request) {
    const ReturnFocus back(parent);
    QFileDialog* dlg = make_file_dialog(parent, request);
    dlg->setAcceptMode(QFileDialog::AcceptSave);
    // Saving must accept a name that does not exist yet; opening uses ExistingFile to demand one
    // that does.
    dlg->setFileMode(QFileDialog::AnyFile);
    return run_file_dialog(dlg);
}

QString QtDialogService::open_file_name(QWidget* parent, const FileDialogRequest& request) {
    const ReturnFocus back(parent);
    QFileDialog* dlg = make_file_dialog(parent, request);
    dlg->setAcceptMode(QFileDialog::AcceptOpen);
    dlg->setFileMode(QFileDialog::ExistingFile);
    return run_file_dialog(dlg);
}

void QtDialogService::show_message(QWidget* parent, MessageKind kind, MessageLook look,
                                   const QString& title, const QString& text) {
    const ReturnFocus back(parent);
    // The notice look uses the program's own dialog, which takes its kind as a string; these names
    // must match the ones dialog_kind_style compares with.
    if (look == MessageLook::notice) {
        const QString kind_name = kind == MessageKind::error     ? QStringLiteral("error")
                                  : kind == MessageKind::warning ? QStringLiteral("warning")
                                                                 : QStringLiteral("info");
        MessageDialog dlg(parent, title, text, kind_name);
        dlg.exec();
        return;
    }
    const QMessageBox::Icon icon = kind == MessageKind::error     ? QMessageBox::Critical
                                   : kind == MessageKind::warning ? QMessageBox::Warning
                                                                  : QMessageBox::Information;
    QMessageBox box(icon, title, text, QMessageBox::Ok, owner_or_active(parent));
    schedule_apply_app_icon(&box);
    box.exec();
}

bool QtDialogService::question(QWidget* parent, const QString& title, const QString& text) {
    const ReturnFocus back(parent);
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No,
                    owner_or_active(parent));
    box.setDefaultButton(QMessageBox::Yes);
    schedule_apply_app_icon(&box);
    // Anything but Yes is false, including Escape, which QMessageBox maps to the No button here.
    return box.exec() == QMessageBox::Yes;
}

UnsavedChoice QtDialogService::confirm_discard_unsaved_workbook(QWidget* window) {
    const ReturnFocus back(window);
    UnsavedWorkbookDialog dlg(window);
    dlg.exec();
    return dlg.choice();
}

bool QtDialogService::ask_yes_no_dialog(QWidget* parent, const QString& title,
                                        const QString& message) {
    const ReturnFocus back(parent);
    YesNoDialog dlg(parent, title, message);
    // The result code is ignored because answer() already covers closing by Escape as false.
    dlg.exec();
    return dlg.answer();
}

std::optional<QString> QtDialogService::ask_model_name_dialog(QWidget* parent, const QString& title,
                                                              const QString& prompt,
                                                              const QString& initial_value) {
    const ReturnFocus back(parent);
    // No look is passed, so the prompt appears in the default model_tab look.
    ModelNameDialog dlg(parent, title, prompt, initial_value);
    dlg.exec();
    return dlg.answer();
}

int QtDialogService::exec_dialog(QDialog& dialog) {
    // The dialog stays the caller's and is not deleted here. Without a parent, focus goes back to
    // the window that was active before.
    const ReturnFocus back(dialog.parentWidget());
    return dialog.exec();
}

} // namespace zal
