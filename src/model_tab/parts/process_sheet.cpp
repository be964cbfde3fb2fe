/*
 * Keeps the operations of one model as editable text rows, together with a parallel list of
 * origins that ties each row to the stored record it came from. Loading turns records into rows
 * and origins, and reading hands both back to be turned into operations. Finished edits, pastes
 * and clears are first brought to display form and then announced through sheet_changed; undo and
 * redo announce it directly. Changes to the set of rows work on copies of both lists and put them
 * back through replace_rows, so that index r means the same row in each.
 */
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
    set_column_titles(sheet_column_titles());
    set_header_height(ui_px(HEADER_HEIGHT));
    set_header_alignment(Qt::AlignCenter);
    set_all_columns_alignment(Qt::AlignHCenter);
    set_column_alignment(COL_OPERATION, Qt::AlignLeft);
    set_column_read_only(COL_INST_CAP, true);
    set_column_widths(ui_px(QList<int>(SHEET_INITIAL_WIDTHS.begin(), SHEET_INITIAL_WIDTHS.end())));
    fit_column_to_content(COL_OPERATION);
    // The fitted width and the scale it was measured at are remembered, so that a later width can
    // be recognised as the sheet's own or the user's.
    auto_operation_width_ = columnWidth(COL_OPERATION);
    auto_operation_scale_ = ui_scale();
    // Text does not shrink in step with the zoom: a column the sheet sized itself is fitted
    // to its names again.
    connect(&ui_scale_signals(), &UiScaleSignals::changed, this, [this] {
        if (operation_width_is_auto()) {
            fit_operation_column();
        }
    });
    // What the user types, pastes or clears is stored in its column's display form.
    set_input_filter([](int, int column, const QString& typed) {
        // Installed capacity passes through as it is, since its text is computed from the rest of
        // the row and not typed.
        return column == COL_INST_CAP ? typed : _format_cell_by_col(column, typed);
    });

    connect(this, &SheetGrid::edit_begun, this, [this](int, int) { set_editing(true); });
    connect(this, &SheetGrid::edit_cancelled, this, [this](int, int) { set_editing(false); });
    connect(this, &SheetGrid::edit_ended, this, [this](int, int column) {
        set_editing(false);
        // After the grid has finished closing the editor.
        QTimer::singleShot(0, this, [this, column] {
            // An edit that ends in the installed capacity column is announced without normalizing
            // the sheet.
            if (column == COL_INST_CAP) {
                Q_EMIT sheet_changed();
            } else {
                sheet_changed_step();
            }
        });
    });
    connect(this, &SheetGrid::pasted, this, &ProcessSheet::sheet_changed_step);
    connect(this, &SheetGrid::cells_cleared, this, &ProcessSheet::sheet_changed_step);
    // Undo and redo put back texts that were already in display form.
    connect(this, &SheetGrid::undone_or_redone, this, &ProcessSheet::sheet_changed);

    menu_ = new QMenu(this);
    menu_->setTearOffEnabled(false);
    insert_action_ = menu_->addAction(QStringLiteral("Insert Row Above"));
    delete_action_ = menu_->addAction(QStringLiteral("Delete Row"));
    connect(this, &SheetGrid::context_menu_requested, this, &ProcessSheet::open_row_menu);
}

// Emits only on a real change of state, so the second call with false that sheet_changed_step
// makes after an edit has ended sends no repeated signal.
void ProcessSheet::set_editing(bool on) {
    if (editing_ != on) {
        editing_ = on;
        Q_EMIT editing_changed(on);
    }
}

// Normalizing comes before the signal, so whoever reads the sheet in response finds the display
// texts.
void ProcessSheet::sheet_changed_step() {
    set_editing(false);
    normalize();
    Q_EMIT sheet_changed();
}

// The one place where rows and origins are swapped together. The remembered bottleneck row is
// dropped because its index may now belong to another operation.
void ProcessSheet::replace_rows(const QList<QStringList>& rows, QList<RowOrigin> row_origins) {
    origins_ = std::move(row_origins);
    bottleneck_row_.reset();
    set_rows(rows);
}

// Null operations leave an empty sheet. `stored_at` gives the stored position of each operation
// when they come in another order: with {2, 0}, the first row stands for stored operation 2 and
// the second for 0. Without it the row's own index is used; a row beyond its end gets no position
// from it.
void ProcessSheet::load_operations(const boost::json::array* operations,
                                   const std::vector<std::optional<std::size_t>>* stored_at) {
    QList<QStringList> rows;
    QList<RowOrigin> row_origins;
    if (operations) {
        rows.reserve(static_cast<qsizetype>(operations->size()));
        row_origins.reserve(static_cast<qsizetype>(operations->size()));
        SheetTextPool pool;
        for (const auto& op : *operations) {
            RowOrigin origin;
            QStringList row = row_from_record(op, &origin);
            pool.share(row);
            rows.append(std::move(row));
            const auto i = static_cast<std::size_t>(row_origins.size());
            if (!stored_at) {
                origin.stored = i;
            } else if (i < stored_at->size()) {
                origin.stored = (*stored_at)[i];
            }
            row_origins.append(origin);
        }
    }
    replace_rows(rows, std::move(row_origins));
    format_all();
    // Until the user sizes it, the Operation column follows the names it shows (up to its
    // initial width), so loaded names are not cut off.
    if (operation_width_is_auto() && !rows.isEmpty()) {
        fit_operation_column();
    }
}

// True while the column still has the width the sheet gave it. After a zoom the remembered width
// is scaled first: 200 px set at scale 1.0 is expected as 250 px at 1.25, and 249 to 251 px still
// count as automatic.
bool ProcessSheet::operation_width_is_auto() const {
    const int width = columnWidth(COL_OPERATION);
    if (auto_operation_scale_ == ui_scale()) {
        return width == auto_operation_width_;
    }
    // The zoom carried the width over to the new scale, rounded.
    return std::abs(width - auto_operation_width_ * ui_scale() / auto_operation_scale_) <= 1.0;
}

void ProcessSheet::fit_operation_column() {
    const int title = horizontalHeader()->sectionSizeHint(COL_OPERATION);
    fit_column_to_content(COL_OPERATION);
    // The title's width is the lower limit, so the heading stays readable. The upper limit is
    // raised to it when the initial width is smaller, because std::clamp needs its limits in
    // order.
    setColumnWidth(COL_OPERATION,
                   std::clamp(columnWidth(COL_OPERATION), title,
                              std::max(title, ui_px(SHEET_INITIAL_WIDTHS[COL_OPERATION]))));
    auto_operation_width_ = columnWidth(COL_OPERATION);
    auto_operation_scale_ = ui_scale();
}

void ProcessSheet::clear_sheet() {
    replace_rows({}, {});
}

std::vector<SheetOperation> ProcessSheet::read_operations() const {
    return read_sheet_operations(rows(), origins_);
}

// Recomputes the derived column and returns true only if a text changed. Rows with fewer than two
// cells are passed over, and a row too short to have the column is not lengthened.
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
    set_cells(changes, UndoMode::none);
    refresh();
    return true;
}

// Covers every column, installed capacity included. The corrections join the last undo step, so
// they belong to the edit that caused them.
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
    set_cells(changes, UndoMode::join_last);
}

// Unlike normalize, leaves the installed capacity texts as they were loaded.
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
    set_cells(changes, UndoMode::join_last);
}

void ProcessSheet::highlight_bottleneck(std::optional<long long> op_num) {
    clear_highlights();
    bottleneck_row_.reset();
    if (!op_num) {
        return;
    }
    const auto& all = rows();
    for (qsizetype r = 0; r < all.size(); ++r) {
        const QString num = all[r].isEmpty() ? QString() : all[r][COL_NUM];
        // A Num text that gives no integer falls back to -999999, far from ordinary operation
        // numbers. With duplicate numbers the first row is the one highlighted.
        if (_i(num.toStdString(), -999999) == *op_num) {
            highlight_row(static_cast<int>(r), BOTTLENECK_BACKGROUND, BOTTLENECK_TEXT);
            bottleneck_row_ = static_cast<int>(r);
            return;
        }
    }
}

// Whole selected rows take precedence over the row of the current cell; the list is empty when
// there is neither.
QList<int> ProcessSheet::target_rows() const {
    QList<int> rows = selected_whole_rows();
    if (rows.isEmpty()) {
        if (const auto at = current_cell()) {
            rows.append(at->row);
        }
    }
    return rows;
}

void ProcessSheet::add_row() {
    QList<QStringList> all = rows();
    QList<RowOrigin> row_origins = origins_;
    // Origins are brought to the length of the rows first, so the appended one lands at the new
    // row's index. Being empty, it ties the row to no stored operation.
    row_origins.resize(all.size());
    all.append(new_bottom_row(all));
    row_origins.append(RowOrigin{});
    replace_rows(all, std::move(row_origins));
    refresh();
}

bool ProcessSheet::insert_row_above() {
    const QList<int> targets = target_rows();
    if (targets.isEmpty()) {
        return false;
    }
    const int at = targets.first();
    QList<QStringList> all = rows();
    QList<RowOrigin> row_origins = origins_;
    row_origins.resize(all.size());
    const QStringList row = contextual_row(all, at);
    // The copied percent cells show the texts of the row they were copied from and stand
    // for the same fractions.
    // It is a new row, not the stored operation it copies.
    RowOrigin origin = at >= 0 && at < row_origins.size() ? row_origins[at] : RowOrigin{};
    origin.stored.reset();
    const int pos = std::clamp(at, 0, static_cast<int>(all.size()));
    all.insert(pos, row);
    row_origins.insert(pos, origin);
    replace_rows(all, std::move(row_origins));
    select_whole_row(pos);
    scroll_to_cell(pos, 0);
    refresh();
    return true;
}

ProcessSheet::DeleteResult ProcessSheet::delete_rows() {
    if (row_count() == 0) {
        return DeleteResult::empty_sheet;
    }
    const QList<int> targets = target_rows();
    if (targets.isEmpty()) {
        return DeleteResult::no_target;
    }
    QList<QStringList> all = rows();
    QList<RowOrigin> row_origins = origins_;
    row_origins.resize(all.size());
    // Removing from the back keeps the remaining indices valid: for rows 1 and 3, taking out 1
    // first would move the other to 2. This relies on the targets being in ascending order.
    for (auto it = targets.rbegin(); it != targets.rend(); ++it) {
        if (*it >= 0 && *it < all.size()) {
            all.removeAt(*it);
            row_origins.removeAt(*it);
        }
    }
    replace_rows(all, std::move(row_origins));
    if (!all.isEmpty()) {
        // Selects the row that moved into the first deleted place, or the last row if none did:
        // deleting rows 3 and 4 of five leaves three, and min(3, 2) selects row 2.
        const int select = std::min(targets.first(), static_cast<int>(all.size()) - 1);
        select_whole_row(select);
        scroll_to_cell(select, 0);
    }
    refresh();
    return DeleteResult::deleted;
}

// A click outside the rows falls back to the row of the current cell.
void ProcessSheet::open_row_menu(const QPoint& viewport_pos, const QPoint& global_pos) {
    int row = row_at_position(viewport_pos);
    if (row < 0) {
        if (const auto at = current_cell()) {
            row = at->row;
        }
    }
    // The row is selected before the menu opens, so that target_rows finds it. Where a whole row
    // can't be selected, its first cell is selected instead.
    if (row >= 0 && !select_whole_row(row)) {
        select_cell(row, 0);
    }
    menu_->popup(global_pos);
}

} // namespace zal
