/*
 * Puts the DialogService interface on top of Qt, so that code holding only a DialogService
 * reference, such as show_report_message, reaches these dialogs without naming this class.
 */
#pragma once

#include "widgets/dialog_service.h"

namespace zal {

// The dialog service of the running program: the platform's dialogs and the program's own.
class QtDialogService : public DialogService {
public:
    QString save_file_name(QWidget* parent, const FileDialogRequest& request) override;
    QString open_file_name(QWidget* parent, const FileDialogRequest& request) override;
    bool question(QWidget* parent, const QString& title, const QString& text) override;
    UnsavedChoice confirm_discard_unsaved_workbook(QWidget* window) override;
    bool ask_yes_no_dialog(QWidget* parent, const QString& title, const QString& message) override;
    // No value and an empty string are different answers here, so callers test the optional before
    // reading the text.
    std::optional<QString> ask_model_name_dialog(QWidget* parent, const QString& title,
                                                 const QString& prompt,
                                                 const QString& initial_value) override;
    // The dialog is taken by reference, so the caller keeps owning it.
    int exec_dialog(QDialog& dialog) override;

protected:
    void show_message(QWidget* parent, MessageKind kind, MessageLook look, const QString& title,
                      const QString& text) override;
};

} // namespace zal
