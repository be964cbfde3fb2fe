/*
 * Lays out a warning sign, two texts and three buttons in code, then leads a click, Return or
 * Escape to one stored answer. The constructor fills the layouts, lets the dialog grow to its
 * content, and only then places it over the parent's window, because the position depends on the
 * final size. Clicks, and Return by way of click(), end in choose(), which records the answer
 * before it closes the dialog. Escape goes through QDialog and leaves the stored answer at its
 * starting value, cancel.
 */
#include "widgets/unsaved_dialog.h"

#include "widgets/app_icon.h"
#include "widgets/modal_window.h"
#include "widgets/model_dialogs.h"
#include "widgets/pill_button.h"
#include "widgets/theme.h"
#include "widgets/ui_scale.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace zal {

namespace {

// Rounds towards minus infinity, where integer division would round towards zero: -3 over 2 gives
// -2, not -1. b must not be 0.
int floor_div(int a, int b) {
    return static_cast<int>(std::floor(static_cast<double>(a) / b));
}

} // namespace

QPoint unsaved_dialog_position(const QRect& window, const QSize& dialog) {
    // With a window 1280 wide and a dialog 520 wide, dx is 760 / 2 = 380. A dialog wider than the
    // window gives a negative quotient, which loses to the margin.
    const int dx = std::max(ui_px(20), floor_div(window.width() - dialog.width(), 2));
    const int dy = std::max(ui_px(20), floor_div(window.height() - dialog.height(), 3));
    return {window.x() + dx, window.y() + dy};
}

UnsavedWorkbookDialog::UnsavedWorkbookDialog(QWidget* window) : QDialog(window) {
    setWindowTitle(QStringLiteral("Zalvenn"));
    setFixedSize(ui_px(QSize(UNSAVED_DIALOG_W, UNSAVED_DIALOG_H)));
    setWindowModality(Qt::ApplicationModal);
    schedule_apply_app_icon(this);
    setObjectName(QStringLiteral("unsavedDialog"));
    setStyleSheet(css("#unsavedDialog { background: %1; }", {palette::PANEL_WHITE}));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(ui_px(QMargins(16, 16, 16, 16)));
    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("unsavedPanel"));
    // The id selector keeps the border off the labels inside: QLabel is a QFrame too, so a rule
    // for QFrame would frame them as well.
    panel->setStyleSheet(ui_css(css("#unsavedPanel { background: %1; border: 1px solid "
                                    "%2; border-radius: 14px; }"
                                    "QLabel { background: transparent; }",
                                    {palette::PANEL_GREY, palette::FRAME_BORDER})));
    outer->addWidget(panel);

    auto* grid = new QHBoxLayout(panel);
    grid->setContentsMargins(ui_px(QMargins(16, 12, 16, 14)));
    grid->setSpacing(ui_px(14));
    auto* sign = new QLabel(QStringLiteral("\u26A0"), panel);
    sign->setFont(point_font(45, true, UI_SYMBOL_FACE));
    sign->setStyleSheet(css("color: %1;", {palette::WARNING_AMBER}));
    sign->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    sign->setAccessibleName(QStringLiteral("Warning"));
    grid->addWidget(sign, 0, Qt::AlignTop);

    auto* col = new QVBoxLayout;
    col->setSpacing(ui_px(6));
    auto* question = new QLabel(
        QStringLiteral("Do you want to save the changes made to this file before closing?"), panel);
    question->setFont(point_font(16, true));
    question->setStyleSheet(css("color: %1;", {palette::DARK_INK}));
    question->setWordWrap(true);
    question->setMaximumWidth(ui_px(380));
    question->setAccessibleName(question->text());
    col->addWidget(question);
    auto* detail =
        new QLabel(QStringLiteral("If you don't save, your changes will be lost."), panel);
    detail->setFont(point_font(13, false));
    detail->setStyleSheet(css("color: %1;", {palette::MUTED_INK}));
    detail->setWordWrap(true);
    detail->setMaximumWidth(ui_px(380));
    detail->setAccessibleName(detail->text());
    col->addWidget(detail);
    // Takes up the spare height, so the texts stay at the top and the buttons at the bottom.
    col->addStretch(1);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(ui_px(8));
    buttons->addStretch(1);
    save_ = dialog_button(panel, QStringLiteral("Save"), palette::PRIMARY_BLUE,
                          palette::PRIMARY_BLUE_HOVER, palette::PANEL_WHITE, 110, 38, 10);
    discard_ = dialog_button(panel, QStringLiteral("Don't Save"), palette::NEUTRAL_FACE,
                             palette::NEUTRAL_HOVER, palette::DARK_INK, 110, 38, 10);
    cancel_ = dialog_button(panel, QStringLiteral("Cancel"), palette::NEUTRAL_FACE,
                            palette::NEUTRAL_HOVER, palette::DARK_INK, 110, 38, 10);
    for (auto* b : {save_, discard_, cancel_}) {
        buttons->addWidget(b);
    }
    col->addLayout(buttons);
    grid->addLayout(col, 1);

    connect(save_, &QAbstractButton::clicked, this, [this] { choose(UnsavedChoice::save); });
    connect(discard_, &QAbstractButton::clicked, this, [this] { choose(UnsavedChoice::discard); });
    connect(cancel_, &QAbstractButton::clicked, this, [this] { choose(UnsavedChoice::cancel); });
    // Has to follow the last addLayout(), when the content is complete, and come before move(),
    // which reads size().
    grow_to_fit(*this);

    if (window) {
        // The parent may be a widget inside the window, and only a top-level widget's geometry()
        // is in global coordinates.
        const QWidget* top = window->window();
        move(unsaved_dialog_position(top->geometry(), size()));
    }
    save_->setFocus();
}

void UnsavedWorkbookDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Only the two other buttons are looked at, so Return means Save whenever neither of them
        // has the focus. Returning here keeps QDialog from handling the key a second time.
        for (PillButton* b : {discard_, cancel_}) {
            if (b->hasFocus()) {
                b->click();
                return;
            }
        }
        save_->click();
        return;
    }
    QDialog::keyPressEvent(event); // Escape cancels
}

// Stores the answer before done(), since done() emits the signals on which a caller may read
// choice(). Save and discard both give Accepted, so the result code alone cannot tell them apart.
void UnsavedWorkbookDialog::choose(UnsavedChoice c) {
    choice_ = c;
    done(c == UnsavedChoice::cancel ? Rejected : Accepted);
}

} // namespace zal
