/*
 * Builds the modal prompt that asks for a model's name and its number of operations, and turns the
 * input into an answer. The constructor lays the controls out top to bottom through the small
 * helpers and connects the buttons. The count exists only as text in its entry: the step buttons,
 * the clamping on focus loss and the final check each read that text afresh through the `db` count
 * functions. `save` is the one place here that fills `answer_`, and it does so only after both
 * checks pass; Cancel empties it.
 */
#include "database_tab/db_prompts.h"

#include "database_tab/model_count.h"
#include "widgets/dialog_service.h"
#include "widgets/modal_window.h"
#include "widgets/model_dialogs.h"
#include "widgets/pill_button.h"
#include "widgets/theme.h"
#include "widgets/ui_scale.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace zal {

namespace {

constexpr int BUTTON_W = 108;
constexpr int SIDE = 16;

// The four colours fill %1 to %4 in order. `make_entry` passes the finished text through `ui_css`
// for each entry it creates.
const QString ENTRY_STYLE =
    css("QLineEdit { background: %1; border: 1px solid %2; border-radius: 8px; "
        "padding: 0 10px; color: %3; } QLineEdit:focus { border-color: %4; }",
        {palette::PANEL_WHITE, palette::NEUTRAL_HOVER, palette::DARK_INK, palette::PRIMARY_BLUE});

// The rounded panel (radius 14) that holds a prompt's content, as a column.
QVBoxLayout* panel_column(QDialog& dialog) {
    // Constructing the layout on the panel makes the panel its `parentWidget()`, which the helpers
    // below use as the parent of the labels, entries and buttons they create.
    auto* col = new QVBoxLayout(dialog_panel(dialog, 14, palette::DARK_INK));
    col->setContentsMargins(ui_px(QMargins(SIDE, 10, SIDE, 14)));
    col->setSpacing(0);
    return col;
}

// `below` is the gap after the label and `wrap` its greatest width, both given before `ui_px`
// scaling. A `wrap` of 0 leaves the label on one line with no width limit.
QLabel* add_label(QVBoxLayout* col, const QString& text, const QFont& font, int below,
                  int wrap = 0) {
    auto* l = new QLabel(text, col->parentWidget());
    l->setFont(font);
    // Plain text keeps a caption containing markup characters from being rendered as rich text.
    l->setTextFormat(Qt::PlainText);
    l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    l->setAccessibleName(text);
    if (wrap > 0) {
        l->setWordWrap(true);
        l->setMaximumWidth(ui_px(wrap));
    }
    col->addWidget(l);
    col->addSpacing(ui_px(below));
    return l;
}

QLineEdit* make_entry(QWidget* parent, int height, const QString& accessible) {
    auto* e = new QLineEdit(parent);
    e->setFixedHeight(ui_px(height));
    e->setFont(point_font(12));
    e->setStyleSheet(ui_css(ENTRY_STYLE));
    e->setAccessibleName(accessible);
    return e;
}

// "Save" then "Cancel" at the right edge, 10 px apart.
void add_buttons(QVBoxLayout* col, PillButton** save, PillButton** cancel) {
    auto* row = new QHBoxLayout;
    row->setSpacing(ui_px(10));
    row->addStretch(1);
    *save = dialog_button(col->parentWidget(), QStringLiteral("Save"), palette::PRIMARY_BLUE,
                          palette::PRIMARY_BLUE_HOVER, palette::PANEL_WHITE, BUTTON_W);
    *cancel = dialog_button(col->parentWidget(), QStringLiteral("Cancel"), palette::NEUTRAL_FACE,
                            palette::NEUTRAL_HOVER, palette::DARK_INK, BUTTON_W);
    (*save)->setAccessibleName(QStringLiteral("Save"));
    (*cancel)->setAccessibleName(QStringLiteral("Cancel"));
    row->addWidget(*save);
    row->addWidget(*cancel);
    // The row is created without a parent; adding it here hands its ownership to the column.
    col->addLayout(row);
}

} // namespace

ModelNameCountDialog::ModelNameCountDialog(QWidget* parent, DialogService& dialogs,
                                           const QString& title)
    : QDialog(parent), dialogs_(dialogs) {
    build_modal_window(*this, parent, title, QSize(NAME_COUNT_PROMPT_W, NAME_COUNT_PROMPT_H));
    QVBoxLayout* col = panel_column(*this);
    add_label(col, title, point_font(18, true), 6);
    add_label(col, QStringLiteral("Model Name:"), point_font(13), 4);
    name_ = make_entry(col->parentWidget(), 38, QStringLiteral("Model Name"));
    col->addWidget(name_);
    col->addSpacing(ui_px(10));
    add_label(col, QStringLiteral("Number of operations:"), point_font(13), 4);

    auto* stepper = new QHBoxLayout;
    stepper->setSpacing(ui_px(6));
    minus_ = dialog_button(col->parentWidget(), QStringLiteral("\u2212"), palette::NEUTRAL_FACE,
                           palette::NEUTRAL_HOVER, palette::DARK_INK, 36, 36);
    minus_->setAccessibleName(QStringLiteral("Fewer operations"));
    plus_ = dialog_button(col->parentWidget(), QStringLiteral("+"), palette::PRIMARY_BLUE,
                          palette::PRIMARY_BLUE_HOVER, palette::PANEL_WHITE, 36, 36);
    plus_->setAccessibleName(QStringLiteral("More operations"));
    count_ = make_entry(col->parentWidget(), 36, QStringLiteral("Number of operations"));
    count_->setFixedWidth(ui_px(80));
    count_->setAlignment(Qt::AlignCenter);
    count_->setText(QStringLiteral("1"));
    // Lets `eventFilter` see the count entry lose focus, which is when typed text is clamped.
    count_->installEventFilter(this);
    stepper->addWidget(minus_);
    stepper->addWidget(count_);
    stepper->addWidget(plus_);
    stepper->addStretch(1);
    col->addLayout(stepper);
    col->addSpacing(ui_px(12));
    // Takes up spare height, so the buttons stay at the bottom of the panel.
    col->addStretch(1);
    add_buttons(col, &save_, &cancel_);

    connect(minus_, &QAbstractButton::clicked, this, &ModelNameCountDialog::step_down);
    connect(plus_, &QAbstractButton::clicked, this, &ModelNameCountDialog::step_up);
    connect(save_, &QAbstractButton::clicked, this, &ModelNameCountDialog::save);
    connect(cancel_, &QAbstractButton::clicked, this, [this] {
        answer_.reset();
        _close_modal(*this, Rejected);
    });
    // Comes after all controls are in the layout, since the fit depends on them.
    grow_to_fit(*this);
    name_->setFocus();
}

void ModelNameCountDialog::step_down() {
    count_->setText(QString::number(db::count_after_minus(count_->text().toStdString())));
}

void ModelNameCountDialog::step_up() {
    count_->setText(QString::number(db::count_after_plus(count_->text().toStdString())));
}

// An empty result from `clamped_count_text` leaves the entry as it is.
void ModelNameCountDialog::clamp_count() {
    if (const auto text = db::clamped_count_text(count_->text().toStdString())) {
        count_->setText(QString::fromStdString(*text));
    }
}

// Checks the name first, then the count. Either failure shows a message and returns with the
// dialog still open and the entries unchanged, so the user can correct them.
void ModelNameCountDialog::save() {
    const QString name = name_->text().trimmed();
    if (name.isEmpty()) {
        dialogs_.message(this, MessageKind::error, QStringLiteral("Add Model"),
                         QStringLiteral("The name of the model is required"));
        return;
    }
    // Return pressed inside the count entry gets here without a focus loss, so the text may not
    // have been clamped yet and has to be checked again.
    const long long count = db::read_model_count(count_->text().toStdString(), 0);
    if (count <= 0) {
        dialogs_.message(this, MessageKind::error, QStringLiteral("Add Model"),
                         QStringLiteral("The number of operations must be an integer greater "
                                        "than 0."));
        return;
    }
    // The cap is applied while the value is still `long long`, before narrowing to `int`: a count
    // five above `MAX_MODEL_OPS` is stored as `MAX_MODEL_OPS`.
    answer_ = std::make_pair(name, static_cast<int>(std::min(count, db::MAX_MODEL_OPS)));
    _close_modal(*this, Accepted);
}

// A Return key that reaches the dialog saves, except when Cancel has the focus; then it clicks
// Cancel, so the same handler runs as for the mouse. Returning early keeps `QDialog` from also
// acting on the key.
void ModelNameCountDialog::keyPressEvent(QKeyEvent* event) {
    if (is_return_key(event)) {
        if (cancel_->hasFocus()) {
            cancel_->click();
        } else {
            save();
        }
        return;
    }
    QDialog::keyPressEvent(event); // Escape rejects
}

bool ModelNameCountDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == count_ && event->type() == QEvent::FocusOut) {
        clamp_count();
    }
    // The event is passed on even after clamping, so the entry still does its own focus-out
    // handling.
    return QDialog::eventFilter(watched, event);
}

} // namespace zal
