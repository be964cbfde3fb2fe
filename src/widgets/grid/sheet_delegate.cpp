#include "widgets/grid/sheet_delegate.h"

#include "widgets/grid/sheet_grid.h"

#include <QKeyEvent>

namespace zal {

CellEditor::CellEditor(const QModelIndex& cell, QWidget* parent) : QLineEdit(parent), at(cell) {
    setFrame(false);
}

SheetDelegate::SheetDelegate(SheetGrid* grid) : QStyledItemDelegate(grid), grid(grid) {}

QWidget* SheetDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& /*option*/,
                                     const QModelIndex& index) const {
    auto* editor = new CellEditor(index, parent);
    const SheetModel* model = grid->sheetModel();
    // Typed and pasted text sit where the finished cell will show them.
    const Qt::Alignment column = model->columnAlignment(index.column());
    editor->setAlignment((column & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter);
    QString title = model->columnTitles().value(index.column());
    title.replace(u'\n', u' ');
    editor->setAccessibleName(title);
    grid->editorOpened(editor);
    return editor;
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
                grid->commitEditorAndMove(editor, key);
                return true;
            case Qt::Key_Return:
            case Qt::Key_Enter:
                grid->commitEditorAndReturn(editor);
                return true;
            default:
                break;
            }
        }
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

} // namespace zal
