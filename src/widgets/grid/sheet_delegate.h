#pragma once

#include <QLineEdit>
#include <QPersistentModelIndex>
#include <QStyledItemDelegate>

namespace zal {

class SheetGrid;

// The in-cell text editor: a frameless line edit aligned like its column, knowing its cell.
class CellEditor : public QLineEdit {
    Q_OBJECT

public:
    CellEditor(const QModelIndex& cell, QWidget* parent);
    // Invalid once the cell is gone (its row was removed while editing).
    QModelIndex cell() const { return at_; }

private:
    QPersistentModelIndex at_;
};

// Creates the CellEditor and gives its arrow and Return keys to the grid; Tab, Escape and the
// rest keep the standard delegate behaviour.
class SheetDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit SheetDelegate(SheetGrid* grid);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

protected:
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    SheetGrid* grid_;
};

} // namespace zal
