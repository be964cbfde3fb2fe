#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

class QLabel;
class QPushButton;
class QWidget;

namespace zal {

class DialogService;

namespace phase_window {

// The Phase Report's own modal message: a symbol by kind ("i", "!", "✕", "?"), the title, the
// message and the buttons in the given order. The result is the pressed button's text, empty
// when the window was closed otherwise.
class AppMessageDialog : public QDialog {
    Q_OBJECT

public:
    static constexpr int MIN_W = 420;
    static constexpr int MAX_W = 620;
    static constexpr int MIN_H = 190;
    static constexpr int MAX_H = 360;

    AppMessageDialog(QWidget* parent, const QString& title, const QString& message,
                     const QString& kind, const QStringList& buttons);

    const QString& kind() const { return kind_; }
    const QString& message() const { return message_; }
    QString symbol() const;
    const QString& result_text() const { return result_text_; }
    QList<QPushButton*> buttons() const { return buttons_; }
    // Presses the button with this text, as a click would; false when there is none.
    bool press(const QString& text);

    // "yes", "ok", "save" and "continue" (any case) have the primary look.
    static bool is_primary(const QString& text);
    static QString symbol_for(const QString& kind);

private:
    QString kind_;
    QString message_;
    QString result_text_;
    QList<QPushButton*> buttons_;
};

// One "OK" message of the given kind, run through the dialog service; returns when closed.
void show_app_info(DialogService& dialogs, QWidget* parent, const QString& title,
                   const QString& message);
void show_app_warning(DialogService& dialogs, QWidget* parent, const QString& title,
                      const QString& message);
void show_app_error(DialogService& dialogs, QWidget* parent, const QString& title,
                    const QString& message);
void show_app_message(DialogService& dialogs, QWidget* parent, const QString& kind,
                      const QString& title, const QString& message);

} // namespace phase_window
} // namespace zal
