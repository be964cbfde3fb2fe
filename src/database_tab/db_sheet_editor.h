#pragma once

#include "database_tab/db_sheet.h"

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace zal {

class SheetGrid;

// The DATABASE sheet on the shared grid: keeps the JSON value behind every cell next to the
// grid's display texts, normalises cells in place (only changed cells, joined to the user's
// edit in the undo history), re-applies the layout and carries out the row commands.
//
// The grid holds texts; the values here follow them: a cell whose grid text no longer is the
// text of its value has been edited and from then on holds that text.
class DbSheetEditor {
public:
    // Configures `grid` with the thirteen columns; the grid stays owned by its parent widget.
    explicit DbSheetEditor(SheetGrid* grid);

    SheetGrid* grid() const { return grid_; }
    int row_count() const;

    // Replaces the whole content (clears the grid's undo history), re-lays out, normalises.
    // Rows given without origins are new rows.
    void replace_rows(db::SheetRows rows, db::RowOrigins origins = {});
    // Shows a model record; the blank template when it has no operations. Each row stands for
    // the stored operation of its own index, or for the one `stored_at` gives (the rows of a
    // baseline, which the file may since hold otherwise).
    void show_model(const boost::json::value& model, const db::RowOrigins* stored_at = nullptr);

    // The cells as they stand now.
    const db::SheetRows& rows();
    // The stored operation each row was loaded from (none for rows added since).
    const db::RowOrigins& origins() const { return origins_; }
    boost::json::object to_model_dict(std::string_view name);

    // Puts every cell into its display form, then re-lays out.
    void normalize();
    // Header height, widths, alignment; undoes widths the user dragged.
    void apply_layout();

    // Whole rows selected (ascending, no repeats), else the current cell's row, else none.
    std::vector<int> target_rows() const;

    // Row commands: each replaces the content and selects the row the user goes on with.
    // Appends the default row numbered after the largest Num; returns its index.
    int add_default_row();
    // Inserts the contextual row above `position`; returns its index.
    int insert_row_above(int position);
    // Removes the rows that exist; returns the row now selected, if any remain.
    std::optional<int> delete_rows(const std::vector<int>& rows);

    // The same over every cell.
    void normalize_all();

private:
    // Takes over the texts the user changed; remembers those cells for the next pass.
    void sync_from_grid();
    void write_changes(const std::vector<db::CellChange>& changes);

    SheetGrid* grid_;
    db::SheetRows values_;
    db::RowOrigins origins_;
    std::vector<std::pair<std::size_t, std::size_t>> pending_;
};

} // namespace zal
