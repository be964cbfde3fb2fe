/*
 * Builds the modal dialogs for a notice, a yes/no question and a name prompt, along with the
 * panel, font and button helpers they share. Each constructor sets up the window first, then lays
 * a white panel over it, fills one column from top to bottom, fits the size and gives one widget
 * the focus. Clicks and Return end in _close_modal. The question and the prompt store their result
 * in answer_ beforehand, so a caller runs exec() and then reads answer().
 */
#include "widgets/model_dialogs.h"

#include "widgets/modal_window.h"
#include "widgets/pill_button.h"
#include "widgets/theme.h"
#include "widgets/ui_scale.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace zal {

namespace {

// The colour is set on the label itself, so it wins over a QLabel colour from the panel's style
// sheet, while the transparent background from that sheet still applies.
QLabel* text_label(QWidget* parent, const QString& text, const QFont& font, const char* color) {
    auto* l = new QLabel(text, parent);
    l->setFont(font);
    l->setStyleSheet(QStringLiteral("color: %1;").arg(QLatin1StringView(color)));
    // With QLabel's default format a title or message that looks like HTML would be rendered as
    // rich text; plain text shows it literally.
    l->setTextFormat(Qt::PlainText);
    l->setAccessibleName(text);
    return l;
}

// The glyph-and-title line shared by the notice and the question.
QHBoxLayout* heading_row(QWidget* panel, const DialogKindStyle& kind, const QString& title,
                         QLabel** glyph_out) {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(ui_px(QMargins(16, 14, 16, 8)));
    row->setSpacing(ui_px(8));
    auto* glyph = new QLabel(kind.glyph, panel);
    glyph->setFont(dialog_font(22, true));
    glyph->setFixedWidth(ui_px(24));
    glyph->setAlignment(Qt::AlignCenter);
    glyph->setStyleSheet(QStringLiteral("color: %1;").arg(kind.color.name()));
    glyph->setAccessibleName(kind.glyph);
    row->addWidget(glyph);
    // Stretch 1 hands the title all the width that the fixed-width glyph leaves.
    row->addWidget(text_label(panel, title, dialog_font(20, true), palette::DARK_INK), 1);
    if (glyph_out) {
        *glyph_out = glyph;
    }
    return row;
}

} // namespace

bool is_return_key(const QKeyEvent* e) {
    return e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
}

// Installs the dialog's only top-level layout, so call it once per dialog, and put content in a
// layout on the returned panel. The dialog owns the panel.
QFrame* dialog_panel(QDialog& dialog, int radius, const char* label_color) {
    dialog.setObjectName(QStringLiteral("zalDialog"));
    // The #zalDialog selector keeps this background on the dialog; a rule without a selector would
    // also reach its child widgets.
    dialog.setStyleSheet(css("#zalDialog { background: %1; }", {palette::WINDOW_GREY}));
    auto* outer = new QVBoxLayout(&dialog);
    outer->setContentsMargins(ui_px(QMargins(12, 12, 12, 12)));
    auto* panel = new QFrame(&dialog);
    panel->setObjectName(QStringLiteral("zalPanel"));
    // Without a label colour this stays empty, and the QLabel rule below sets the transparent
    // background alone.
    const QString label_css =
        label_color ? QStringLiteral(" color: %1;").arg(QLatin1StringView(label_color)) : QString();
    // The two colours take %1 and %2. Each arg() then fills the lowest marker left, so the radius
    // must come before the label rule: radius 12 gives "border-radius: 12px", and label_css lands
    // in %4.
    panel->setStyleSheet(ui_css(css("#zalPanel { background: %1; border: 1px solid "
                                    "%2; border-radius: %3px; }"
                                    "QLabel { background: transparent;%4 }",
                                    {palette::PANEL_WHITE, palette::NEUTRAL_FACE})
                                    .arg(radius)
                                    .arg(label_css)));
    outer->addWidget(panel);
    return panel;
}

QFont dialog_font(int px, bool bold) {
    QFont f(QStringLiteral("Segoe UI"));
    // `px` is a size at 100 %, converted at the moment of the call; the returned font keeps that
    // pixel size.
    f.setPixelSize(ui_px(px));
    f.setBold(bold);
    return f;
}

// Width, height and radius go in unscaled, because PillButton passes them through ui_px itself
// when it measures and paints. Scaling them here as well would apply the zoom twice.
PillButton* dialog_button(QWidget* parent, const QString& text, const char* face, const char* hover,
                          const char* text_color, int width, int height, int radius) {
    PillStyle s;
    s.fill = hex(face);
    s.hover = hex(hover);
    s.text = hex(text_color);
    s.corner_radius = radius;
    s.font = dialog_font(14, true);
    auto* b = new PillButton(text, s, QSize(width, height), parent);
    // The dialogs' Return handling asks which button has the focus, so the buttons must accept it
    // from both Tab and a click.
    b->setFocusPolicy(Qt::StrongFocus);
    return b;
}

// The comparison is exact and case-sensitive: "error" gives the red cross, but "Error" falls
// through to the blue "i".
DialogKindStyle dialog_kind_style(const QString& kind) {
    if (kind == QLatin1StringView("error")) {
        return {QStringLiteral("\u2716"), hex(palette::ERROR_RED)};
    }
    if (kind == QLatin1StringView("warning")) {
        return {QStringLiteral("!"), hex(palette::WARNING_AMBER)};
    }
    return {QStringLiteral("i"), hex(palette::PRIMARY_BLUE)};
}

MessageDialog::MessageDialog(QWidget* parent, const QString& title, const QString& message,
                             const QString& kind)
    : QDialog(parent) {
    build_modal_window(*this, parent, title, QSize(MESSAGE_DIALOG_W, MESSAGE_DIALOG_H));
    QFrame* panel = dialog_panel(*this, 12);
    auto* col = new QVBoxLayout(panel);
    col->setContentsMargins(ui_px(QMargins(0, 0, 0, 16)));
    col->setSpacing(0);
    col->addLayout(heading_row(panel, dialog_kind_style(kind), title, &glyph_));
    message_ = text_label(panel, message, dialog_font(13), palette::MESSAGE_INK);
    message_->setWordWrap(true);
    // At 100 % the 520 px width less 12 px on each side of the panel and 16 px on each side of the
    // row leaves 464 px, so a 455 px message fits before it wraps.
    message_->setMaximumWidth(ui_px(455));
    message_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* msg_row = new QHBoxLayout;
    msg_row->setContentsMargins(ui_px(QMargins(16, 0, 16, 10)));
    msg_row->addWidget(message_);
    // Stretch 1 gives spare height to the message, which keeps the button at the bottom.
    col->addLayout(msg_row, 1);
    ok_ = dialog_button(panel, QStringLiteral("OK"), palette::PRIMARY_BLUE,
                        palette::PRIMARY_BLUE_HOVER, palette::PANEL_WHITE, 120);
    col->addWidget(ok_, 0, Qt::AlignHCenter);
    connect(ok_, &QAbstractButton::clicked, this, [this] { _close_modal(*this, Accepted); });
    // Comes after all content is in the layout, so the fit takes in the whole of the wrapped
    // message and the button.
    grow_to_fit(*this);
    ok_->setFocus();
}

void MessageDialog::keyPressEvent(QKeyEvent* event) {
    // PillButton switches autoDefault off, so QDialog would find no default button to press on
    // Return; the key is handled here instead.
    if (is_return_key(event)) {
        _close_modal(*this, Accepted);
        return;
    }
    QDialog::keyPressEvent(event); // Escape closes
}

YesNoDialog::YesNoDialog(QWidget* parent, const QString& title, const QString& message)
    : QDialog(parent) {
    build_modal_window(*this, parent, title, QSize(YES_NO_DIALOG_W, YES_NO_DIALOG_H));
    QFrame* panel = dialog_panel(*this, 12);
    auto* col = new QVBoxLayout(panel);
    col->setContentsMargins(ui_px(QMargins(0, 0, 0, 16)));
    col->setSpacing(0);
    // Nothing needs the question's glyph later, so no pointer to it is asked for.
    col->addLayout(
        heading_row(panel, {QStringLiteral("?"), hex(palette::DARK_INK)}, title, nullptr));
    auto* msg = text_label(panel, message, dialog_font(13), palette::MESSAGE_INK);
    msg->setWordWrap(true);
    msg->setMaximumWidth(ui_px(490));
    msg->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* msg_row = new QHBoxLayout;
    msg_row->setContentsMargins(ui_px(QMargins(16, 6, 16, 10)));
    msg_row->addWidget(msg);
    col->addLayout(msg_row, 1);
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(ui_px(QMargins(16, 0, 16, 0)));
    buttons->setSpacing(ui_px(10));
    buttons->addStretch(1);
    yes_ = dialog_button(panel, QStringLiteral("Yes"), palette::PRIMARY_BLUE,
                         palette::PRIMARY_BLUE_HOVER, palette::PANEL_WHITE, 150);
    no_ = dialog_button(panel, QStringLiteral("No"), palette::NEUTRAL_FACE, palette::NEUTRAL_HOVER,
                        palette::DARK_INK, 150);
    buttons->addWidget(yes_);
    buttons->addWidget(no_);
    col->addLayout(buttons);
    connect(yes_, &QAbstractButton::clicked, this, [this] {
        // Stored before closing, so the value is in place when exec() returns to the caller.
        answer_ = true;
        _close_modal(*this, Accepted);
    });
    connect(no_, &QAbstractButton::clicked, this, [this] {
        answer_ = false;
        _close_modal(*this, Rejected);
    });
    grow_to_fit(*this);
    // Return acts on the focused button, so this makes Yes the initial choice.
    yes_->setFocus();
}

void YesNoDialog::keyPressEvent(QKeyEvent* event) {
    if (is_return_key(event)) {
        // Focus anywhere but on No counts as Yes. Using click() sends the key through the same
        // handlers as the mouse, so answer_ and the result code are set in one place.
        if (no_->hasFocus()) {
            no_->click();
        } else {
            yes_->click();
        }
        return;
    }
    // Escape reaches QDialog's reject(), which leaves answer_ at its initial false.
    QDialog::keyPressEvent(event);
}

namespace {

// What the two looks of the name prompt differ in.
struct PromptLook {
    // Lengths in this struct are at 100 %. The constructor scales margins, prompt_wrap and
    // after_field with ui_px, but passes button_width on raw because PillButton scales it.
    QSize size;
    int radius;
    QMargins margins;
    QFont title_font;
    QFont prompt_font;
    const char* prompt_color;
    int prompt_wrap; // 0: no wrapping
    QFont field_font;
    const char* field_background;
    int after_field;
    int button_width;
};

// The values are matched to PromptLook's fields by position, and several neighbours are plain
// ints. Swapping the last two, 14 and 108, would still compile but give a 108 px gap and 14 px
// nominal buttons, so change the struct and both lists together.
PromptLook prompt_look(NamePromptLook look) {
    if (look == NamePromptLook::database_tab) {
        return {QSize(TEXT_PROMPT_W, TEXT_PROMPT_H),
                14,
                QMargins(16, 10, 16, 14),
                point_font(18, true),
                point_font(13),
                palette::DARK_INK,
                320,
                point_font(12),
                palette::PANEL_WHITE,
                14,
                108};
    }
    return {QSize(MODEL_NAME_DIALOG_W, MODEL_NAME_DIALOG_H),
            12,
            QMargins(16, 14, 16, 16),
            dialog_font(20, true),
            dialog_font(13),
            palette::MESSAGE_INK,
            0,
            dialog_font(14),
            palette::FIELD_WHITE,
            16,
            120};
}

} // namespace

ModelNameDialog::ModelNameDialog(QWidget* parent, const QString& title, const QString& prompt,
                                 const QString& initial_value, NamePromptLook look)
    : QDialog(parent), look_(look) {
    const PromptLook l = prompt_look(look);
    build_modal_window(*this, parent, title, l.size);
    QFrame* panel = dialog_panel(*this, l.radius);
    auto* col = new QVBoxLayout(panel);
    col->setContentsMargins(ui_px(l.margins));
    col->setSpacing(0);
    col->addWidget(text_label(panel, title, l.title_font, palette::DARK_INK));
    col->addSpacing(ui_px(6));
    QLabel* prompt_label = text_label(panel, prompt, l.prompt_font, l.prompt_color);
    // The database look wraps its prompt at 320 px; the other look has 0 here and keeps the prompt
    // on one line.
    if (l.prompt_wrap > 0) {
        prompt_label->setWordWrap(true);
        prompt_label->setMaximumWidth(ui_px(l.prompt_wrap));
    }
    col->addWidget(prompt_label);
    col->addSpacing(ui_px(8));
    field_ = new QLineEdit(initial_value, panel);
    field_->setFixedHeight(ui_px(40));
    field_->setFont(l.field_font);
    // A field without a prompt is announced by the dialog's title, so it does not go unnamed to a
    // screen reader.
    field_->setAccessibleName(prompt.isEmpty() ? title : prompt);
    field_->setStyleSheet(ui_css(css(
        "QLineEdit { background: %1; border: 1px solid %2; "
        "border-radius: 8px; padding: 0 10px; color: %3; } "
        "QLineEdit:focus { border-color: %4; }",
        {l.field_background, palette::NEUTRAL_HOVER, palette::DARK_INK, palette::PRIMARY_BLUE})));
    col->addWidget(field_);
    col->addSpacing(ui_px(l.after_field));
    // Takes up leftover height, so after_field is the smallest gap between field and buttons, not
    // the exact one.
    col->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(ui_px(10));
    buttons->addStretch(1);
    save_ = dialog_button(panel, QStringLiteral("Save"), palette::PRIMARY_BLUE,
                          palette::PRIMARY_BLUE_HOVER, palette::PANEL_WHITE, l.button_width);
    cancel_ = dialog_button(panel, QStringLiteral("Cancel"), palette::NEUTRAL_FACE,
                            palette::NEUTRAL_HOVER, palette::DARK_INK, l.button_width);
    buttons->addWidget(save_);
    buttons->addWidget(cancel_);
    col->addLayout(buttons);
    connect(save_, &QAbstractButton::clicked, this, &ModelNameDialog::save);
    connect(cancel_, &QAbstractButton::clicked, this, [this] {
        answer_.reset();
        _close_modal(*this, Rejected);
    });
    grow_to_fit(*this);
    field_->setFocus();
    // With the initial value selected, the first typed character replaces it.
    field_->selectAll();
}

// The text is neither trimmed nor checked. An empty field therefore gives an optional that holds
// an empty string, which callers must tell apart from the nullopt of a cancelled prompt.
void ModelNameDialog::save() {
    answer_ = field_->text();
    _close_modal(*this, Accepted);
}

void ModelNameDialog::keyPressEvent(QKeyEvent* event) {
    // QLineEdit does not accept the Return key event, so pressing it in the field arrives here
    // too.
    if (is_return_key(event)) {
        if (look_ == NamePromptLook::model_tab && cancel_->hasFocus()) {
            cancel_->click();
        } else {
            save();
        }
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace zal
