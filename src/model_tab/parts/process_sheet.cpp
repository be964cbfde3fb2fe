#include "model_tab/parts/process_sheet.h"
#include "widgets/ui_scale.h"

#include "engine/coerce.h"
#include "model_tab/logic/sheet_format.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace zal {

ProcessSheet::ProcessSheet(QWidget* parent) : SheetGrid(parent) {
    setAccessibleName(QStringLiteral("Process conditions"));
    setColumnTitles(sheet_column_titles());
    setHeaderHeight(ui_px(HEADER_HEIGHT));
    setHeaderAlignment(Qt::AlignCenter);
    setAllColumnsAlignment(Qt::AlignHCenter);
    setColumnAlignment(COL_OPERATION, Qt::AlignLeft);
    setColumnReadOnly(COL_INST_CAP, true);
    setColumnWidths(ui_px(QList<int>(SHEET_INITIAL_WIDTHS.begin(), SHEET_INITIAL_WIDTHS.end())));
    fitColumnToContent(COL_OPERATION);
    autoOperationWidth = columnWidth(COL_OPERATION);
    autoOperationScale = ui_scale();
    // Text does not shrink in step with the zoom: a column the sheet sized itself is fitted
    // to its names again.
    connect(&ui_scale_signals(), &UiScaleSignals::changed, this, [this] {
        if (operation_width_is_auto()) {
            fit_operation_column();
        }
    });
    // What the user types, pastes or clears is stored in its column's display form.
    setInputFilter([](int, int column, const QString& typed) {
        return column == COL_INST_CAP ? typed : _format_cell_by_col(column, typed);
    });

    connect(this, &SheetGrid::editBegun, this, [this](int, int) { set_editing(true); });
    connect(this, &SheetGrid::editCancelled, this, [this](int, int) { set_editing(false); });
    connect(this, &SheetGrid::editEnded, this, [this](int, int column) {
        set_editing(false);
        // After the grid has finished closing the editor.
        QTimer::singleShot(0, this, [this, column] {
            if (column == COL_INST_CAP) {
                Q_EMIT sheetChanged();
            } else {
                sheet_changed_step();
            }
        });
    });
    connect(this, &SheetGrid::pasted, this, &ProcessSheet::sheet_changed_step);
    connect(this, &SheetGrid::cellsCleared, this, &ProcessSheet::sheet_changed_step);
    // Undo and redo put back texts that were already in display form.
    connect(this, &SheetGrid::undoneOrRedone, this, &ProcessSheet::sheetChanged);

    menu = new QMenu(this);
    menu->setTearOffEnabled(false);
    insertAction = menu->addAction(QStringLiteral("Insert Row Above"));
    deleteAction = menu->addAction(QStringLiteral("Delete Row"));
    connect(this, &SheetGrid::contextMenuRequested, this, &ProcessSheet::open_row_menu);
}

void ProcessSheet::set_editing(bool on) {
    if (editing != on) {
        editing = on;
        Q_EMIT editingChanged(on);
    }
}

void ProcessSheet::sheet_changed_step() {
    set_editing(false);
    normalize();
    Q_EMIT sheetChanged();
}

void ProcessSheet::replace_rows(const QList<QStringList>& rows, QList<RowOrigin> rowOrigins) {
    origins = std::move(rowOrigins);
    bottleneckRow.reset();
    setRows(rows);
}

void ProcessSheet::load_operations(const boost::json::array* operations) {
    QList<QStringList> rows;
    QList<RowOrigin> rowOrigins;
    if (operations) {
        rows.reserve(static_cast<qsizetype>(operations->size()));
        rowOrigins.reserve(static_cast<qsizetype>(operations->size()));
        for (const auto& op : *operations) {
            RowOrigin origin;
            rows.append(row_from_record(op, &origin));
            origin.stored = static_cast<std::size_t>(rowOrigins.size());
            rowOrigins.append(origin);
        }
    }
    replace_rows(rows, std::move(rowOrigins));
    format_all();
    // Until the user sizes it, the Operation column follows the names it shows (up to its
    // initial width), so loaded names are not cut off.
    if (operation_width_is_auto() && !rows.isEmpty()) {
        fit_operation_column();
    }
}

bool ProcessSheet::operation_width_is_auto() const {
    const int width = columnWidth(COL_OPERATION);
    if (autoOperationScale == ui_scale()) {
        return width == autoOperationWidth;
    }
    // The zoom carried the width over to the new scale, rounded.
    return std::abs(width - autoOperationWidth * ui_scale() / autoOperationScale) <= 1.0;
}

void ProcessSheet::fit_operation_column() {
    const int title = horizontalHeader()->sectionSizeHint(COL_OPERATION);
    fitColumnToContent(COL_OPERATION);
    setColumnWidth(COL_OPERATION,
                   std::clamp(columnWidth(COL_OPERATION), title,
                              std::max(title, ui_px(SHEET_INITIAL_WIDTHS[COL_OPERATION]))));
    autoOperationWidth = columnWidth(COL_OPERATION);
    autoOperationScale = ui_scale();
}

void ProcessSheet::clear_sheet() {
    replace_rows({}, {});
}

std::vector<SheetOperation> ProcessSheet::read_operations() const {
    return read_sheet_operations(rows(), origins);
}

bool ProcessSheet::refresh_installed_capacity() {
    const auto& all = rows();
    QList<CellChange> changes;
    for (qsizetype r = 0; r < all.size(); ++r) {
        const QStringList& row = all[r];
        if (row.size() < 2) {
            continue;
        }
        const QString text = installed_capacity_text(row);
        if (row.size() > COL_INST_CAP && row[COL_INST_CAP] != text) {
            changes.append(CellChange{static_cast<int>(r), COL_INST_CAP, text});
        }
    }
    if (changes.isEmpty()) {
        return false;
    }
    setCells(changes, UndoMode::None);
    refresh();
    return true;
}

void ProcessSheet::normalize() {
    const auto& all = rows();
    QList<CellChange> changes;
    for (qsizetype r = 0; r < all.size(); ++r) {
        for (int c = 0; c < all[r].size(); ++c) {
            const QString shown = normalized_cell(c, all[r][c]);
            if (shown != all[r][c]) {
                changes.append(CellChange{static_cast<int>(r), c, shown});
            }
        }
    }
    setCells(changes, UndoMode::JoinLast);
}

void ProcessSheet::format_all() {
    const auto& all = rows();
    QList<CellChange> changes;
    for (qsizetype r = 0; r < all.size(); ++r) {
        for (int c = 0; c < all[r].size(); ++c) {
            if (c == COL_INST_CAP) {
                continue;
            }
            const QString shown = _format_cell_by_col(c, all[r][c]);
            if (shown != all[r][c]) {
                changes.append(CellChange{static_cast<int>(r), c, shown});
            }
        }
    }
    setCells(changes, UndoMode::JoinLast);
}

void ProcessSheet::highlight_bottleneck(std::optional<long long> op_num) {
    clearHighlights();
    bottleneckRow.reset();
    if (!op_num) {
        return;
    }
    const auto& all = rows();
    for (qsizetype r = 0; r < all.size(); ++r) {
        const QString num = all[r].isEmpty() ? QString() : all[r][COL_NUM];
        if (_i(num.toStdString(), -999999) == *op_num) {
            highlightRow(static_cast<int>(r), BOTTLENECK_BACKGROUND, BOTTLENECK_TEXT);
            bottleneckRow = static_cast<int>(r);
            return;
        }
    }
}

QList<int> ProcessSheet::target_rows() const {
    QList<int> rows = selectedWholeRows();
    if (rows.isEmpty()) {
        if (const auto at = currentCell()) {
            rows.append(at->row);
        }
    }
    return rows;
}

void ProcessSheet::add_row() {
    QList<QStringList> all = rows();
    QList<RowOrigin> rowOrigins = origins;
    rowOrigins.resize(all.size());
    all.append(new_bottom_row(all));
    rowOrigins.append(RowOrigin{});
    replace_rows(all, std::move(rowOrigins));
    refresh();
}

bool ProcessSheet::insert_row_above() {
    const QList<int> targets = target_rows();
    if (targets.isEmpty()) {
        return false;
    }
    const int at = targets.first();
    QList<QStringList> all = rows();
    QList<RowOrigin> rowOrigins = origins;
    rowOrigins.resize(all.size());
    const QStringList row = contextual_row(all, at);
    // The copied percent cells show the texts of the row they were copied from and stand
    // for the same fractions.
    // It is a new row, not the stored operation it copies.
    RowOrigin origin = at >= 0 && at < rowOrigins.size() ? rowOrigins[at] : RowOrigin{};
    origin.stored.reset();
    const int pos = std::clamp(at, 0, static_cast<int>(all.size()));
    all.insert(pos, row);
    rowOrigins.insert(pos, origin);
    replace_rows(all, std::move(rowOrigins));
    selectWholeRow(pos);
    scrollToCell(pos, 0);
    refresh();
    return true;
}

ProcessSheet::DeleteResult ProcessSheet::delete_rows() {
    if (rowCount() == 0) {
        return DeleteResult::empty_sheet;
    }
    const QList<int> targets = target_rows();
    if (targets.isEmpty()) {
        return DeleteResult::no_target;
    }
    QList<QStringList> all = rows();
    QList<RowOrigin> rowOrigins = origins;
    rowOrigins.resize(all.size());
    for (auto it = targets.rbegin(); it != targets.rend(); ++it) {
        if (*it >= 0 && *it < all.size()) {
            all.removeAt(*it);
            rowOrigins.removeAt(*it);
        }
    }
    replace_rows(all, std::move(rowOrigins));
    if (!all.isEmpty()) {
        const int select = std::min(targets.first(), static_cast<int>(all.size()) - 1);
        selectWholeRow(select);
        scrollToCell(select, 0);
    }
    refresh();
    return DeleteResult::deleted;
}

void ProcessSheet::open_row_menu(const QPoint& viewportPos, const QPoint& globalPos) {
    int row = rowAtPosition(viewportPos);
    if (row < 0) {
        if (const auto at = currentCell()) {
            row = at->row;
        }
    }
    if (row >= 0 && !selectWholeRow(row)) {
        selectCell(row, 0);
    }
    menu->popup(globalPos);
}

} // namespace zal
