/*
 * Shows a session's playbook lines in a window where the user assigns operators to part-time
 * lines, loads and saves the lines as CSV, and exports them as a PDF. The session holds the data;
 * update_choices derives from it the shared operator choices, each line's letter and each letter's
 * share of time. A small pool of row widgets is recycled over the lines in view and pulls its
 * contents through a binder callback. A pick in a row travels back through another callback, which
 * changes the session, derives everything anew and rebinds the rows. The derived data must
 * therefore be refreshed before rows are bound, and the list must learn a new line count whenever
 * the lines are replaced.
 */
#include "report_windows/playbook/playbook_report_window.h"

#include "report_pdf/playbook_pdf.h"
#include "reports/output_target.h"
#include "reports/playbook/playbook_csv.h"
#include "widgets/pill_button.h"
#include "widgets/process_drop_down.h"
#include "widgets/qt_text.h"
#include "widgets/report_view.h"
#include "widgets/theme.h"
#include "widgets/ui_scale.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStandardPaths>
#include <QStringListModel>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace zal {

using namespace playbook_ui;
using playbook::PlaybookLine;

namespace {

// A caption and the value it labels, as a screen reader should say them.
QString spoken(const QString& caption, const QString& value) {
    // An empty value leaves the caption alone, without a dangling comma.
    return value.isEmpty() ? caption : caption + QStringLiteral(", ") + value;
}

// A panel painted as one rounded rectangle: far cheaper than a style sheet per widget.
class RoundedPanel : public QWidget {
public:
    // The radius is kept unscaled and converted at each paint, so a repaint after a zoom uses the
    // new size. Leaving out the border gives an invalid colour, which paintEvent takes as no
    // outline.
    RoundedPanel(QWidget* parent, QColor fill, int radius, QColor border = QColor())
        : QWidget(parent), fill_(fill), border_(border), radius_(radius) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(border_.isValid() ? QPen(border_, 1) : QPen(Qt::NoPen));
        p.setBrush(fill_);
        // The half-pixel inset keeps a 1 px outline wholly inside the widget; centred on the very
        // edge, half of it would be clipped.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), ui_px(radius_),
                          ui_px(radius_));
    }

private:
    QColor fill_;
    QColor border_;
    int radius_;
};

// The five columns laid out as the header and every row share them: fixed widths, the
// operation name taking what is left, a 1 px gap for each separator and the gutter at the end.
void add_columns(QHBoxLayout* layout, QWidget* num, QWidget* name, QWidget* qty, QWidget* op,
                 QWidget* total, int gutter) {
    // The layout's own spacing is off so that the explicit gaps below are the whole distance
    // between columns; paint_separators draws in those gaps.
    layout->setSpacing(0);
    num->setFixedWidth(ui_px(OPNUM_W));
    qty->setFixedWidth(ui_px(QTY_W));
    name->setMinimumWidth(ui_px(40));
    // With the Ignored policy the text's length has no say in the column's width, so a long name
    // cannot push the other columns out of line with the header.
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    layout->addWidget(num);
    layout->addSpacing(ui_px(SEP_W));
    layout->addWidget(name, 1);
    layout->addSpacing(ui_px(SEP_W));
    layout->addWidget(qty);
    layout->addSpacing(ui_px(SEP_W));
    op->setFixedWidth(ui_px(OPERATOR_W));
    layout->addWidget(op);
    layout->addSpacing(ui_px(SEP_W));
    total->setFixedWidth(ui_px(TOTAL_W));
    layout->addWidget(total);
    layout->addSpacing(ui_px(gutter));
}

// Separators at the four column gaps of a laid-out row or header.
void paint_separators(QPainter& p, const QWidget* num, const QWidget* name, const QWidget* qty,
                      const QWidget* op, int top, int bottom) {
    // Reads the geometry the layout has given the columns, so the widgets passed in must be direct
    // children of the widget being painted. That is why a row passes its operator cell and not the
    // drop-down inside it.
    p.setPen(QPen(hex(palette::ROW_SEPARATOR), ui_px(SEP_W)));
    for (const QWidget* w : {num, name, qty, op}) {
        // QRect::right() is the last pixel inside the widget: a column at x 0 and 100 wide has
        // right() 99, so the line goes to x 100, the start of the gap.
        const int x = w->geometry().right() + 1;
        p.drawLine(x, top, x, bottom);
    }
}

QLabel* cell_label(QWidget* parent, const QString& text, Qt::Alignment align) {
    auto* l = new QLabel(text, parent);
    l->setAlignment(align | Qt::AlignVCenter);
    l->setTextFormat(Qt::PlainText); // names are shown as typed, "<b>" included
    return l;
}

class HeaderStrip : public QWidget {
public:
    explicit HeaderStrip(QWidget* parent) : QWidget(parent) {
        setFixedHeight(ui_px(40));
        setFont(point_font(10, true));
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        num_ = cell_label(this, QStringLiteral("Operation Number"), Qt::AlignHCenter);
        name_ = cell_label(this, QStringLiteral("Operation"), Qt::AlignLeft);
        qty_ = cell_label(this, QStringLiteral("Operator Quantity"), Qt::AlignHCenter);
        op_ = cell_label(this, QStringLiteral("Operator"), Qt::AlignHCenter);
        auto* total = cell_label(this, QStringLiteral("Operator Total"), Qt::AlignHCenter);
        total->setToolTip(QStringLiteral("The operator's share of time over all its lines"));
        name_->setIndent(4); // where the rows' names start
        // The header's own right margin already leaves the scroll bar's room.
        add_columns(layout, num_, name_, qty_, op_, total, 0);
        setAccessibleName(QStringLiteral("Column headers"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(hex(palette::NEUTRAL_FACE));
        p.drawRoundedRect(QRectF(rect()), ui_px(12), ui_px(12));
        // Antialiasing is wanted for the rounded corners, but would blur the thin vertical
        // separators.
        p.setRenderHint(QPainter::Antialiasing, false);
        paint_separators(p, num_, name_, qty_, op_, ui_px(8), height() - ui_px(9));
    }

private:
    QLabel* num_ = nullptr;
    QLabel* name_ = nullptr;
    QLabel* qty_ = nullptr;
    QLabel* op_ = nullptr;
};

// Accessible views of a cell text (static text named with its caption and value, "Operation
// Number, 30") and of the report window (a window).
QAccessibleInterface* cell_text_accessible(const QString&, QObject* object);

// Works on a copy, so the changed radius stays with the one button it is made for.
PillStyle button_style(int radius) {
    PillStyle s = model_ui::pill_style();
    s.corner_radius = radius;
    return s;
}

} // namespace

// Most characters of a text a cell measures: far more than any cell shows, so that a name of
// megabytes costs no more to paint than one that fills the cell.
constexpr qsizetype SHOWN_CHARS = 400;

// One text of a row, painted on one line in its cell and cut with "…" when it does not fit,
// the whole text in its tooltip. Rows hold thousands of these, so they measure nothing until
// they are painted.
class CellText : public QWidget {
public:
    CellText(QWidget* parent, const QString& text, Qt::Alignment align, const QString& caption)
        : QWidget(parent), text_(text), align_(align | Qt::AlignVCenter) {
        // The name is set here as well as in set_text, because a cell such as the operator dash
        // may be read out before it gets a new text.
        setAccessibleName(spoken(caption, text));
    }

    const QString& text() const { return text_; }
    // Rows are rebound at each scroll step, so an unchanged text costs no repaint. The accessible
    // name is set regardless, since spoken_value can differ while the text stays the same. An
    // empty spoken_value means that the visible text is spoken.
    void set_text(const QString& text, const QString& caption, const QString& spoken_value = {}) {
        if (text != text_) {
            text_ = text;
            update();
        }
        setAccessibleName(spoken(caption, spoken_value.isEmpty() ? text : spoken_value));
    }
    // Painted in bold red: a value that needs the user's attention.
    void set_marked(bool marked) {
        if (marked != marked_) {
            marked_ = marked;
            update();
        }
    }
    // What the cell shows at its width: one line, cut with "…" when it does not fit.
    QString shown_text() const {
        // Cuts before measuring, so the font metrics below see at most 400 characters and the
        // added ellipsis. Line breaks and tabs become spaces because the cell has a single line.
        QString line = text_.left(SHOWN_CHARS);
        for (QChar& c : line) {
            if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('\t')) {
                c = QLatin1Char(' ');
            }
        }
        if (text_.size() > SHOWN_CHARS) {
            line += QChar(0x2026); // never shown whole: the cut shows
        }
        // Measures in the weight paintEvent uses. Bold is usually wider, so measuring a marked
        // value in the normal weight could let it run past the cell.
        QFont f = font();
        f.setBold(marked_);
        // The 8 px are the 4 px that paintEvent leaves free on each side; the two must change
        // together. A cell narrower than that measures against 0 instead of a negative width.
        return QFontMetrics(f).elidedText(line, Qt::ElideRight, std::max(0, width() - ui_px(8)));
    }
    // A fixed hint that does not depend on the text, so laying out a row measures no strings.
    QSize sizeHint() const override { return ui_px(QSize(OPNUM_W, 20)); }
    QSize minimumSizeHint() const override { return {0, 0}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // The normal colour comes from the palette, which the cells inherit from the list; the
        // marked colour overrides it.
        p.setPen(marked_ ? hex(palette::WORSE_RED) : palette().color(QPalette::WindowText));
        if (marked_) {
            QFont f = font();
            f.setBold(true);
            p.setFont(f);
        }
        const QRect r = rect().adjusted(ui_px(4), 0, -ui_px(4), 0);
        p.drawText(r, static_cast<int>(align_) | Qt::TextSingleLine, shown_text());
    }

    bool event(QEvent* e) override {
        // The whole text where the cell cuts it; a tooltip's own size keeps it on the screen.
        if (e->type() == QEvent::ToolTip) {
            // Compares with the text as painted, so a name whose line breaks became spaces gets a
            // tooltip even if it fits the width. The tooltip itself stops at 4000 characters, with
            // an ellipsis to show the cut.
            const QString shown = shown_text();
            if (shown != text_ && !text_.isEmpty()) {
                setToolTip(text_.left(4000) +
                           (text_.size() > 4000 ? QString(QChar(0x2026)) : QString()));
            } else {
                // Removes the tooltip of an earlier text or a narrower width, which would
                // otherwise still pop up now that the cell shows everything.
                setToolTip(QString());
            }
        }
        // The base class shows whatever tooltip is set at this point, so the text has to be
        // decided first.
        return QWidget::event(e);
    }

private:
    QString text_;
    Qt::Alignment align_;
    bool marked_ = false;
};

namespace {

// Tests the object itself and ignores the class name Qt passes in: CellText declares no Q_OBJECT,
// so it reports its base's class name.
QAccessibleInterface* cell_text_accessible(const QString&, QObject* object) {
    if (auto* cell = dynamic_cast<CellText*>(object)) {
        return new QAccessibleWidget(cell, QAccessible::StaticText);
    }
    // The report is a window of its own to a screen reader, not a pane of the workbook's.
    if (auto* window = dynamic_cast<PlaybookReportWindow*>(object)) {
        return new QAccessibleWidget(window, QAccessible::Window);
    }
    // Null tells Qt that this factory does not handle the object, and Qt goes on to its other
    // factories.
    return nullptr;
}

} // namespace

// ---------------------------------------------------------------------------------------------

PlaybookRow::PlaybookRow(QStringListModel* choices, ChangeCallback on_change, QWidget* parent)
    : QWidget(parent) {
    // Rows are built without a line and reused for many; bind fills in everything that depends on
    // one.
    setFixedHeight(ui_px(ROW_H));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(ui_px(ROW_LEFT_NUDGE), 0, 0, 0);
    num_ = new CellText(this, {}, Qt::AlignHCenter, QStringLiteral("Operation Number"));
    name_ = new CellText(this, {}, Qt::AlignLeft, QStringLiteral("Operation"));
    qty_ = new CellText(this, {}, Qt::AlignHCenter, QStringLiteral("Operator Quantity"));
    // The operator cell holds both the dash of a full line and the drop-down of a part-time
    // one; binding shows the one the line needs.
    combo_cell_ = new QWidget(this);
    combo_cell_->setFixedWidth(ui_px(OPERATOR_W));
    auto* cell = new QHBoxLayout(combo_cell_);
    cell->setContentsMargins(0, 0, 0, 0);
    dash_ = new CellText(combo_cell_, QStringLiteral("-"), Qt::AlignHCenter,
                         QStringLiteral("Operator"));
    combo_ = new QComboBox(combo_cell_);
    // One model serves the drop-downs of all rows, so a single setStringList changes the choices
    // everywhere.
    combo_->setModel(choices);
    combo_->setFixedSize(ui_px(QSize(OPERATOR_W, 28)));
    // Sized without measuring every choice: the rows share hundreds of them.
    combo_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // This length, not the longest entry, sets the size hint under the policy chosen above.
    combo_->setMinimumContentsLength(12);
    // Unlike Qt's default for a drop-down, StrongFocus does not take focus from the wheel. The
    // list's event filter relies on this, as it passes the wheel to a drop-down that has focus.
    combo_->setFocusPolicy(Qt::StrongFocus);
    combo_->setAccessibleName(QStringLiteral("Operator"));
    cell->addWidget(dash_);
    cell->addWidget(combo_, 0, Qt::AlignCenter);
    // Starts out looking like a full line. bind swaps dash and drop-down only when the kind of
    // line changes, so this first state has to agree with fractional_.
    combo_->hide();
    total_ = new CellText(this, {}, Qt::AlignHCenter, QStringLiteral("Operator Total"));
    // activated comes from the user's picks and not from setCurrentIndex, so binding a row does
    // not report a choice. index_ is read at the moment of the pick, because a recycled row stands
    // for different lines over time.
    connect(combo_, &QComboBox::activated, this, [this, cb = std::move(on_change)](int index) {
        if (cb) {
            // The entry's text is fetched before the callback runs, since the callback may replace
            // the shared choices. Text also stays meaningful when the positions in the list shift.
            cb(index_, combo_->itemText(index));
        }
    });
    // The gutter lies inside the row, where the header has it in its outer margin instead; the
    // columns line up because both leave the same room.
    add_columns(layout, num_, name_, qty_, combo_cell_, total_, SCROLLBAR_GUTTER);
}

void PlaybookRow::bind(const PlaybookLine& line, std::size_t index, int choice,
                       const Staffing& staffing) {
    // Set along with the contents, so that a pick reports the line on display.
    index_ = index;
    num_->set_text(to_qstring(line.op_num), QStringLiteral("Operation Number"));
    name_->set_text(to_qstring(line.op_name), QStringLiteral("Operation"));
    qty_->set_text(to_qstring(playbook::_fmt_qty(line.qty)), QStringLiteral("Operator Quantity"));
    setAccessibleName(QStringLiteral("Line %1").arg(index + 1));
    const bool fractional = !playbook::is_full_line(line);
    // Toggling visibility makes the layout work again, so it is left out while a scroll moves the
    // row between lines of the same kind.
    if (fractional != fractional_) {
        fractional_ = fractional;
        dash_->setVisible(!fractional);
        combo_->setVisible(fractional);
    }
    if (fractional) {
        // Every drop-down has the same accessible name; the description tells a screen reader
        // which operation this one belongs to. It reads the cells filled above, so it has to come
        // after them.
        combo_->setAccessibleDescription(QStringLiteral("Operator for operation %1 %2, quantity %3")
                                             .arg(num_->text(), name_->text(), qty_->text()));
        show_choice(choice);
    } else {
        // A full line's operator is worked out from the staffing rather than picked, so it appears
        // as plain text, with a dash while there is none.
        dash_->set_text(staffing.operator_name.isEmpty() ? QStringLiteral("-")
                                                         : staffing.operator_name,
                        QStringLiteral("Operator"));
    }
    over_ = staffing.over;
    // A blank total is spoken as "no operator chosen", since silence would not tell the listener
    // why the cell is empty. An ordinary total passes an empty string here and is spoken as shown.
    total_->set_text(staffing.total, QStringLiteral("Operator Total"),
                     staffing.total.isEmpty() ? QStringLiteral("no operator chosen")
                     : staffing.over          ? staffing.total + QStringLiteral(", over 100%")
                                              : QString());
    total_->set_marked(staffing.over);
}

// Asks whichever control bind has made visible; the hidden one may still hold the text of an
// earlier line.
QString PlaybookRow::operator_text() const {
    return fractional_ ? combo_->currentText() : dash_->text();
}

QString PlaybookRow::total_text() const {
    return total_->text();
}

QString PlaybookRow::op_num_text() const {
    return num_->text();
}

QString PlaybookRow::op_name_text() const {
    return name_->text();
}

QString PlaybookRow::op_name_shown() const {
    return name_->shown_text();
}

QString PlaybookRow::qty_text() const {
    return qty_->text();
}

void PlaybookRow::show_choice(int index) {
    // Replacing the shared choices resets the model under every drop-down and can lose its current
    // entry, which the next bind puts back here. Signals are blocked so that this is not announced
    // as a change.
    if (combo_->currentIndex() != index) {
        const QSignalBlocker block(combo_);
        combo_->setCurrentIndex(index);
    }
}

void PlaybookRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(hex(palette::ROW_BORDER), 1));
    p.setBrush(hex(palette::PANEL_WHITE));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), ui_px(10), ui_px(10));
    p.setRenderHint(QPainter::Antialiasing, false);
    // The separators stop short of the row's top and bottom, clear of the border and its rounded
    // corners.
    paint_separators(p, num_, name_, qty_, combo_cell_, ui_px(9), height() - ui_px(10));
}

// ---------------------------------------------------------------------------------------------

namespace {

// The list's own spacing at the zoom of the moment.
int list_pad_y() {
    return ui_px(10);
}
// Distance from the top of one row to the top of the next. Height and gap are scaled separately
// because the row fixes its own height as the scaled ROW_H alone; scaling their sum could round
// differently.
int pitch() {
    return ui_px(ROW_H) + ui_px(ROW_SPACING);
}

} // namespace

PlaybookRowList::PlaybookRowList(QStringListModel* choices, PlaybookRow::ChangeCallback on_change,
                                 Binder bind, QWidget* parent)
    : QAbstractScrollArea(parent), choices_(choices), on_change_(std::move(on_change)),
      bind_(std::move(bind)) {
    // Without a frame, the widget's width less the viewport's is exactly the room the scroll bar
    // takes, which layout_rows depends on.
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setAutoFillBackground(false);
    setAccessibleName(QStringLiteral("Operator lines"));
    verticalScrollBar()->setSingleStep(pitch() / 2);
    // The rows are placed by hand: after a zoom they take their places at the new sizes.
    connect(&ui_scale_signals(), &UiScaleSignals::changed, this, [this] {
        // The step is in pixels, so it has to be recomputed along with the range. The range comes
        // before the rows, since a new limit can move the scroll position they are placed by.
        verticalScrollBar()->setSingleStep(pitch() / 2);
        update_range();
        layout_rows();
    });
}

// Starts the list again from the top, for a new set of lines. layout_rows is called outright
// because setValue(0) signals nothing when the bar already stands at 0, and the rows would keep
// showing the old lines.
void PlaybookRowList::set_line_count(std::size_t count) {
    count_ = count;
    update_range();
    verticalScrollBar()->setValue(0);
    layout_rows();
}

// Laying out binds each row in use again, so this refreshes the contents while leaving the scroll
// position alone.
void PlaybookRowList::rebind() {
    layout_rows();
}

// Moves as little as needed and not at all when the line is already in full view. The line is not
// checked against the count; the scroll bar limits the value to its range.
void PlaybookRowList::scroll_to_line(std::size_t line) {
    const int pad = list_pad_y();
    const int row_h = ui_px(ROW_H);
    const int top = pad + static_cast<int>(line) * pitch();
    QScrollBar* bar = verticalScrollBar();
    if (top < bar->value()) {
        bar->setValue(top - pad);
    } else if (top + row_h > bar->value() + viewport()->height()) {
        // Brings the row's lower edge to the bottom of the viewport, with the padding below it.
        bar->setValue(top + row_h + pad - viewport()->height());
    }
}

// Takes rows that are not explicitly hidden, which works before the window is shown, when
// isVisible() would be false for all of them. Rows bound just outside the viewport are included.
std::vector<PlaybookRow*> PlaybookRowList::visible_rows() const {
    std::vector<PlaybookRow*> out;
    for (PlaybookRow* r : pool_) {
        if (!r->isHidden()) {
            out.push_back(r);
        }
    }
    std::sort(out.begin(), out.end(), [](const PlaybookRow* a, const PlaybookRow* b) {
        return a->line_index() < b->line_index();
    });
    return out;
}

void PlaybookRowList::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    update_range();
    layout_rows();
}

void PlaybookRowList::scrollContentsBy(int, int) {
    // Skips the base class and places the rows from the new scroll value, which also binds them to
    // the lines that have come into view.
    layout_rows();
}

// A turn of the wheel over a drop-down scrolls the list, unless the user is in that
// drop-down: scrolling must never change an operator.
bool PlaybookRowList::eventFilter(QObject* watched, QEvent* event) {
    // Installed on the drop-down of each pooled row. Returning true stops the event there once the
    // scroll bar has had it; with focus, the drop-down handles its own wheel.
    if (event->type() == QEvent::Wheel) {
        auto* combo = qobject_cast<QComboBox*>(watched);
        if (combo && !combo->hasFocus()) {
            QCoreApplication::sendEvent(verticalScrollBar(), event);
            return true;
        }
    }
    return QAbstractScrollArea::eventFilter(watched, event);
}

void PlaybookRowList::update_range() {
    // Padding at both ends plus one pitch per line, less the gap after the last row. With 10 px
    // padding, 36 px rows and 4 px gaps, three lines take 20 + 120 - 4 = 136 px.
    const int content =
        count_ == 0 ? 0
                    : 2 * list_pad_y() + static_cast<int>(count_) * pitch() - ui_px(ROW_SPACING);
    QScrollBar* bar = verticalScrollBar();
    const int page = std::max(1, viewport()->height());
    bar->setPageStep(page);
    // Contents that fit give the range 0 to 0, and the bar hides under its as-needed policy.
    bar->setRange(0, std::max(0, content - page));
}

void PlaybookRowList::layout_rows() {
    // A window not shown yet has no size: fill the size it opens with.
    const int height =
        isVisible() ? viewport()->height() : std::max(viewport()->height(), ui_px(WINDOW_H));
    const int step = pitch();
    const int pad = list_pad_y();
    // Two spare rows cover the partly scrolled ones at either end. At height 100 and step 40 this
    // gives 2 + 2 = 4 rows: with the first one scrolled 39 px out of view, they still reach down
    // to 160 - 39 = 121.
    const std::size_t needed = static_cast<std::size_t>(height / step) + 2;
    // The pool grows with the viewport and does not shrink. Its rows are children of the viewport,
    // which deletes them.
    while (pool_.size() < needed) {
        auto* row = new PlaybookRow(choices_, on_change_, viewport());
        row->findChild<QComboBox*>()->installEventFilter(this);
        row->hide();
        pool_.push_back(row);
    }
    const int top = verticalScrollBar()->value();
    // Scrolled to 100 with padding 10 and step 40, the first row in view is 90 / 40 = 2. The clamp
    // keeps a position inside the top padding from turning into a huge unsigned index.
    const std::size_t first = static_cast<std::size_t>(std::max(0, (top - pad) / step));
    // The scroll bar takes its room from the right margin, so that the rows end where the
    // header does whether it shows or not.
    const int bar = width() - viewport()->width();
    const int side = ui_px(HEADER_SIDE_PAD);
    // With a side pad of 16 and a bar of 12, the right margin shrinks to 4, so the rows end 16 px
    // from the widget's edge either way. A bar wider than the pad leaves no margin.
    const int right = std::max(0, side - bar);
    const int row_width = std::max(0, viewport()->width() - side - right);
    for (std::size_t k = 0; k < pool_.size(); ++k) {
        PlaybookRow* row = pool_[k];
        const std::size_t line = first + k;
        // Past the last line, or with no lines at all, rows are hidden and left unbound; this
        // check is what keeps the binder's index in range.
        if (line >= count_) {
            row->hide();
            continue;
        }
        bind_(*row, line);
        row->setGeometry(side, pad + static_cast<int>(line) * step - top, row_width, ui_px(ROW_H));
        row->show();
    }
}

// ---------------------------------------------------------------------------------------------

PlaybookReportWindow::PlaybookReportWindow(DialogService& dialogs, QWidget* master,
                                           const QString& db_path)
    : QWidget(master, Qt::Window), dialogs_(dialogs) {
    // A static local runs this once per process, however many windows are opened, and before the
    // first cell exists.
    static const bool FACTORY_INSTALLED = [] {
        QAccessible::installFactory(&cell_text_accessible);
        return true;
    }();
    (void)FACTORY_INSTALLED;
    setWindowTitle(QStringLiteral("Playbook Report"));
    resize(ui_px(QSize(WINDOW_W, WINDOW_H)));
    setMinimumSize(ui_px(QSize(WINDOW_MIN_W, WINDOW_MIN_H)));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, hex(palette::PANEL_GREY));
    setPalette(pal);
    // Made absolute so that a later change of working directory does not alter which workbook is
    // meant. An empty path stays empty, which start_folder takes as having no workbook.
    session_.db_path =
        db_path.isEmpty() ? std::string() : to_utf8(QFileInfo(db_path).absoluteFilePath());
    // Has to exist before build_layout, which hands it to the list for its rows.
    choices_ =
        new QStringListModel(QStringList{to_qstring(std::string(playbook::SELECT_CHOICE))}, this);
    build_layout();
    // Fills the drop-down and the list, so it can run only once build_layout has created them.
    _reload_models();
}

void PlaybookReportWindow::build_layout() {
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(ui_px(QMargins(16, 16, 16, 16)));
    root->setSpacing(ui_px(10));

    // Top panel: title, description and the CSV buttons.
    auto* top = new RoundedPanel(this, hex(palette::PANEL_WHITE), 14);
    auto* top_layout = new QHBoxLayout(top);
    top_layout->setContentsMargins(ui_px(QMargins(18, 14, 18, 14)));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(ui_px(4));
    auto* title = new QLabel(QStringLiteral("Playbook Report"), top);
    title->setFont(point_font(18, true));
    auto* description = new QLabel(QString::fromUtf8(playbook::PLAYBOOK_DESCRIPTION), top);
    description->setFont(point_font(11));
    description->setWordWrap(true);
    QPalette dp = description->palette();
    dp.setColor(QPalette::WindowText, hex(palette::DESCRIPTION_INK));
    description->setPalette(dp);
    texts->addWidget(title);
    texts->addWidget(description);
    top_layout->addLayout(texts, 1);
    open_csv_ = _pill_button(
        top, QStringLiteral("Open CSV"), [this] { _open_csv(); }, model_ui::pill_style(),
        model_ui::PILL_BTN_SIZE);
    save_csv_ = _pill_button(
        top, QStringLiteral("Save CSV"), [this] { _save_csv(); }, model_ui::pill_style(),
        model_ui::PILL_BTN_SIZE);
    top_layout->addWidget(open_csv_, 0, Qt::AlignVCenter);
    top_layout->addSpacing(ui_px(8));
    top_layout->addWidget(save_csv_, 0, Qt::AlignVCenter);
    root->addWidget(top);

    // Selection panel.
    auto* selection = new RoundedPanel(this, hex(palette::PANEL_WHITE), 14);
    auto* sel_layout = new QHBoxLayout(selection);
    sel_layout->setContentsMargins(ui_px(QMargins(18, 10, 18, 10)));
    auto* model_label = new QLabel(QStringLiteral("Model:"), selection);
    model_label->setFont(point_font(11, true));
    model_combo_ = new ProcessDropDown(selection, QSize(MODEL_COMBO_W, 30), 8, point_font(10));
    model_combo_->setAccessibleName(QStringLiteral("Model"));
    model_label->setBuddy(model_combo_);
    sel_layout->addWidget(model_label);
    sel_layout->addSpacing(ui_px(8));
    sel_layout->addWidget(model_combo_);
    sel_layout->addStretch(1);
    root->addWidget(selection);
    // activated answers to the user alone; filling the drop-down in _reload_models does not switch
    // models by itself.
    connect(model_combo_, &QComboBox::activated, this,
            [this](int index) { _on_model_change(model_combo_->itemText(index)); });

    // List panel: header strip, the rows, and the footer.
    auto* panel = new RoundedPanel(this, hex(palette::PANEL_WHITE), 14);
    auto* panel_layout = new QVBoxLayout(panel);
    panel_layout->setContentsMargins(ui_px(QMargins(0, 10, 0, 12)));
    panel_layout->setSpacing(ui_px(6));
    auto* header = new HeaderStrip(panel);
    QPalette tp = header->palette();
    tp.setColor(QPalette::WindowText, hex(palette::DARK_INK));
    header->setPalette(tp);
    auto* header_row = new QHBoxLayout;
    // Repeats the rows' side pad, left nudge and scroll bar gutter so that header and row columns
    // line up. A change to the margins in PlaybookRow or layout_rows has to be matched here.
    header_row->setContentsMargins(
        ui_px(QMargins(HEADER_SIDE_PAD + HEADER_LEFT_EXTRA + ROW_LEFT_NUDGE, 0,
                       HEADER_SIDE_PAD + HEADER_RIGHT_EXTRA + SCROLLBAR_GUTTER, 0)));
    header_row->addWidget(header);
    panel_layout->addLayout(header_row);

    // Both callbacks capture the window, which owns the list through its panel. The binder indexes
    // session_.lines without a check and relies on the count given to set_line_count, so that
    // count must be renewed whenever the lines are replaced.
    list_ = new PlaybookRowList(
        choices_, [this](std::size_t line, const QString& choice) { on_row_choice(line, choice); },
        [this](PlaybookRow& row, std::size_t line) {
            row.bind(session_.lines[line], line, choice_index(session_.lines[line]),
                     staffing(line));
        },
        panel);
    // Font and text colour are set once on the list and inherited by the pooled rows, including
    // those created later.
    list_->setFont(point_font(10));
    QPalette lp = list_->palette();
    lp.setColor(QPalette::WindowText, hex(palette::DARK_INK));
    list_->setPalette(lp);
    panel_layout->addWidget(list_, 1);

    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(ui_px(QMargins(18, 0, 18, 0)));
    footer->addStretch(1);
    generate_ = new PillButton(QStringLiteral("Generate Playbook"), button_style(10),
                               QSize(170, 36), panel);
    on_click(generate_, [this] { _generate_playbook_pdf(); });
    footer->addWidget(generate_);
    panel_layout->addLayout(footer);
    root->addWidget(panel, 1);
}

// Accepts an empty message and does nothing, so callers can pass on a result without testing it.
void PlaybookReportWindow::tell(const std::optional<reports::Message>& m) {
    if (!m) {
        return;
    }
    show_report_message(dialogs_, this, *m);
}

void PlaybookReportWindow::_reload_models() {
    const auto error = playbook::load_models(session_, session_.db_path);
    {
        // Clearing and refilling would otherwise announce each intermediate selection.
        const QSignalBlocker block(model_combo_);
        model_combo_->clear();
        if (session_.names.empty()) {
            // With no models a blank entry keeps index 0 valid.
            model_combo_->addItem(QString());
        } else {
            for (const auto& name : session_.names) {
                model_combo_->addItem(to_qstring(name));
            }
        }
        model_combo_->setCurrentIndex(0);
    }
    tell(error);
    // Nothing was signalled while the drop-down was filled, so the first model is shown
    // explicitly. Without models the name is empty.
    _on_model_change(session_.names.empty() ? QString() : to_qstring(session_.names.front()));
}

void PlaybookReportWindow::_on_model_change(const QString& name) {
    const auto warning = playbook::show_model(session_, to_utf8(name));
    // Rendered before the warning is shown, so the list already matches the session's new lines
    // while the message is up.
    _render_lines();
    tell(warning);
}

std::vector<PlaybookRow*> PlaybookReportWindow::rows() const {
    return list_->visible_rows();
}

void PlaybookReportWindow::_render_lines() {
    // set_line_count binds rows at once, and binding reads the letters, shares and choices
    // computed here, so the order matters.
    update_choices();
    list_->set_line_count(session_.lines.size());
}

// Entry of the shared choices that shows the line's operator: 0 ("Select...") when it has none.
int PlaybookReportWindow::choice_index(const PlaybookLine& line) const {
    // The choices leave out the letters used by full lines and put the placeholder first. With two
    // such letters, letter index 2 becomes 2 - 2 + 1 = 1, the first entry after the placeholder.
    if (line.operator_name.empty()) {
        return 0;
    }
    // Expects the name to begin with "Operator "; substr throws on a name shorter than that
    // prefix.
    const auto letter = playbook::operator_letter_index(
        std::string_view(line.operator_name).substr(std::string_view("Operator ").size()));
    if (!letter || !session_.sets.offers(line.operator_name)) {
        return 0;
    }
    return static_cast<int>(*letter - session_.sets.full_letters.size() + 1);
}

// For a change of operator, where the number of lines stays the same: the rows are refreshed in
// place, whereas _render_lines would jump back to the top.
void PlaybookReportWindow::_refresh_operator_choices() {
    update_choices();
    list_->rebind();
}

void PlaybookReportWindow::update_choices() {
    QStringList choices{to_qstring(std::string(playbook::SELECT_CHOICE))};
    for (const auto& c : playbook::operator_choices(session_.sets)) {
        choices << to_qstring(c);
    }
    // Setting the list resets every row's drop-down, so it is done only when the choices really
    // differ.
    if (choices_->stringList() != choices) {
        choices_->setStringList(choices); // the rows in view are put back below
    }
    // A choice that is no longer offered is cleared from its line.
    for (auto& line : session_.lines) {
        // Has to come before the letters and shares are computed, or a dropped operator would
        // still count towards them.
        if (!line.operator_name.empty() && !session_.sets.offers(line.operator_name)) {
            line.operator_name.clear();
        }
    }
    // Holds for each line an optional index into shares_, so the two are always rebuilt together
    // from the same lines.
    line_letters_ = playbook::line_letters(session_.lines, session_.sets);
    shares_ = playbook::letter_shares(session_.lines, session_.sets);
}

PlaybookRow::Staffing PlaybookReportWindow::staffing(std::size_t line) const {
    PlaybookRow::Staffing out;
    // A line without a letter gets an empty result, which the row shows as a dash or an unselected
    // drop-down and a blank total.
    if (line >= line_letters_.size() || !line_letters_[line]) {
        return out;
    }
    const auto& share = shares_[*line_letters_[line]];
    out.operator_name = QStringLiteral("Operator ") + to_qstring(share.letter);
    out.over = share.over();
    // A percentage text of "120%" on an overloaded operator becomes "120% (over 100%)".
    out.total =
        to_qstring(share.percent_text()) + (out.over ? QStringLiteral(" (over 100%)") : QString());
    return out;
}

void PlaybookReportWindow::on_row_choice(std::size_t row, const QString& choice) {
    // The placeholder's text is passed on like any other choice. This runs inside the signal of
    // the row that was used; rebinding keeps pooled rows alive, so the sender survives the
    // refresh.
    playbook::choose_operator(session_, row, to_utf8(choice));
    _refresh_operator_choices();
}

QString PlaybookReportWindow::start_folder() const {
    if (!session_.db_path.empty()) {
        QString folder = QFileInfo(to_qstring(session_.db_path)).absolutePath();
        // Not the folder of a never-saved workbook's temporary file.
        const bool temporary = QFileInfo(to_qstring(session_.db_path))
                                   .fileName()
                                   .startsWith(QStringLiteral("zal_unsaved_"));
        // The workbook's folder may have been moved or removed since it was opened, hence the
        // check that it still exists.
        if (QDir(folder).exists() && !temporary) {
            return folder;
        }
    }
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The home folder is the last resort when the documents folder does not exist.
    return QDir(docs).exists() ? docs : QDir::homePath();
}

void PlaybookReportWindow::_save_csv() {
    const QString chosen = dialogs_.save_file_name(
        this, {QStringLiteral("Save Playbook CSV"),
               QDir(start_folder()).filePath(QStringLiteral("playbook.csv")),
               {QStringLiteral("CSV (*.csv)")},
               QStringLiteral("csv")});
    // An empty name means the dialog was cancelled, which ends the action without a message.
    if (chosen.isEmpty()) {
        return;
    }
    // Checked before anything is written, so that the CSV cannot replace the workbook it was made
    // from.
    if (const auto m =
            reports::refuse_workbook_as_output("Save CSV", to_utf8(chosen), session_.db_path)) {
        tell(m);
        return;
    }
    // Saving can yield several messages; they are shown one after another in the order returned.
    for (const auto& m : playbook::save_csv(to_utf8(chosen), session_.lines)) {
        tell(m);
    }
}

void PlaybookReportWindow::_open_csv() {
    const QString chosen = dialogs_.open_file_name(
        this, {QStringLiteral("Open Playbook CSV"),
               start_folder(),
               {QStringLiteral("CSV (*.csv)"), QStringLiteral("All files (*.*)")},
               QString()});
    if (chosen.isEmpty()) {
        return;
    }
    // On failure the list is not rendered again, and the error is all the user sees.
    if (const auto error = playbook::open_csv_file(session_, to_utf8(chosen))) {
        tell(error);
        return;
    }
    // Rendering also runs update_choices, so an operator in the loaded lines that the current
    // model does not offer is cleared.
    _render_lines();
}

void PlaybookReportWindow::_generate_playbook_pdf() {
    // Tested first, so the user is not asked for a file name when the lines cannot be exported.
    if (const auto warning = playbook::playbook_pdf_precheck(session_.lines)) {
        tell(warning);
        return;
    }
    const QString chosen = dialogs_.save_file_name(
        this, {QStringLiteral("Export Playbook PDF"),
               QDir(start_folder()).filePath(QStringLiteral("playbook.pdf")),
               {QStringLiteral("PDF (*.pdf)")},
               QStringLiteral("pdf")});
    if (chosen.isEmpty()) {
        return;
    }
    if (const auto m = reports::refuse_workbook_as_output("Generate Playbook", to_utf8(chosen),
                                                          session_.db_path)) {
        tell(m);
        return;
    }
    const std::string final_path = playbook::_ensure_writable_path(to_utf8(chosen), ".pdf");
    // The path used may differ from the one chosen. Comparing with the default extension already
    // applied means that adding ".pdf" alone is not reported as a change.
    if (final_path != playbook::with_default_extension(to_utf8(chosen), ".pdf")) {
        tell(playbook::path_changed_message("Generate Playbook", final_path));
    }
    // Stands in when the session has no current model. It is a named object because the export
    // receives a reference, which has to stay valid through the call.
    const boost::json::value empty = boost::json::object();
    const boost::json::value* model = playbook::current_model(session_);
    const QString error = playbook::_export_pdf(to_qstring(final_path), session_.current_model_name,
                                                model ? *model : empty, session_.lines);
    // The failure's own text: it says what went wrong, where a trace would not.
    tell(error.isEmpty() ? playbook::playbook_pdf_success()
                         : playbook::playbook_pdf_failure(to_utf8(error)));
}

namespace {

// Centres `w` over the window of `master` (over its screen without one), inside the screen's
// free area and no larger than it.
void place_over(QWidget* w, QWidget* master) {
    // The master may be a widget deep inside a window; its top-level window is what gets covered.
    const QWidget* anchor = master ? master->window() : nullptr;
    QScreen* screen =
        anchor && anchor->screen() ? anchor->screen() : QGuiApplication::primaryScreen();
    // With no screen at all, the window keeps its default size and position.
    if (!screen) {
        return;
    }
    const QRect free = screen->availableGeometry();
    // The window manager's frame is not known before the window shows: the master's is.
    const QSize frame = anchor && anchor->isVisible()
                            ? (anchor->frameGeometry().size() - anchor->size()).expandedTo({0, 0})
                            : QSize(0, 0);
    const QRect over = anchor && anchor->isVisible() ? anchor->frameGeometry() : free;
    const QRect r = centred_geometry(w->size(), frame, over, free);
    // A minimum larger than the screen allows would stop the resize below from taking full effect,
    // so it is lowered first.
    w->setMinimumSize(w->minimumSize().boundedTo(r.size() - frame));
    // resize() takes the size without the frame, while move() places the frame's corner; so the
    // frame is subtracted here and not there.
    w->resize(r.size() - frame);
    w->move(r.topLeft());
}

} // namespace

QRect centred_geometry(QSize size, QSize frame, const QRect& over, const QRect& free) {
    // Bounding the size first keeps each upper limit below at or above its lower one, as
    // std::clamp requires.
    const QSize outer = (size + frame).boundedTo(free.size());
    QRect r(QPoint(0, 0), outer);
    r.moveCenter(over.center());
    // On a free area 1000 wide from 0, a window 920 wide centred at x 900 would start near 440 and
    // is pulled back to 80. Left plus width is used because QRect::right() is one pixel less.
    r.moveLeft(std::clamp(r.left(), free.left(), free.left() + free.width() - outer.width()));
    r.moveTop(std::clamp(r.top(), free.top(), free.top() + free.height() - outer.height()));
    return r;
}

PlaybookReportWindow* open_report(DialogService& dialogs, QWidget* master, const QString& db_path) {
    auto* w = new PlaybookReportWindow(dialogs, master, db_path);
    // The window deletes itself when closed, so the returned pointer is good only until then. It
    // is also returned before it is shown, which happens when the timer fires.
    w->setAttribute(Qt::WA_DeleteOnClose);
    // Passing the window as context cancels the call if it is destroyed first. The guarded pointer
    // turns null if the master goes away, and place_over then uses the primary screen.
    QTimer::singleShot(RAISE_DELAY_MS, w, [w, master = QPointer<QWidget>(master)] {
        // Placed before it is shown, so that it does not appear in one spot and jump to another.
        place_over(w, master);
        w->show();
        w->raise();
        w->activateWindow();
        w->setFocus(Qt::ActiveWindowFocusReason);
    });
    return w;
}

} // namespace zal
