#pragma once

#include "reports/phase/delta_change.h"

#include <QAbstractTableModel>
#include <QFont>
#include <QString>
#include <QStringList>

#include <array>
#include <vector>

// The change table of the Phase Report as a model: one ChangeRow per change, in the order of
// the session's change list. The rows are drawn by ChangeListView; the model only holds what
// each cell shows (and says to a screen reader) and writes phases and notes into the changes.

namespace zal::phase_window {

enum Column : int {
    COL_HANDLE,
    COL_SEQ,
    COL_OP,
    COL_VAR,
    COL_ORIG,
    COL_IMPR,
    COL_SUMMARY,
    COL_TPH,
    COL_OPS,
    COL_PROD,
    COL_PHASE,
    COL_NOTES,
    COLUMN_COUNT
};

// Width of each column in pixels at 100 %; a 1 px separator strip lies between two columns.
// The sizes here are drawn through `ui_px`: the functions below give them at the zoom of the
// moment.
inline constexpr std::array<int, COLUMN_COUNT> COL_WIDTHS = {41,  40,  300, 150, 100, 100,
                                                             400, 100, 100, 100, 115, 180};
inline constexpr int SEP_WIDTH = 1;
inline constexpr int ROW_TOTAL_WIDTH = 1737;
inline constexpr int HEADER_PADX_EXTRA = 12;
inline constexpr int SCROLLBAR_GUTTER = 16;
inline constexpr int ROW_HEIGHT = 44;
inline constexpr int ROW_SPACING = 6;
inline constexpr int CELL_MARGIN = 6; // inner margin of clipped cells

// Header texts, and what a screen reader calls each column.
const QStringList& header_texts();
const QStringList& column_captions();
// A column's header section (its separator strip included, but for the last column), the
// column without its separator, and a whole row, at the zoom of the moment.
int section_width(int column);
int column_width(int column);
int row_total_width();
// Left x of a column inside a row, separators included.
int column_left(int column);
// Cells whose text is clipped to the cell, the mark a clipped text ends with ("..." for
// Operation, Variable and Summary, "…" for Original and Improved), and their alignment.
bool is_clipped(int column);
QString clip_mark(int column);
bool is_left_aligned(int column);
// The phase choices of the drop-down: empty, then 1 to 5.
const QStringList& phase_choices();

// The window's font families, the first one present wins.
QStringList ui_font_families();
// Text cells: Segoe UI 10 (another sans-serif font where it is missing).
QFont cell_font();

// The longest prefix of `text` that fits with `mark` into `max_px` in `font`, found by binary
// search on the prefix length; the whole text when it fits; nothing when max_px is 4 or less or
// the mark alone does not fit.
QString _clip_text(const QString& text, const QFont& font, int max_px,
                   const QString& mark = QStringLiteral("..."));

// What one row shows. The texts are made when the row is built; the clipped ones are made again
// when the width they are clipped to changes.
class ChangeRow {
public:
    explicit ChangeRow(const phase::DeltaChange& change);

    // Re-reads every cell from the change (after renumbering or a phase/notes edit).
    void refresh(const phase::DeltaChange& change);
    // Re-formats the three KPI cells from the change.
    void refresh_kpi_labels(const phase::DeltaChange& change);
    void set_selected(bool on) { selected_ = on; }
    void set_dragging(bool on) { dragging_ = on; }
    bool selected() const { return selected_; }
    bool dragging() const { return dragging_; }

    // The whole text of a cell.
    const QString& text(int column) const { return texts_[static_cast<std::size_t>(column)]; }
    // The text drawn in a cell of this inner width (clipped cells only; others as they are).
    const QString& shown_text(int column, int inner_width, const QFont& font) const;
    // True when a clipped cell cannot show its whole text at its own width.
    bool is_cut(int column) const;
    // Inner width of a clipped cell: its width minus its margins.
    static int clip_width(int column);

private:
    std::array<QString, COLUMN_COUNT> texts_;
    mutable std::array<QString, COLUMN_COUNT> clipped_;
    mutable std::array<int, COLUMN_COUNT> clipped_for_{}; // width the clipped text was made for
    bool selected_ = false;
    bool dragging_ = false;
};

class ChangeListModel : public QAbstractTableModel {
    Q_OBJECT

public:
    // Index of the cell's row in the session's list; used by the view for the row's looks.
    explicit ChangeListModel(std::vector<phase::DeltaChange>& changes, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Builds every row again from the change list (selection and drag looks cleared).
    void rebuild();
    // Moves one row with its change, renumbers the list and, with a snapshot, recomputes the
    // KPIs; the rows keep their looks. False when nothing moved.
    bool move_row(int from, int to, const boost::json::value* snapshot);
    // After the KPIs or the numbering changed: re-reads Seq and the KPI cells of every row.
    void refresh_all();

    std::vector<ChangeRow>& rows() { return rows_; }
    const std::vector<ChangeRow>& rows() const { return rows_; }
    const ChangeRow& row(int r) const { return rows_[static_cast<std::size_t>(r)]; }
    ChangeRow& row(int r) { return rows_[static_cast<std::size_t>(r)]; }
    const phase::DeltaChange& change(int r) const { return changes_[static_cast<std::size_t>(r)]; }
    // Repaints one row's cells.
    void row_changed(int r);

private:
    std::vector<phase::DeltaChange>& changes_;
    std::vector<ChangeRow> rows_;
};

} // namespace zal::phase_window
