/*
 * Answers dialog requests from queues without opening a window. Each override records the request
 * first and then takes the front answer of its queue, so a request that finds the queue empty is
 * still on record. Save and open dialogs draw from one path queue, and questions and yes/no
 * dialogs from one queue of booleans, so a test has to queue those answers in the order the code
 * under test will ask. Messages need no answer and are only recorded.
 */
#include "support/scripted_dialog_service.h"

#include <QDialog>

namespace zal {

namespace {

// Info leaves the switch and shares the final return, so the function returns a name on every
// path.
QString kind_name(MessageKind kind) {
    switch (kind) {
    case MessageKind::warning:
        return QStringLiteral("warning");
    case MessageKind::error:
        return QStringLiteral("error");
    case MessageKind::info:
        break;
    }
    return QStringLiteral("info");
}

} // namespace

std::vector<DialogRecord> ScriptedDialogService::records_of(const QString& kind) const {
    std::vector<DialogRecord> out;
    for (const auto& r : records_) {
        if (r.kind == kind) {
            out.push_back(r);
        }
    }
    return out;
}

std::vector<DialogRecord> ScriptedDialogService::messages() const {
    std::vector<DialogRecord> out;
    for (const auto& r : records_) {
        // Notices are left out, because their kind is "message_dialog" and the message kind sits
        // in detail.
        if (r.kind == QLatin1StringView("info") || r.kind == QLatin1StringView("warning") ||
            r.kind == QLatin1StringView("error")) {
            out.push_back(r);
        }
    }
    return out;
}

bool ScriptedDialogService::all_answers_used() const {
    // This shows only answers left over. A dialog that came once too often leaves the queues empty
    // too and appears in unanswered_ instead, so a strict test checks both.
    return paths_.empty() && choices_.empty() && answers_.empty() && texts_.empty() &&
           dialogs_.empty();
}

void ScriptedDialogService::clear() {
    paths_.clear();
    choices_.clear();
    answers_.clear();
    texts_.clear();
    dialogs_.clear();
    records_.clear();
    unanswered_.clear();
}

void ScriptedDialogService::record(const QString& kind, QWidget* parent, const QString& title,
                                   const QString& text, const QString& detail) {
    // The QPointer becomes null when the parent widget is destroyed, so a record may outlive the
    // window it names.
    records_.push_back(DialogRecord{kind, title, text, detail, QPointer<QWidget>(parent)});
}

QString ScriptedDialogService::next_path(const QString& kind, const QString& title) {
    // A queued empty path returns the same value as an empty queue but adds nothing to
    // unanswered_, which keeps a scripted cancel apart from a forgotten answer.
    if (paths_.empty()) {
        unanswered_ << kind + QStringLiteral(": ") + title;
        return {};
    }
    QString p = paths_.front();
    paths_.pop_front();
    return p;
}

bool ScriptedDialogService::next_yes_no(const QString& kind, const QString& title) {
    if (answers_.empty()) {
        unanswered_ << kind + QStringLiteral(": ") + title;
        return false;
    }
    const bool a = answers_.front();
    answers_.pop_front();
    return a;
}

QString ScriptedDialogService::save_file_name(QWidget* parent, const FileDialogRequest& request) {
    const QString kind = QStringLiteral("save_file");
    record(kind, parent, request.title, request.initial_path,
           request.filters.join(QStringLiteral(";;")));
    return next_path(kind, request.title);
}

QString ScriptedDialogService::open_file_name(QWidget* parent, const FileDialogRequest& request) {
    const QString kind = QStringLiteral("open_file");
    record(kind, parent, request.title, request.initial_path,
           request.filters.join(QStringLiteral(";;")));
    return next_path(kind, request.title);
}

void ScriptedDialogService::show_message(QWidget* parent, MessageKind kind, MessageLook look,
                                         const QString& title, const QString& text) {
    // A warning shown as a notice is therefore found by records_of("message_dialog"), not by
    // records_of("warning").
    if (look == MessageLook::notice) {
        record(QStringLiteral("message_dialog"), parent, title, text, kind_name(kind));
        return;
    }
    record(kind_name(kind), parent, title, text);
}

bool ScriptedDialogService::question(QWidget* parent, const QString& title, const QString& text) {
    const QString kind = QStringLiteral("question");
    record(kind, parent, title, text);
    return next_yes_no(kind, title);
}

UnsavedChoice ScriptedDialogService::confirm_discard_unsaved_workbook(QWidget* window) {
    const QString kind = QStringLiteral("unsaved");
    record(kind, window, QStringLiteral("Zalvenn"), {});
    if (choices_.empty()) {
        // The title is the same for every request of this kind, so the entry is the bare kind.
        unanswered_ << kind;
        return UnsavedChoice::cancel;
    }
    const UnsavedChoice c = choices_.front();
    choices_.pop_front();
    return c;
}

bool ScriptedDialogService::ask_yes_no_dialog(QWidget* parent, const QString& title,
                                              const QString& message) {
    const QString kind = QStringLiteral("yes_no_dialog");
    record(kind, parent, title, message);
    return next_yes_no(kind, title);
}

std::optional<QString> ScriptedDialogService::ask_model_name_dialog(QWidget* parent,
                                                                    const QString& title,
                                                                    const QString& prompt,
                                                                    const QString& initial_value) {
    const QString kind = QStringLiteral("model_name_dialog");
    record(kind, parent, title, prompt, initial_value);
    if (texts_.empty()) {
        unanswered_ << kind + QStringLiteral(": ") + title;
        return std::nullopt;
    }
    // The binding copies the pair, so the text stays valid after pop_front destroys the queued
    // element.
    const auto [answered, text] = texts_.front();
    texts_.pop_front();
    // The flag separates an accepted empty name from a cancel: (true, "") returns an empty string,
    // (false, "") returns nullopt.
    if (!answered) {
        return std::nullopt;
    }
    return text;
}

int ScriptedDialogService::exec_dialog(QDialog& dialog) {
    const QString kind = QStringLiteral("dialog");
    // className() comes from the dialog's meta-object, so a subclass without Q_OBJECT is recorded
    // under its nearest base class that has it.
    record(kind, dialog.parentWidget(), dialog.windowTitle(), {},
           QString::fromLatin1(dialog.metaObject()->className()));
    if (dialogs_.empty()) {
        unanswered_ << kind + QStringLiteral(": ") + dialog.windowTitle();
        return QDialog::Rejected;
    }
    // The handler leaves the queue before it runs, so a handler that causes a nested exec_dialog
    // gets the next queued handler and not itself.
    auto handler = std::move(dialogs_.front());
    dialogs_.pop_front();
    return handler(dialog);
}

} // namespace zal
