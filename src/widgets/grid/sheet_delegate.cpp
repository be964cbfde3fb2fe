/*
 * Draws the grid's cells and supplies their text editor. The view calls createEditor() when an
 * edit starts, and the new editor is announced to the grid, which tracks it and emits the edit
 * signals. While it is open, eventFilter() sees its keys first and hands arrows and Return to the
 * grid; other keys go to the standard delegate, whose commit and close requests reach the grid
 * through the view's own slots.
 */
#include "widgets/grid/sheet_delegate.h"

#include "widgets/grid/sheet_grid.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>

namespace zal {

// The persistent index follows the cell when rows are inserted or removed above it, where a plain
// index would go stale.
CellEditor::CellEditor(const QModelIndex& cell, QWidget* parent) : QLineEdit(parent), at_(cell) {
    setFrame(false);
}

SheetDelegate::SheetDelegate(SheetGrid* owner) : QStyledItemDelegate(owner), grid_(owner) {}

QWidget* SheetDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& /*option*/,
                                     const QModelIndex& index) const {
    auto* editor = new CellEditor(index, parent);
    const SheetModel* model = grid_->sheet_model();
    // Typed and pasted text sit where the finished cell will show them.
    const Qt::Alignment column = model->column_alignment(index.column());
    editor->setAlignment((column & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter);
    QString title = model->column_titles().value(index.column());
    // A title broken over two lines is announced as one: "Unit\nprice" becomes "Unit price".
    title.replace(u'\n', u' ');
    editor->setAccessibleName(title);
    // The view fills in the cell's text after this function returns, so handlers of the grid's
    // edit_begun signal still see an empty editor.
    grid_->editor_opened(editor);
    return editor;
}

// Cells are one line of plain text, so they are drawn directly instead of through the
// style's general item layout, which costs several times more per cell while scrolling.
void SheetDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const {
    const QPalette::ColorGroup group = !(option.state & QStyle::State_Enabled) ? QPalette::Disabled
                                       : (option.state & QStyle::State_Active) ? QPalette::Normal
                                                                               : QPalette::Inactive;
    const bool selected = option.state & QStyle::State_Selected;
    QColor text =
        option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text);
    // A selected cell takes only the palette's highlight colours; the model's background and
    // foreground are not consulted.
    if (selected) {
        painter->fillRect(option.rect, option.palette.brush(group, QPalette::Highlight));
    } else {
        const QVariant background = index.data(Qt::BackgroundRole);
        if (background.isValid()) {
            painter->fillRect(option.rect, background.value<QBrush>());
        }
        const QVariant foreground = index.data(Qt::ForegroundRole);
        if (foreground.isValid()) {
            text = foreground.value<QBrush>().color();
        }
    }
    const QString value = index.data(Qt::DisplayRole).toString();
    if (!value.isEmpty()) {
        const QStyle* style = option.widget ? option.widget->style() : QApplication::style();
        const int margin =
            style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, option.widget) + 1;
        // With a focus margin of 2 the text is inset 3 pixels on each side, and it is elided to
        // that narrower width.
        const QRect area = option.rect.adjusted(margin, 0, -margin, 0);
        const auto alignment = index.data(Qt::TextAlignmentRole).value<Qt::Alignment>();
        painter->setPen(text);
        painter->drawText(area, static_cast<int>(alignment) | Qt::TextSingleLine,
                          option.fontMetrics.elidedText(value, Qt::ElideRight, area.width()));
    }
    if (option.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
        // Copies just the common base fields, as the two options are different subclasses.
        focus.QStyleOption::operator=(option);
        focus.rect = option.rect;
        // Some styles draw the frame only with this flag, so without it the focus could stay
        // invisible after a mouse click.
        focus.state |= QStyle::State_KeyboardFocusChange;
        focus.backgroundColor =
            option.palette.color(group, selected ? QPalette::Highlight : QPalette::Base);
        const QStyle* style = option.widget ? option.widget->style() : QApplication::style();
        style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, option.widget);
    }
}

bool SheetDelegate::eventFilter(QObject* object, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* editor = qobject_cast<CellEditor*>(object);
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (editor != nullptr) {
            switch (key) {
            case Qt::Key_Left:
            case Qt::Key_Right:
            case Qt::Key_Up:
            case Qt::Key_Down:
                // Consumed whatever happens: the caret never moves inside the editor.
                grid_->commit_editor_and_move(editor, key);
                return true;
            case Qt::Key_Return:
            case Qt::Key_Enter:
                grid_->commit_editor_and_return(editor);
                return true;
            default:
                break;
            }
        }
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

} // namespace zal
