/*
 * Shows the changes as a scrolling table whose cells look like controls but are painted, with a
 * real editor made for the cell being edited. Painting is layered: the list fills the rounded row
 * frames first, then the table's own painting calls the delegate for the cells on top. Mouse and
 * key input becomes signals for row clicks and handle drags, or opens an editor whose edits pass
 * through the delegate into the model. Painting, editor placement and text clipping rest on the
 * same geometry functions, so a change there must suit all three.
 */
#include "report_windows/phase/change_list_view.h"

#include "report_windows/phase/change_rows.h"
#include "widgets/theme.h"
#include "widgets/ui_scale.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>

namespace zal::phase_window {

namespace {

// One wheel step as QWheelEvent::angleDelta counts it, in eighths of a degree: 15 degrees times 8.
constexpr int NOTCH = 120;
constexpr int ENTRY_HEIGHT = 26;

QFont small_font() {
    QFont f = cell_font();
    f.setPointSize(10);
    return f;
}

// The row frame inside a cell's rect: the spacing is split above and below.
QRect frame_part(const QRect& cell) {
    return QRect(cell.x(), cell.y() + ui_px(ROW_SPACING) / 2, cell.width(), ui_px(ROW_HEIGHT));
}

// The cell without its separator strip.
QRect inner_cell(const QRect& cell, int column) {
    QRect r = frame_part(cell);
    // The last column has no separator strip, so its cell keeps the full section width.
    if (column < COLUMN_COUNT - 1) {
        r.setWidth(column_width(column));
    }
    return r;
}

} // namespace

// Sections can be neither clicked, moved nor resized by the user: the list sets their widths from
// section_width, and paintSection places titles and separators by column_width, so a width dragged
// by hand would no longer match them.
ChangeHeader::ChangeHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
    setSectionsClickable(false);
    setSectionsMovable(false);
    setHighlightSections(false);
    setSectionResizeMode(QHeaderView::Fixed);
    setStretchLastSection(false);
    setFixedHeight(ui_px(HEIGHT));
    QFont f = cell_font();
    f.setBold(true);
    setFont(f);
    setAccessibleName(QStringLiteral("Change table columns"));
}

QSize ChangeHeader::sizeHint() const {
    return {row_total_width(), ui_px(HEIGHT)};
}

// The inner block ends the painter before the base class starts its own on the same viewport,
// since a widget allows one active painter at a time. The base call then draws the titles through
// paintSection, on top of the strip.
void ChangeHeader::paintEvent(QPaintEvent* event) {
    {
        QPainter p(viewport());
        p.fillRect(viewport()->rect(), hex(palette::WINDOW_GREY));
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // Starting at minus the scroll offset makes the strip move with the columns: scrolled 100
        // px to the right, it begins at x = -100 and its rounded left end is out of view.
        path.addRoundedRect(QRectF(-offset(), 0, row_total_width(), height()), ui_px(12),
                            ui_px(12));
        p.fillPath(path, hex(palette::NEUTRAL_FACE));
    }
    QHeaderView::paintEvent(event);
}

// Draws one title inside the column's width without its separator strip. The painter is shared
// with the sections drawn after this one, so its font and pen are put back at the end.
void ChangeHeader::paintSection(QPainter* painter, const QRect& rect, int logical_index) const {
    painter->save();
    const int w = column_width(logical_index);
    const int margin = ui_px(CELL_MARGIN);
    const QRect text_rect(rect.x(), rect.y(), w, rect.height());
    painter->setFont(font());
    painter->setPen(hex(palette::DARK_INK));
    const bool left = is_left_aligned(logical_index);
    const QRect r = left ? text_rect.adjusted(margin, 0, -margin, 0) : text_rect;
    painter->drawText(r, Qt::AlignVCenter | (left ? Qt::AlignLeft : Qt::AlignHCenter),
                      header_texts()[logical_index]);
    if (logical_index < COLUMN_COUNT - 1) {
        // The line stops 8 px short of the top and the bottom: at 100 % zoom a header 40 px high
        // gets a line of 40 - 16 = 24 px.
        painter->fillRect(
            QRect(rect.x() + w, rect.y() + ui_px(8), ui_px(SEP_WIDTH), rect.height() - ui_px(16)),
            hex(palette::LIST_SEPARATOR));
    }
    painter->restore();
}

// The delegate keeps a reference to the model and reads rows from it directly, so the model has to
// outlive it.
ChangeRowDelegate::ChangeRowDelegate(ChangeListModel& model, QObject* parent)
    : QStyledItemDelegate(parent), model_(model) {}

// Leaves 4 px free on either side and centres the box in the row frame: in a frame 44 px high, a
// box of 30 px starts (44 - 30) / 2 = 7 px below the frame's top. Both the painted box and the
// real drop-down use this rect.
QRect ChangeRowDelegate::phase_rect(const QRect& cell) {
    const QRect f = frame_part(cell);
    const int h = ui_px(30);
    return QRect(f.x() + ui_px(4), f.y() + (f.height() - h) / 2, column_width(COL_PHASE) - ui_px(8),
                 h);
}

QRect ChangeRowDelegate::notes_rect(const QRect& cell) {
    const QRect f = frame_part(cell);
    const int h = ui_px(ENTRY_HEIGHT);
    return QRect(f.x() + ui_px(4), f.y() + (f.height() - h) / 2, column_width(COL_NOTES) - ui_px(8),
                 h);
}

// Phase and notes cells are drawn through the style as a drop-down and an entry that do not exist
// as widgets; the other cells are plain text. No background is filled here, because the row frame
// is already painted underneath.
void ChangeRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    const int col = index.column();
    if (index.row() >= model_.rowCount()) {
        return;
    }
    const ChangeRow& row = model_.row(index.row());
    const QRect cell = inner_cell(option.rect, col);
    painter->save();
    if (col < COLUMN_COUNT - 1) {
        // QRect::right() is x + width - 1, so the strip starts one pixel further: a cell at x =
        // 100 that is 80 px wide ends at 179 and its separator starts at 180.
        painter->fillRect(QRect(cell.right() + 1, cell.y(), ui_px(SEP_WIDTH), cell.height()),
                          hex(palette::LIST_SEPARATOR));
    }
    const QWidget* w = option.widget;
    QStyle* style = w ? w->style() : QApplication::style();
    if (col == COL_PHASE) {
        QStyleOptionComboBox box;
        // initFrom copies the list's palette, rect and state into the option, so it has to come
        // before the lines that replace them.
        box.initFrom(w);
        box.palette = QApplication::palette(); // the list's own grey is not the control's
        box.rect = phase_rect(option.rect);
        box.currentText = row.text(col);
        box.editable = false;
        box.frame = true;
        // A fixed state keeps the list's own focus or hover from showing on the painted boxes.
        box.state = QStyle::State_Enabled;
        painter->setFont(small_font());
        style->drawComplexControl(QStyle::CC_ComboBox, &box, painter, w);
        style->drawControl(QStyle::CE_ComboBoxLabel, &box, painter, w);
    } else if (col == COL_NOTES) {
        QStyleOptionFrame frame;
        frame.initFrom(w);
        frame.palette = QApplication::palette();
        frame.rect = notes_rect(option.rect);
        frame.lineWidth = 1;
        frame.midLineWidth = 0;
        frame.state = QStyle::State_Enabled | QStyle::State_Sunken;
        frame.features = QStyleOptionFrame::None;
        style->drawPrimitive(QStyle::PE_PanelLineEdit, &frame, painter, w);
        painter->setFont(small_font());
        painter->setPen(hex(palette::DARK_INK));
        const QRect t = frame.rect.adjusted(ui_px(4), 0, -ui_px(4), 0);
        painter->drawText(
            t, Qt::AlignCenter,
            painter->fontMetrics().elidedText(row.text(col), Qt::ElideRight, t.width()));
    } else {
        QFont f = cell_font();
        if (col == COL_HANDLE) {
            f.setBold(true);
        }
        painter->setFont(f);
        painter->setPen(hex(palette::DARK_INK));
        const bool left = is_left_aligned(col);
        QRect t = cell;
        // The margins taken here, two for left-aligned text and one for centred text, must stay
        // equal to those in ChangeRow::clip_width. Otherwise the tooltip and the accessible text
        // would judge a cut at another width than the one painted.
        if (is_clipped(col)) {
            const int margin = ui_px(CELL_MARGIN);
            t = left ? cell.adjusted(margin, 0, -margin, 0) : cell.adjusted(0, 0, -margin, 0);
        }
        const QString& text = row.shown_text(col, t.width(), f);
        painter->drawText(t, Qt::AlignVCenter | (left ? Qt::AlignLeft : Qt::AlignHCenter), text);
    }
    if (option.state & QStyle::State_HasFocus) {
        // Where the keyboard is, for those who move through the cells with it.
        painter->setPen(QPen(hex(palette::DRAG_BLUE), 1, Qt::DotLine));
        painter->setBrush(Qt::NoBrush);
        // With a 1 px pen drawRect covers one pixel more than the rect's width and height, so -2
        // leaves the same 1 px gap on the right and bottom as on the left and top.
        painter->drawRect(cell.adjusted(1, 1, -2, -2));
    }
    painter->restore();
}

// Makes a drop-down for the phase column, an entry for the notes column and nothing for the
// others. The view then fills the editor with setEditorData and places it with
// updateEditorGeometry.
QWidget* ChangeRowDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                         const QModelIndex& index) const {
    const QString seq = model_.row(index.row()).text(COL_SEQ);
    QWidget* editor = nullptr;
    if (index.column() == COL_PHASE) {
        auto* box = new QComboBox(parent);
        box->setFont(small_font());
        box->addItems(phase_choices());
        box->setAccessibleName(QStringLiteral("Phase of change ") + seq);
        box->setAccessibleDescription(box->accessibleName());
        // A choice is written into the change at once.
        auto* self = const_cast<ChangeRowDelegate*>(this);
        // createEditor is const but the signals are not, hence the cast. The activated signal
        // comes from a user's choice and not from setCurrentIndex, so filling the box in
        // setEditorData does not commit anything.
        connect(box, &QComboBox::activated, self, [self, box] {
            Q_EMIT self->commitData(box);
            Q_EMIT self->closeEditor(box, QAbstractItemDelegate::NoHint);
        });
        editor = box;
    } else if (index.column() == COL_NOTES) {
        auto* entry = new QLineEdit(parent);
        entry->setFont(small_font());
        entry->setAlignment(Qt::AlignCenter);
        entry->setFixedHeight(ui_px(ENTRY_HEIGHT));
        entry->setAccessibleName(QStringLiteral("Notes of change ") + seq);
        // Every key typed is kept, as if the notes were saved on each key release.
        auto* self = const_cast<ChangeRowDelegate*>(this);
        // textEdited is not emitted for setText, so loading the notes into the entry does not
        // write them back.
        connect(entry, &QLineEdit::textEdited, self,
                [self, entry] { Q_EMIT self->commitData(entry); });
        editor = entry;
    }
    if (editor) {
        // The wheel scrolls the list; it never changes a phase by accident.
        if (auto* view = qobject_cast<QAbstractItemView*>(parent->parentWidget())) {
            // The view makes editors as children of its viewport, so the viewport's parent is the
            // list, whose eventFilter takes the wheel events.
            editor->installEventFilter(view);
        }
    }
    return editor;
}

// Runs when an editor opens and again when the model reports its cell as changed, which includes
// the editor's own commits.
void ChangeRowDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    const QString text = index.data(Qt::EditRole).toString();
    if (auto* box = qobject_cast<QComboBox*>(editor)) {
        int i = box->findText(text);
        if (i < 0) {
            // A phase read from a file may be any text: show it as it is.
            box->addItem(text);
            // The choices are the empty text and 1 to 5, six entries; a phase "7" becomes the
            // seventh, at index 6.
            i = box->count() - 1;
        }
        box->setCurrentIndex(i);
    } else if (auto* entry = qobject_cast<QLineEdit*>(editor)) {
        // Each typed key comes back here through the model's dataChanged. Setting the same text
        // again would send the cursor to the end while the user types in the middle.
        if (entry->text() != text) {
            entry->setText(text);
        }
    }
}

// Both editors write through the model's setData, which stores the text in the change and
// refreshes the row's cached texts.
void ChangeRowDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                     const QModelIndex& index) const {
    if (auto* box = qobject_cast<QComboBox*>(editor)) {
        model->setData(index, box->currentText(), Qt::EditRole);
    } else if (auto* entry = qobject_cast<QLineEdit*>(editor)) {
        model->setData(index, entry->text(), Qt::EditRole);
    }
}

void ChangeRowDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                             const QModelIndex& index) const {
    // These are the rects paint uses, so the editor covers its painted likeness exactly and
    // nothing jumps when it opens.
    editor->setGeometry(index.column() == COL_PHASE ? phase_rect(option.rect)
                                                    : notes_rect(option.rect));
}

// The list refers to the model without owning it. The header and the model must be set before
// size_sections runs, because resizing a section that does not exist yet has no effect.
ChangeListView::ChangeListView(ChangeListModel& model, QWidget* parent)
    : QTableView(parent), model_(model) {
    setObjectName(QStringLiteral("changeList"));
    setAccessibleName(QStringLiteral("Changes"));
    setAccessibleDescription(QStringLiteral("Rebalance actions in order; drag a row by its "
                                            "handle, or press Alt+Up or Alt+Down, to move the "
                                            "selected change"));
    setHorizontalHeader(new ChangeHeader(this));
    setModel(&model);
    setItemDelegate(new ChangeRowDelegate(model, this));
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(ui_px(ROW_PITCH));
    size_sections();
    setShowGrid(false);
    setWordWrap(false);
    // Qt's selection is off; the selected look comes from ChangeRow::selected() and is painted
    // with the row frame in paintEvent.
    setSelectionMode(QAbstractItemView::NoSelection);
    // Editors open on a click, or on Enter, Space or F2 (keyPressEvent): a stray key never
    // replaces a row's notes.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalScrollBar()->setSingleStep(ui_px(SCROLL_UNIT));
    horizontalScrollBar()->setSingleStep(ui_px(SCROLL_UNIT));
    // The columns and rows are sized from their 100 % widths again at a new zoom: carried from
    // a size rounded at another zoom they would drift by a pixel.
    connect(&ui_scale_signals(), &UiScaleSignals::changed, this, [this] {
        size_sections();
        verticalScrollBar()->setSingleStep(ui_px(SCROLL_UNIT));
        horizontalScrollBar()->setSingleStep(ui_px(SCROLL_UNIT));
    });
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(false);
    // The base and window colours give the grey between the rows. Painted controls take the
    // application's palette instead, see ChangeRowDelegate::paint.
    QPalette pal = palette();
    pal.setColor(QPalette::Base, hex(palette::WINDOW_GREY));
    pal.setColor(QPalette::Window, hex(palette::WINDOW_GREY));
    setPalette(pal);
    viewport()->setPalette(pal);
}

void ChangeListView::size_sections() {
    verticalHeader()->setDefaultSectionSize(ui_px(ROW_PITCH));
    for (int c = 0; c < COLUMN_COUNT; ++c) {
        horizontalHeader()->resizeSection(c, section_width(c));
    }
}

// The frame spans the columns or reaches the viewport's right edge, whichever is wider. With
// columns of 1400 px and a viewport of 1600 px it is 1600 px wide; scrolled so that x is -100 in a
// viewport of 1000 px, it stays at 1400.
QRect ChangeListView::row_frame(int r) const {
    const int x = columnViewportPosition(0);
    const int width = std::max(row_total_width(), viewport()->width() - x);
    return QRect(x, rowViewportPosition(r) + ui_px(ROW_SPACING) / 2, width, ui_px(ROW_HEIGHT));
}

int ChangeListView::row_middle_global(int r) const {
    const QRect f = row_frame(r);
    return viewport()->mapToGlobal(QPoint(0, f.center().y())).y();
}

// Frames go below the cells, so they are painted before the base call, and the block ends this
// painter before the base class opens its own.
void ChangeListView::paintEvent(QPaintEvent* event) {
    {
        QPainter p(viewport());
        p.setRenderHint(QPainter::Antialiasing);
        // rowAt gives -1 where there is no row. At the top that becomes row 0; at the bottom it
        // means the rows end above the edge, so the last row is taken. In an empty list last is -1
        // and the loop does not run.
        const int first = std::max(0, rowAt(0));
        int last = rowAt(viewport()->height() - 1);
        if (last < 0) {
            last = model_.rowCount() - 1;
        }
        for (int r = first; r <= last && r < model_.rowCount(); ++r) {
            const ChangeRow& row = model_.row(r);
            const QRectF f = QRectF(row_frame(r));
            QPainterPath path;
            if (row.dragging()) {
                // The 2 px pen lies half outside its path, so the path is drawn in by 1 px to keep
                // the border within the frame. A dragged row has this look even when it is
                // selected.
                path.addRoundedRect(f.adjusted(1, 1, -1, -1), ui_px(10), ui_px(10));
                p.fillPath(path, hex(palette::DRAG_FACE));
                p.setPen(QPen(hex(palette::DRAG_BLUE), 2));
                p.drawPath(path);
            } else {
                path.addRoundedRect(f, ui_px(10), ui_px(10));
                p.fillPath(path,
                           hex(row.selected() ? palette::ROW_SELECTED : palette::PANEL_WHITE));
            }
        }
    }
    QTableView::paintEvent(event);
}

// Shared by mouse and keyboard. An invalid index is ignored, and a cell for which the delegate
// makes no editor just becomes the current one.
void ChangeListView::open_editor(const QModelIndex& index, bool show_popup, QPoint click) {
    if (!index.isValid()) {
        return;
    }
    setCurrentIndex(index);
    // This edit() opens the editor in spite of NoEditTriggers, but the model must flag the cell as
    // editable.
    edit(index);
    if (QWidget* editor = indexWidget(index)) {
        editor->setFocus(Qt::MouseFocusReason);
        if (auto* box = qobject_cast<QComboBox*>(editor); box && show_popup) {
            // The list opens once the event being handled is finished. With the box as context,
            // the call is dropped if the box is gone by then.
            QTimer::singleShot(0, box, [box] { box->showPopup(); });
        } else if (auto* entry = qobject_cast<QLineEdit*>(editor)) {
            // A click puts the cursor where it landed; typing never replaces the notes whole.
            entry->deselect();
            entry->setCursorPosition(
                click.x() < 0 ? int(entry->text().size())
                              : entry->cursorPositionAt(entry->mapFrom(viewport(), click)));
        }
    }
}

// Left presses on a cell are handled fully here and kept from the base class. The handle starts a
// drag, phase and notes open their editors, and other columns report a row click; presses
// elsewhere or with other buttons go to the base class.
void ChangeListView::mousePressEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    if (event->button() != Qt::LeftButton || !index.isValid()) {
        QTableView::mousePressEvent(event);
        return;
    }
    const int col = index.column();
    if (col == COL_HANDLE) {
        handle_down_ = true;
        Q_EMIT handle_pressed(index.row(), event->globalPosition().toPoint());
    } else if (col == COL_PHASE || col == COL_NOTES) {
        open_editor(index, col == COL_PHASE, event->position().toPoint());
    } else {
        Q_EMIT row_clicked(index.row());
    }
    event->accept();
}

// Acts on the current cell. Other keys, and the opening keys on cells without an editor, go to the
// base class, which moves the current cell with the arrows.
void ChangeListView::keyPressEvent(QKeyEvent* event) {
    const QModelIndex index = currentIndex();
    const int key = event->key();
    const bool opens =
        key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space || key == Qt::Key_F2;
    if (opens && index.isValid() && (index.column() == COL_PHASE || index.column() == COL_NOTES)) {
        open_editor(index, index.column() == COL_PHASE);
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

// Moves are reported only while a drag begun on the handle holds the left button. The base class
// never sees them, so it starts no selection or dragging of its own.
void ChangeListView::mouseMoveEvent(QMouseEvent* event) {
    if (handle_down_ && (event->buttons() & Qt::LeftButton)) {
        Q_EMIT drag_moved(event->globalPosition().toPoint());
    }
    event->accept();
}

void ChangeListView::mouseReleaseEvent(QMouseEvent* event) {
    if (handle_down_ && event->button() == Qt::LeftButton) {
        // Cleared before the signal, so that whoever handles the release finds the drag already
        // over.
        handle_down_ = false;
        Q_EMIT drag_released();
    }
    event->accept();
}

// Qt sends a double click in place of the second press; without this, a quick second press on the
// handle would start no drag.
void ChangeListView::mouseDoubleClickEvent(QMouseEvent* event) {
    // A second click counts as a click, never as "edit this cell".
    mousePressEvent(event);
}

// Positive counts go down and right. The scroll bars clamp the value: with a unit of 50 px, one
// unit up from 30 ends at 0.
void ChangeListView::scroll_units(int vertical, int horizontal) {
    if (vertical != 0) {
        verticalScrollBar()->setValue(verticalScrollBar()->value() + vertical * ui_px(SCROLL_UNIT));
    }
    if (horizontal != 0) {
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() +
                                        horizontal * ui_px(SCROLL_UNIT));
    }
}

// Adds up deltas and scrolls by whole notches. Three deltas of 50 make 150, which gives one notch
// and leaves 30. Division rounds toward zero, so -150 gives -1 and leaves -30. Shift+wheel and a
// horizontal wheel share one remainder; without Shift, a vertical delta wins and the horizontal
// part of the same event is dropped.
void ChangeListView::scroll_by_wheel(const QWheelEvent& event) {
    const QPoint a = event.angleDelta();
    if (event.modifiers() & Qt::ShiftModifier) {
        // Some platforms already turn Shift+wheel into a horizontal delta.
        wheel_rest_h_ += a.y() != 0 ? a.y() : a.x();
        const int notches = wheel_rest_h_ / NOTCH;
        wheel_rest_h_ -= notches * NOTCH;
        scroll_units(0, -notches);
        return;
    }
    if (a.y() != 0) {
        wheel_rest_v_ += a.y();
        const int notches = wheel_rest_v_ / NOTCH;
        wheel_rest_v_ -= notches * NOTCH;
        scroll_units(-notches, 0);
    } else if (a.x() != 0) {
        wheel_rest_h_ += a.x();
        const int notches = wheel_rest_h_ / NOTCH;
        wheel_rest_h_ -= notches * NOTCH;
        scroll_units(0, -notches);
    }
}

// The base class is not called, or its own wheel scrolling would be added to this one.
void ChangeListView::wheelEvent(QWheelEvent* event) {
    scroll_by_wheel(*event);
    event->accept();
}

// Sees the events of the open editors, on which createEditor installs the list as a filter.
// Returning true keeps the wheel from the editor.
bool ChangeListView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Wheel) {
        scroll_by_wheel(*static_cast<QWheelEvent*>(event));
        return true;
    }
    return QTableView::eventFilter(watched, event);
}

} // namespace zal::phase_window
