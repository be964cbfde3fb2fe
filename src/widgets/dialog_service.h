#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class QDialog;
class QWidget;

namespace zal {

enum class MessageKind { info, warning, error };

// How a message is drawn: the platform's standard message box, or the program's own notice
// (the kind's glyph, the title, the message and an "OK" pill: MessageDialog), which the MODEL
// tab shows.
enum class MessageLook { standard, notice };

// Answer of the unsaved-workbook question.
enum class UnsavedChoice { save, discard, cancel };

struct FileDialogRequest {
    QString title;
    QString initial_path;   // folder, file name, or folder and file name
    QStringList filters;    // "Zalvenn (*.zal)", "JSON files (*.json)", ...
    QString default_suffix; // without the dot; empty for none
};

// Every modal dialog of the program goes through this interface: the platform's file dialogs,
// its standard message boxes and the program's own dialogs. The application manager creates
// one and hands it to every window; tests install a scripted one.
class DialogService {
public:
    virtual ~DialogService() = default;

    // The chosen path, or an empty text when the user cancelled.
    virtual QString save_file_name(QWidget* parent, const FileDialogRequest& request) = 0;
    virtual QString open_file_name(QWidget* parent, const FileDialogRequest& request) = 0;

    // Shows a message and returns when the user closed it: the one way to show one.
    void message(QWidget* parent, MessageKind kind, const QString& title, const QString& text,
                 MessageLook look = MessageLook::standard) {
        show_message(parent, kind, look, title, text);
    }
    // Standard yes/no question; true for yes.
    virtual bool question(QWidget* parent, const QString& title, const QString& text) = 0;

    // The workbook window's question before closing a never-saved workbook.
    virtual UnsavedChoice confirm_discard_unsaved_workbook(QWidget* window) = 0;

    // The MODEL tab's own dialogs.
    virtual bool ask_yes_no_dialog(QWidget* parent, const QString& title,
                                   const QString& message) = 0;
    // The typed text as it stands, or nullopt when cancelled.
    virtual std::optional<QString> ask_model_name_dialog(QWidget* parent, const QString& title,
                                                         const QString& prompt,
                                                         const QString& initial_value) = 0;

    // Any other dialog of the program, run modally; returns QDialog's result code.
    virtual int exec_dialog(QDialog& dialog) = 0;

    // The MODEL tab's notice of the two usual kinds.
    void _show_info(QWidget* parent, const QString& title, const QString& text) {
        message(parent, MessageKind::info, title, text, MessageLook::notice);
    }
    void _show_error(QWidget* parent, const QString& title, const QString& text) {
        message(parent, MessageKind::error, title, text, MessageLook::notice);
    }

protected:
    // What message() runs: each service draws (or records) the message its own way.
    virtual void show_message(QWidget* parent, MessageKind kind, MessageLook look,
                              const QString& title, const QString& text) = 0;
};

} // namespace zal
