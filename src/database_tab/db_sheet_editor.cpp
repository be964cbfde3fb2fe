/*
 * Keeps a typed copy of the grid's text in values_, with origins_ telling which stored operation a
 * row came from and pending_ listing cells changed since the last normalisation. The grid is where
 * the user edits, so the methods that use the values first call sync_from_grid, which takes over
 * only texts that differ and so preserves the JSON type of untouched cells. Normalising changes
 * values_ and then writes the new texts back to the grid. Adding, inserting and deleting rows work
 * on a copy and finish in replace_rows, which reloads the whole grid.
 */
#include "database_tab/db_sheet_editor.h"
#include "widgets/ui_scale.h"

#include "widgets/grid/sheet_grid.h"

#include <boost/json/string.hpp>

#include <algorithm>

namespace zal {

namespace {

QString qtext(const db::Cell& cell) {
    return QString::fromStdString(db::shown_text(cell));
}

QList<QStringList> texts_of(const db::SheetRows& rows) {
    QList<QStringList> out;
    out.reserve(static_cast<qsizetype>(rows.size()));
    for (const auto& row : rows) {
        QStringList texts;
        texts.reserve(static_cast<qsizetype>(row.size()));
        for (const auto& cell : row) {
            texts.push_back(qtext(cell));
        }
        out.push_back(std::move(texts));
    }
    return out;
}

// Header height, widths (the Operation column fitted to its names), alignment.
void lay_out(SheetGrid* grid) {
    grid->set_header_height(ui_px(db::HEADER_HEIGHT));
    grid->set_column_widths(ui_px(QList<int>(db::COL_WIDTHS.begin(), db::COL_WIDTHS.end())));
    grid->set_all_columns_alignment(Qt::AlignCenter);
    grid->set_column_alignment(static_cast<int>(db::OPERATION_COLUMN),
                               Qt::AlignLeft | Qt::AlignVCenter);
    // Has to follow set_column_widths, which gives this column its fixed width again.
    grid->fit_column_to_content(static_cast<int>(db::OPERATION_COLUMN));
    grid->set_header_alignment(Qt::AlignCenter);
    grid->refresh();
}

} // namespace

// Sets the grid up once. The zoom handler captures the grid and not the editor, and has the grid
// as its context object, so Qt drops the connection when the grid is destroyed.
DbSheetEditor::DbSheetEditor(SheetGrid* grid) : grid_(grid) {
    QStringList titles;
    for (const auto title : db::COL_TITLES) {
        titles.push_back(QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())));
    }
    grid_->set_column_titles(titles);
    grid_->set_edit_on_single_click(true);
    grid_->set_ctrl_click_opens_context_menu(true);
    // The tab's own Return hook moves the selection.
    grid_->set_move_down_on_return(false);
    apply_layout();
    // Text does not shrink in step with the zoom: the names are measured again.
    QObject::connect(&ui_scale_signals(), &UiScaleSignals::changed, grid_,
                     [grid] { lay_out(grid); });
}

int DbSheetEditor::row_count() const {
    return grid_->row_count();
}

namespace {

// Whether a grid text still is the text of the cell's value (no copy for the usual strings).
bool shows(const db::Cell& cell, const QString& text) {
    if (const auto* str = cell.if_string()) {
        return QAnyStringView::equal(QStringView(text), QUtf8StringView(str->data(), str->size()));
    }
    // A value without a text form, such as null, matches no text, not even an empty one, so the
    // sync replaces it with the grid's string.
    const auto own = db::cell_text(cell);
    return own && QAnyStringView::equal(QStringView(text), QUtf8StringView(*own));
}

} // namespace

void DbSheetEditor::sync_from_grid() {
    const QList<QStringList>& shown = grid_->rows();
    const auto n = static_cast<std::size_t>(shown.size());
    if (values_.size() > n) {
        values_.resize(n);
        // Entries for rows that were cut off must go too, or normalize() would index past the end
        // of values_.
        std::erase_if(pending_, [n](const auto& rc) { return rc.first >= n; });
    }
    for (std::size_t r = 0; r < n; ++r) {
        const QStringList& texts = shown[static_cast<qsizetype>(r)];
        if (r >= values_.size()) {
            values_.emplace_back(db::COLUMN_COUNT, boost::json::string());
        }
        db::SheetRow& row = values_[r];
        row.resize(db::COLUMN_COUNT, boost::json::string());
        const auto cols = std::min<std::size_t>(db::COLUMN_COUNT, texts.size());
        for (std::size_t c = 0; c < cols; ++c) {
            const QString& text = texts[static_cast<qsizetype>(c)];
            // Rows are compared by position. A loaded number 10 still shown as "10" stays a
            // number; once the text differs, the cell becomes a string and waits in pending_ for
            // normalize().
            if (!shows(row[c], text)) {
                row[c] = boost::json::string(text.toStdString());
                pending_.emplace_back(r, c);
            }
        }
    }
}

// The reference is to values_ itself, so a later sync or replace_rows changes what it shows; the
// methods that add or remove rows take a copy.
const db::SheetRows& DbSheetEditor::rows() {
    sync_from_grid();
    return values_;
}

boost::json::object DbSheetEditor::to_model_dict(std::string_view name) {
    return db::_sheet_to_model_dict(rows(), name);
}

void DbSheetEditor::replace_rows(db::SheetRows rows, db::RowOrigins origins) {
    for (auto& row : rows) {
        row.resize(db::COLUMN_COUNT, boost::json::string());
    }
    // A list shorter than the rows is filled up with none, which is how add_default_row marks its
    // new row as not stored.
    origins.resize(rows.size());
    values_ = std::move(rows);
    origins_ = std::move(origins);
    pending_.clear();
    // Normalised before it reaches the grid: the same content as a pass after the
    // replacement, without writing cells twice.
    db::normalize_rows(values_);
    grid_->set_rows(texts_of(values_));
    apply_layout();
}

void DbSheetEditor::show_model(const boost::json::value& model, const db::RowOrigins* stored_at) {
    db::SheetRows rows = db::_model_dict_to_sheet(model);
    db::RowOrigins origins;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (!stored_at) {
            origins.emplace_back(i);
        } else {
            // Rows beyond the given list count as added, with no stored operation.
            origins.push_back(i < stored_at->size() ? (*stored_at)[i] : std::nullopt);
        }
    }
    replace_rows(std::move(rows), std::move(origins));
}

void DbSheetEditor::normalize() {
    // Every other cell is in display form since the last pass, and the form of a display
    // text is itself: only the cells that changed since need a look.
    sync_from_grid();
    std::vector<db::CellChange> changes;
    for (const auto& [r, c] : pending_) {
        if (auto text = db::normalize_cell(values_[r][c], c)) {
            changes.push_back({r, c, std::move(*text)});
        }
    }
    pending_.clear();
    // values_ already holds the new texts at this point, so once the grid has them too, the next
    // sync finds no difference.
    write_changes(changes);
}

// Looks at all cells and not just the pending ones, so it also reaches a blank percentage in a row
// the grid gained, which the sync does not mark.
void DbSheetEditor::normalize_all() {
    sync_from_grid();
    pending_.clear();
    write_changes(db::normalize_rows(values_));
}

void DbSheetEditor::write_changes(const std::vector<db::CellChange>& changes) {
    if (!changes.empty()) {
        // This is the grid's CellChange with int positions and a QString, not db::CellChange.
        QList<CellChange> writes;
        writes.reserve(static_cast<qsizetype>(changes.size()));
        for (const auto& ch : changes) {
            writes.push_back({static_cast<int>(ch.row), static_cast<int>(ch.column),
                              QString::fromStdString(ch.text)});
        }
        // Joined to the edit that caused it, so one Undo takes back what the user did.
        grid_->set_cells(writes, UndoMode::join_last);
        grid_->refresh();
    }
    // Runs even without changes, since a newly typed operation name can alter the fitted column
    // width.
    apply_layout();
}

void DbSheetEditor::apply_layout() {
    lay_out(grid_);
}

// Rows selected as a whole take precedence; the current cell's row is only the fallback, and with
// neither the list is empty.
std::vector<int> DbSheetEditor::target_rows() const {
    const QList<int> whole = grid_->selected_whole_rows();
    if (!whole.isEmpty()) {
        return {whole.begin(), whole.end()};
    }
    if (const auto cur = grid_->current_cell(); cur && cur->row >= 0) {
        return {cur->row};
    }
    return {};
}

int DbSheetEditor::add_default_row() {
    db::SheetRows extended = rows();
    extended.push_back(db::default_operation_row(db::next_op_num(extended)));
    const int index = static_cast<int>(extended.size()) - 1;
    replace_rows(std::move(extended), origins_);
    grid_->select_cell(index, static_cast<int>(db::NUM_COLUMN));
    grid_->scroll_to_cell(index, static_cast<int>(db::NUM_COLUMN));
    return index;
}

int DbSheetEditor::insert_row_above(int position) {
    db::SheetRows extended = rows();
    // A position equal to the row count is allowed and appends a row, which
    // _build_contextual_row_above then leaves blank.
    const int pos = std::clamp(position, 0, static_cast<int>(extended.size()));
    db::SheetRow row = db::_build_contextual_row_above(extended, pos);
    extended.insert(extended.begin() + pos, std::move(row));
    db::RowOrigins origins = origins_;
    // Brought to the row count before the insertion, so that pos is a valid place in the list.
    // Inserting at 1 turns origins 0, 1, 2 into 0, none, 1, 2.
    origins.resize(extended.size() - 1);
    origins.insert(origins.begin() + pos, std::nullopt);
    replace_rows(std::move(extended), std::move(origins));
    grid_->select_whole_row(pos);
    grid_->scroll_to_cell(pos, static_cast<int>(db::NUM_COLUMN));
    return pos;
}

std::optional<int> DbSheetEditor::delete_rows(const std::vector<int>& targets) {
    db::SheetRows remaining = rows();
    std::vector<int> doomed;
    for (int r : targets) {
        if (r >= 0 && r < static_cast<int>(remaining.size())) {
            doomed.push_back(r);
        }
    }
    std::sort(doomed.begin(), doomed.end());
    doomed.erase(std::unique(doomed.begin(), doomed.end()), doomed.end());
    db::RowOrigins origins = origins_;
    origins.resize(remaining.size());
    // Erased from the highest index down, so the lower ones stay valid. For rows 1 and 3 of five,
    // erasing 1 first would make index 3 hit the original row 4. A duplicate index would likewise
    // remove a neighbour, hence the unique step above.
    for (auto it = doomed.rbegin(); it != doomed.rend(); ++it) {
        remaining.erase(remaining.begin() + *it);
        origins.erase(origins.begin() + *it);
    }
    replace_rows(std::move(remaining), std::move(origins));
    if (row_count() == 0 || targets.empty()) {
        return std::nullopt;
    }
    // Selects the row that moved up into the place of the first target, or the last row when the
    // end was deleted: removing 3 and 4 of five rows selects row 2.
    const int select = std::min(targets.front(), row_count() - 1);
    grid_->select_whole_row(select);
    grid_->scroll_to_cell(select, static_cast<int>(db::NUM_COLUMN));
    return select;
}

} // namespace zal
