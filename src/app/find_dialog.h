#pragma once

#include "widgets/grid/sheet_grid.h"

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QString>

#include <optional>
#include <utility>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace zal {

// Edit > Find: steps through the cells of one grid that hold the query, in row-then-column
// order, marking the current one. It stays in front of its window without blocking it; every
// use of Edit > Find opens another one. Its last mark stays on the grid after it closes.
class FindDialog : public QDialog {
    Q_OBJECT

public:
    static constexpr int WIDTH = 420;
    static constexpr int HEIGHT = 170;
    // The field takes the keyboard once the dialog is up.
    static constexpr int FOCUS_DELAY_MS = 50;

    FindDialog(SheetGrid* grid, QWidget* parent);

    // Moves to the next cell holding the query, after the last one back to the first. A blank
    // query does nothing; a query found nowhere removes the grid's marks and says "No match"
    // in the dialog until the next search.
    void find_next();

    QLineEdit* query_field() const { return query_; }
    QCheckBox* match_case_box() const { return match_case_; }
    QPushButton* find_next_button() const { return find_next_; }
    QPushButton* close_button() const { return close_; }
    // "No match" after a search that found nothing, else empty.
    QLabel* status_label() const { return status_; }
    const QList<CellRef>& matches() const { return matches_; }
    // Index of the current match; -1 before the first.
    int position() const { return position_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void _build_matches(const QString& query, bool match_case);
    void _goto(const CellRef& cell);

    QPointer<SheetGrid> grid_;
    QLineEdit* query_ = nullptr;
    QCheckBox* match_case_ = nullptr;
    QPushButton* find_next_ = nullptr;
    QPushButton* close_ = nullptr;
    QLabel* status_ = nullptr;
    QList<CellRef> matches_;
    int position_ = -1;
    std::optional<std::pair<QString, bool>> last_search_;
    bool focus_scheduled_ = false;
};

} // namespace zal
