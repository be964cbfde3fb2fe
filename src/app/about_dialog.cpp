/*
 * Builds a modal window of fixed texts: a bold maker heading, a scrolling frame with two wrapped
 * paragraphs, a bold product heading and a Close button. All the work happens in the constructor,
 * which uses two helpers to make the labels and keeps pointers to them for the accessors. Sizes in
 * pixels go through ui_px, while font sizes are given in points. The style sheet finds its two
 * targets by object name, so those names must stay the same in both places.
 */
#include "app/about_dialog.h"
#include "widgets/theme.h"
#include "widgets/ui_scale.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace zal {

namespace {

// The maker the splash screen names.
const char MAKER_NAME[] = "Brevant";

const char16_t MAKER_TEXT[] =
    u"Brevant is a small group of production and industrial engineers who spent years "
    u"balancing lines on the shop floor with spreadsheets, stopwatches and whiteboards.\n\n"
    u"We build tools that put the numbers of a production line in front of the people who run "
    u"it: what each operation can make, where the line loses pieces, and which station holds "
    u"the rest back.\n\n"
    u"Zalvenn is free software, released under the GNU General Public License version 3 or "
    u"later. Its source, its file format and its command-line tool are open to every plant that "
    u"wants to use, check or extend them.";

const char16_t PRODUCT_TEXT[] =
    u"It is useful for determining the plant\u2019s current production level and for simulating "
    u"the conditions that must be met to increase that production to the desired level.\n\n"
    u"It provides specific information about where and when management efforts should be "
    u"applied to break process constraints, improve efficiencies, add equipment, and reduce "
    u"waste.";

// The constructor supplies %1 (background) and %2 (border colour) in that order. The body is
// transparent so that the frame's background and rounded corners show through behind the text.
const char STYLE[] = R"(
QScrollArea#aboutScroll { background: %1; border: 1px solid %2; border-radius: 12px; }
QWidget#aboutBody { background: transparent; }
)";

QLabel* heading(const QString& text, int points, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont f = label->font();
    f.setBold(true);
    f.setPointSize(points);
    label->setFont(f);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

QLabel* paragraph(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    // Before scaling, the starting width of 720 less the dialog's margins (2 x 20) and the body's
    // (2 x 16) leaves at most 648, so this cap of 660 takes effect only once the user widens the
    // dialog.
    label->setMaximumWidth(ui_px(AboutDialog::TEXT_WRAP));
    QFont f = label->font();
    f.setPointSize(11);
    label->setFont(f);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return label;
}

} // namespace

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("About"));
    resize(ui_px(QSize(WIDTH, HEIGHT)));
    setModal(true);
    setStyleSheet(ui_css(css(STYLE, {palette::PANEL_WHITE, palette::FRAME_BORDER})));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(ui_px(QMargins(20, 20, 20, 20)));
    layout->setSpacing(ui_px(12));

    maker_ = heading(QString::fromLatin1(MAKER_NAME), 20, this);
    layout->addWidget(maker_);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("aboutScroll"));
    scroll->setAccessibleName(QStringLiteral("About Zalvenn"));
    // The body follows the width of the frame, so the paragraphs wrap again on a resize; that is
    // why no horizontal scroll bar is needed.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Created without a parent: setWidget below hands it to the scroll area, which then deletes
    // it.
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("aboutBody"));
    auto* body_layout = new QVBoxLayout(body);
    body_layout->setContentsMargins(ui_px(QMargins(16, 16, 16, 16)));
    body_layout->setSpacing(ui_px(16));
    maker_text_ = paragraph(QString::fromUtf16(MAKER_TEXT), body);
    product_text_ = paragraph(QString::fromUtf16(PRODUCT_TEXT), body);
    body_layout->addWidget(maker_text_);
    body_layout->addWidget(product_text_);
    body_layout->addStretch(1);
    scroll->setWidget(body);
    // The stretch factor gives spare height to the scroll area, so the headings and the button row
    // keep their own heights.
    layout->addWidget(scroll, 1);

    product_ = heading(QStringLiteral("Zalvenn"), 16, this);
    layout->addWidget(product_);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    close_ = new QPushButton(QStringLiteral("Close"), this);
    close_->setDefault(true);
    buttons->addWidget(close_);
    layout->addLayout(buttons);

    connect(close_, &QPushButton::clicked, this, &QDialog::accept);
}

} // namespace zal
