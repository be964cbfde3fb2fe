/*
 * Builds an application-modal message box with a sign for its kind, a heading, wrapped text and a
 * row of buttons, and offers one-button helpers that run it through the dialog service. The
 * constructor does the whole layout and fixes the size. Clicking a button stores its text in
 * result_text_ and closes the dialog as accepted, whichever button it was, so a caller offering
 * several has to tell them apart by the text and not by the dialog code. press() takes the same
 * path from code.
 */
#include "report_windows/phase/app_message_dialog.h"

#include "widgets/app_icon.h"
#include "widgets/dialog_service.h"
#include "widgets/modal_window.h"
#include "widgets/model_dialogs.h"
#include "widgets/pill_button.h"
#include "widgets/theme.h"
#include "widgets/ui_scale.h"

#include <QApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace zal::phase_window {

// The match is exact and case-sensitive; any other kind, an empty one included, gets the info
// sign.
QString AppMessageDialog::symbol_for(const QString& kind) {
    if (kind == QLatin1StringView("warning")) {
        return QStringLiteral("!");
    }
    if (kind == QLatin1StringView("error")) {
        return QStringLiteral("\u2715");
    }
    if (kind == QLatin1StringView("confirm")) {
        return QStringLiteral("?");
    }
    return QStringLiteral("i");
}

// Case is ignored but the whole text must match: "OK" and "ok" are primary, "Save as" is not. The
// constructor uses this for the colours alone, not to choose the default button.
bool AppMessageDialog::is_primary(const QString& text) {
    const QString t = text.toLower();
    return t == QLatin1StringView("yes") || t == QLatin1StringView("ok") ||
           t == QLatin1StringView("save") || t == QLatin1StringView("continue");
}

QString AppMessageDialog::symbol() const {
    return symbol_for(kind_);
}

// The dialog is attached to the parent's top-level window, so any nested widget can be passed as
// parent. Null gives a dialog without an owner.
AppMessageDialog::AppMessageDialog(QWidget* parent, const QString& title, const QString& message,
                                   const QString& kind, const QStringList& buttons)
    : QDialog(parent ? parent->window() : nullptr), kind_(kind), message_(message) {
    setWindowTitle(title);
    setWindowModality(Qt::ApplicationModal);
    setSizeGripEnabled(false);
    schedule_apply_app_icon(this);

    QFrame* panel = dialog_panel(*this, 12);
    const int margin = ui_px(12);
    // layout() is used unchecked, so dialog_panel has to have given the dialog its layout before
    // this line.
    layout()->setContentsMargins(margin, margin, margin, margin);
    auto* col = new QVBoxLayout(panel);
    col->setContentsMargins(ui_px(QMargins(16, 14, 16, 14)));
    col->setSpacing(ui_px(10));

    auto* head = new QHBoxLayout;
    head->setSpacing(ui_px(10));
    auto* sign = new QLabel(symbol(), panel);
    sign->setFont(dialog_font(28, true));
    sign->setAccessibleName(QStringLiteral("Message kind"));
    // An empty kind is announced as info, in agreement with the sign symbol_for picks for it.
    sign->setAccessibleDescription(kind_.isEmpty() ? QStringLiteral("info") : kind_);
    head->addWidget(sign);
    auto* heading = new QLabel(title, panel);
    // Plain text, here and for the message, shows characters such as < as they are; QLabel would
    // otherwise guess whether the string is rich text.
    heading->setTextFormat(Qt::PlainText);
    heading->setFont(dialog_font(18, true));
    head->addWidget(heading, 1);
    col->addLayout(head);

    auto* text = new QLabel(message, panel);
    text->setTextFormat(Qt::PlainText);
    text->setFont(dialog_font(14));
    text->setWordWrap(true);
    text->setMaximumWidth(ui_px(500));
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    col->addWidget(text, 1);

    auto* row = new QHBoxLayout;
    row->setSpacing(ui_px(10));
    row->addStretch(1);
    for (const QString& b : buttons) {
        const bool primary = is_primary(b);
        auto* button =
            dialog_button(panel, b, primary ? palette::PRIMARY_BLUE : palette::NEUTRAL_FACE,
                          primary ? palette::PRIMARY_BLUE_HOVER : palette::NEUTRAL_HOVER,
                          primary ? palette::PANEL_WHITE : palette::DARK_INK, 120);
        button->setFixedWidth(ui_px(120));
        // The text is captured by copy, since b refers to an entry of the caller's list, which may
        // be gone by the time of the click.
        connect(button, &QAbstractButton::clicked, this, [this, b] {
            // Set before done(), which emits the finished and accepted signals, so their handlers
            // can already read it.
            result_text_ = b;
            done(Accepted);
        });
        buttons_ << button;
        row->addWidget(button);
    }
    col->addLayout(row);
    // The first button answers Enter and gets the focus whatever its text, so the order of the
    // list decides the default.
    if (!buttons_.isEmpty()) {
        buttons_.front()->setDefault(true);
        buttons_.front()->setFocus();
    }

    // The width is settled first because the height of wrapped text depends on it. If ui_px leaves
    // 12 unchanged, the frame is 24 and a panel hint of 400 asks for 424 before clamping.
    const QSize want = panel->sizeHint();
    const int frame = 2 * margin;
    const int w = std::clamp(want.width() + frame, ui_px(MIN_W), ui_px(MAX_W));
    // The panel is asked for its height at the width left inside the margins. A result of 0 or
    // less means it has no such height, and the size hint is used instead.
    const int h =
        std::clamp(panel->heightForWidth(w - frame) > 0 ? panel->heightForWidth(w - frame) + frame
                                                        : want.height() + frame,
                   ui_px(MIN_H), ui_px(MAX_H));
    setFixedSize(w, h);
    // parentWidget() is the top-level window chosen above, not the widget the caller passed.
    center_window(this, w, h, parentWidget());
}

// Clicks the first button whose text matches exactly, so the handler set in the constructor runs.
// False means no button has that text and nothing was clicked.
bool AppMessageDialog::press(const QString& text) {
    for (QPushButton* b : buttons_) {
        if (b->text() == text) {
            b->click();
            return true;
        }
    }
    return false;
}

void show_app_message(DialogService& dialogs, QWidget* parent, const QString& kind,
                      const QString& title, const QString& message) {
    // The dialog lives on the stack, so exec_dialog has to be finished with it on return. With OK
    // as the only button, the result needs no look.
    AppMessageDialog dialog(parent, title, message, kind, {QStringLiteral("OK")});
    dialogs.exec_dialog(dialog);
}

void show_app_info(DialogService& dialogs, QWidget* parent, const QString& title,
                   const QString& message) {
    show_app_message(dialogs, parent, QStringLiteral("info"), title, message);
}

void show_app_warning(DialogService& dialogs, QWidget* parent, const QString& title,
                      const QString& message) {
    show_app_message(dialogs, parent, QStringLiteral("warning"), title, message);
}

void show_app_error(DialogService& dialogs, QWidget* parent, const QString& title,
                    const QString& message) {
    // The kind must be spelt as symbol_for expects, as a misspelt one would quietly show the info
    // sign.
    show_app_message(dialogs, parent, QStringLiteral("error"), title, message);
}

} // namespace zal::phase_window
