#include "app/find_dialog.h"

#include "widgets/modal_window.h"
#include "widgets/theme.h"
#include "widgets/ui_scale.h"

#include <QApplication>
#include <QCheckBox>
#include <QColor>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace zal {

namespace {

const QColor MATCH_BACKGROUND = hex(palette::DRAG_BLUE);
const QColor MATCH_TEXT(Qt::white);

const char STYLE[] = R"(
QFrame#findPanel { background: %1; border: 1px solid %2; border-radius: 10px; }
QPushButton#closeButton { background: transparent; border: 1px solid %3;
                          border-radius: 6px; padding: 4px 16px; }
QPushButton#closeButton:hover { background: %4; }
)";

} // namespace

FindDialog::FindDialog(SheetGrid* grid, QWidget* parent) : QDialog(parent), grid_(grid) {
    setWindowTitle(QStringLiteral("Find"));
    setFixedSize(ui_px(QSize(WIDTH, HEIGHT)));
    setModal(false);
    setAttribute(Qt::WA_DeleteOnClose);
    setStyleSheet(ui_css(css(STYLE, {palette::PANEL_GREY, palette::FRAME_BORDER,
                                     palette::DISABLED_GREY, palette::NEUTRAL_FACE})));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("findPanel"));
    outer->addWidget(panel);

    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(ui_px(QMargins(12, 12, 12, 12)));
    layout->setSpacing(0);

    auto* query_row = new QHBoxLayout;
    query_row->setSpacing(ui_px(8));
    auto* label = new QLabel(QStringLiteral("Find:"), panel);
    query_ = new QLineEdit(panel);
    query_->setAccessibleName(QStringLiteral("Find"));
    label->setBuddy(query_);
    query_row->addWidget(label);
    query_row->addWidget(query_, 1);
    layout->addLayout(query_row);

    layout->addSpacing(ui_px(10));
    match_case_ = new QCheckBox(QStringLiteral("Match case"), panel);
    layout->addWidget(match_case_);

    layout->addSpacing(ui_px(12));
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(ui_px(12));
    find_next_ = new QPushButton(QStringLiteral("Find Next"), panel);
    find_next_->setDefault(true);
    find_next_->setAutoDefault(true);
    close_ = new QPushButton(QStringLiteral("Close"), panel);
    close_->setObjectName(QStringLiteral("closeButton"));
    close_->setAutoDefault(false);
    // Said in the dialog itself: a message box would take the keyboard from the search.
    status_ = new QLabel(panel);
    status_->setObjectName(QStringLiteral("findStatus"));
    status_->setStyleSheet(css("color: %1;", {palette::WORSE_RED}));
    buttons->addWidget(find_next_);
    buttons->addWidget(status_, 1);
    buttons->addWidget(close_);
    layout->addLayout(buttons);
    layout->addStretch(1);
    // Text shrinks a little less than the sizes around it: the dialog grows where it must.
    grow_to_fit(*this);

    connect(find_next_, &QPushButton::clicked, this, &FindDialog::find_next);
    // The notice speaks of the last search; a changed query is a new one.
    connect(query_, &QLineEdit::textChanged, status_, &QLabel::clear);
    connect(match_case_, &QCheckBox::toggled, status_, &QLabel::clear);
    connect(close_, &QPushButton::clicked, this, &FindDialog::close);
    // Return in the field runs Find Next through the default button; Escape rejects, which
    // closes the dialog.
    connect(this, &QDialog::finished, this, &FindDialog::close);
}

void FindDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!focus_scheduled_) {
        focus_scheduled_ = true;
        QTimer::singleShot(FOCUS_DELAY_MS, this, [this] {
            activateWindow();
            query_->setFocus(Qt::OtherFocusReason);
        });
    }
}

void FindDialog::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    // The keyboard goes back to the workbook window once this dialog is gone, also where no
    // window manager does it.
    if (QWidget* owner = parentWidget()) {
        QTimer::singleShot(0, owner, [owner] {
            if (owner->isVisible() && !QApplication::activeModalWidget()) {
                owner->activateWindow();
            }
        });
    }
}

void FindDialog::find_next() {
    const QString query = query_->text().trimmed();
    if (query.isEmpty() || !grid_) {
        return;
    }
    const bool match_case = match_case_->isChecked();
    const std::pair<QString, bool> search{query, match_case};
    if (matches_.isEmpty() || last_search_ != search) {
        last_search_ = search;
        _build_matches(query, match_case);
    }
    if (matches_.isEmpty()) {
        grid_->clear_highlights();
        status_->setText(QStringLiteral("No match"));
        return;
    }
    status_->clear();
    position_ = static_cast<int>((position_ + 1) % matches_.size());
    _goto(matches_.at(position_));
}

void FindDialog::_build_matches(const QString& query, bool match_case) {
    position_ = -1;
    matches_.clear();
    const QList<QStringList>& rows = grid_->rows();
    const QString needle = match_case ? query : query.toLower();
    for (int r = 0; r < rows.size(); ++r) {
        const QStringList& cells = rows.at(r);
        for (int c = 0; c < cells.size(); ++c) {
            const QString text = match_case ? cells.at(c) : cells.at(c).toLower();
            if (text.contains(needle)) {
                matches_.append(CellRef{r, c});
            }
        }
    }
}

void FindDialog::_goto(const CellRef& cell) {
    grid_->clear_highlights();
    grid_->highlight_cell(cell.row, cell.column, MATCH_BACKGROUND, MATCH_TEXT);
    grid_->select_cell(cell.row, cell.column);
    // The cell stays current, so the keyboard and Cut, Copy and Paste act on it, but is not
    // drawn as selected: the selection colour would hide the mark.
    grid_->selectionModel()->clearSelection();
    grid_->scroll_to_cell(cell.row, cell.column);
    grid_->refresh();
}

} // namespace zal
