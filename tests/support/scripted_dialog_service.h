#pragma once

#include "widgets/dialog_service.h"

#include <QPointer>
#include <QWidget>

#include <deque>
#include <functional>
#include <utility>
#include <vector>

namespace zal {

// One dialog that was asked for, with what it showed.
struct DialogRecord {
    QString kind;   // "info", "warning", "error", "question", "save_file", "open_file",
                    // "unsaved", "message_dialog", "yes_no_dialog", "model_name_dialog", "dialog"
    QString title;  // the dialog's title
    QString text;   // message or prompt; for file dialogs the initial path
    QString detail; // file dialogs: the filters joined by ";;"; message_dialog: its kind;
                    // model_name_dialog: the initial value; dialog: its class name
    QPointer<QWidget> parent;
};

// A dialog service for tests: it never shows a window. Each dialog takes the next queued
// answer of its type and records what it was asked to show. A dialog with no answer queued
// gets the cancelling answer and is listed in unanswered(), so a test can fail on it instead
// of hanging.
class ScriptedDialogService : public DialogService {
public:
    // File dialogs; an empty path answers "cancelled".
    void queue_path(const QString& path) { paths_.push_back(path); }
    void queue_unsaved(UnsavedChoice choice) { choices_.push_back(choice); }
    // Standard questions and the yes/no dialog.
    void queue_yes_no(bool yes) { answers_.push_back(yes); }
    // The model-name dialog; nullopt answers "cancelled".
    void queue_text(const std::optional<QString>& text) {
        texts_.emplace_back(text.has_value(), text.value_or(QString()));
    }
    // exec_dialog: the handler may fill the dialog's fields; it returns the result code.
    void queue_dialog(std::function<int(QDialog&)> handler) {
        dialogs_.push_back(std::move(handler));
    }

    const std::vector<DialogRecord>& records() const { return records_; }
    // Only the records of the given kind.
    std::vector<DialogRecord> records_of(const QString& kind) const;
    // Records of the three message kinds, in order.
    std::vector<DialogRecord> messages() const;
    const QStringList& unanswered() const { return unanswered_; }
    // True when every queued answer was used.
    bool all_answers_used() const;
    void clear();

    QString save_file_name(QWidget* parent, const FileDialogRequest& request) override;
    QString open_file_name(QWidget* parent, const FileDialogRequest& request) override;
    bool question(QWidget* parent, const QString& title, const QString& text) override;
    UnsavedChoice confirm_discard_unsaved_workbook(QWidget* window) override;
    bool ask_yes_no_dialog(QWidget* parent, const QString& title, const QString& message) override;
    std::optional<QString> ask_model_name_dialog(QWidget* parent, const QString& title,
                                                 const QString& prompt,
                                                 const QString& initial_value) override;
    int exec_dialog(QDialog& dialog) override;

protected:
    // A standard message is recorded under its kind; a notice as "message_dialog", with its
    // kind as the detail.
    void show_message(QWidget* parent, MessageKind kind, MessageLook look, const QString& title,
                      const QString& text) override;

private:
    void record(const QString& kind, QWidget* parent, const QString& title, const QString& text,
                const QString& detail = {});
    QString next_path(const QString& kind, const QString& title);
    bool next_yes_no(const QString& kind, const QString& title);

    std::deque<QString> paths_;
    std::deque<UnsavedChoice> choices_;
    std::deque<bool> answers_;
    std::deque<std::pair<bool, QString>> texts_; // (answered, text)
    std::deque<std::function<int(QDialog&)>> dialogs_;
    std::vector<DialogRecord> records_;
    QStringList unanswered_;
};

} // namespace zal
