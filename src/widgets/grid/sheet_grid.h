#pragma once

#include "widgets/grid/sheet_model.h"

#include <QPointer>
#include <QTableView>

#include <optional>

class QUndoStack;

namespace zal {

class CellEditor;
class SheetDelegate;

// A cell position in the sheet.
struct CellRef {
    int row = -1;
    int column = -1;
    friend bool operator==(const CellRef&, const CellRef&) = default;
};

// The spreadsheet grid both tabs show: a virtualised table of display strings with one undo
// stack, read-only columns, highlights, clipboard exchange with spreadsheet programs and an
// in-cell editor that commits and moves on the arrow keys.
//
// A tab configures it once (titles, header height, widths, alignments, read-only columns,
// input filter, hooks) and then replaces the content when it loads rows and writes single
// cells in place while the user works. Every method taking a row or column ignores positions
// outside the sheet (and returns false or an empty value where it returns something), so
// callers need not guard their calls.
//
// Keys while the grid has the focus: arrows move the current cell; Return moves one row down;
// Delete clears the selected cells; Ctrl+Z undoes, Ctrl+Y and Ctrl+Shift+Z redo, Ctrl+X,
// Ctrl+C and Ctrl+V cut, copy and paste. The grid claims these keys before window shortcuts
// see them (ShortcutOverride), so a window's Edit menu actions bound to the same keys run once,
// through the grid. A printable key (which replaces the text), F2, or a plain click on a cell
// (not a drag, no modifier) opens the editor.
//
// In the editor: an arrow key commits the text, closes the editor, emits editEnded and, after
// EDITOR_MOVE_DELAY_MS, selects the neighbouring cell alone (no wrapping at the edges) with the
// keyboard focus on the grid; the caret never moves. Return commits, emits editEnded and then
// acts as Return on the grid. Tab commits and edits the next cell. Escape cancels
// (editCancelled). Leaving the editor by clicking elsewhere commits. A tab's editing flag is
// set on editBegun and cleared on editEnded or editCancelled; exactly one of them follows
// every editBegun.
//
// Typical set-up:
//     grid->setColumnTitles(titles);               // "Cycle Time\n(sec/pc)"
//     grid->setHeaderHeight(56);
//     grid->setAllColumnsAlignment(Qt::AlignCenter);
//     grid->setColumnAlignment(1, Qt::AlignLeft);
//     grid->setColumnReadOnly(8);                  // computed column
//     grid->setInputFilter(formatByColumn);        // typed "95%" is stored as "95.00"
//     grid->setAccessibleName(tr("Process conditions"));
//     connect(grid, &SheetGrid::editEnded, this, &Tab::onSheetChanged);
//     connect(grid, &SheetGrid::pasted, this, &Tab::onSheetChanged);
//     connect(grid, &SheetGrid::cellsCleared, this, &Tab::onSheetChanged);
//     connect(grid, &SheetGrid::contextMenuRequested, this, &Tab::showRowMenu);
// Loading: grid->setRows(rows). Clean-up after an edit, keeping one undo step per edit:
//     const auto pass = grid->updatePass();
//     grid->setCell(r, c, formatted, UndoMode::JoinLast);   // for each cell that differs
// A computed column: grid->setCell(r, c, text, UndoMode::None).
class SheetGrid : public QTableView {
    Q_OBJECT

public:
    // Delay between an arrow-key commit and the move to the neighbouring cell, so that the
    // closed editor is gone before the new selection is made.
    static constexpr int EDITOR_MOVE_DELAY_MS = 25;

    explicit SheetGrid(QWidget* parent = nullptr);
    ~SheetGrid() override;

    SheetModel* sheet_model() const { return sheet_; }
    // The per-sheet history; use undo()/redo() below rather than the stack's own, so that the
    // undoneOrRedone hook runs.
    QUndoStack* undo_stack() const;

    // --- Columns -------------------------------------------------------------------------

    // Sets the column count; "\n" breaks a title over lines. Existing rows are padded or cut.
    // A new column count resets the content's history and highlights and closes an open
    // editor without committing.
    void set_column_titles(const QStringList& titles);
    QStringList column_titles() const;
    int row_count() const;
    int column_count() const;

    // Height of the column header in pixels (enough for two-line titles at about 50).
    void set_header_height(int pixels);
    int header_height() const;
    // Alignment of every header text (default: centred).
    void set_header_alignment(Qt::Alignment alignment);

    // Widths in column order; extra entries are ignored, missing ones leave columns alone.
    void set_column_widths(const QList<int>& widths);
    QList<int> column_widths() const;
    // Width that shows the column's title and its cells' texts (the visible part of a long
    // sheet, as the header's double-click does).
    void fit_column_to_content(int column);

    // Horizontal alignment of a column's cells and of the editor opened on them.
    void set_column_alignment(int column, Qt::Alignment alignment);
    void set_all_columns_alignment(Qt::Alignment alignment);
    Qt::Alignment column_alignment(int column) const;

    // A read-only column refuses the editor, paste, Delete and Cut; programmatic writes still
    // go through. The flag survives content replacement.
    void set_column_read_only(int column, bool read_only = true);
    bool is_column_read_only(int column) const;

    // --- Content -------------------------------------------------------------------------

    // Replaces every row (each padded or cut to the column count). Clears the undo history,
    // the highlights and the selection; column widths, alignments and read-only flags stay.
    // An open editor is closed without committing (editCancelled).
    void set_rows(const QList<QStringList>& rows);
    // All cell texts, row by row; every row has columnCount() cells.
    const QList<QStringList>& rows() const;
    QString cell_text(int row, int column) const;

    // In-place writes that keep the undo history (see UndoMode). They ignore read-only flags
    // and the input filter and emit none of the hooks below. The batch form is one undo step
    // and one redraw request; use it for passes over many cells. They return whether / how
    // many cells changed.
    bool set_cell(int row, int column, const QString& text, UndoMode mode = UndoMode::record);
    int set_cells(const QList<CellChange>& changes, UndoMode mode = UndoMode::record);
    // Around a loop of setCell calls: one redraw request for all of them when it ends.
    //     { const auto pass = grid->updatePass(); for (...) grid->setCell(...); }
    [[nodiscard]] SheetUpdatePass update_pass() { return SheetUpdatePass(sheet_); }

    // Turns what the user typed, pasted or cleared into the text stored (for example a
    // column's display form); applied inside the same undo step.
    void set_input_filter(SheetModel::InputFilter filter);

    // --- Highlights ----------------------------------------------------------------------

    // An invalid colour leaves that part of the cell's look alone. A cell's own highlight wins
    // over its row's. Highlights last until clearHighlights() or the next setRows().
    void highlight_cell(int row, int column, const QColor& background, const QColor& text);
    void highlight_row(int row, const QColor& background, const QColor& text);
    void clear_highlights();

    // --- Selection -----------------------------------------------------------------------

    // The current cell (where the keyboard acts), if any.
    std::optional<CellRef> current_cell() const;
    // Makes (row, column) current and the only selected cell.
    bool select_cell(int row, int column);
    // Selects the whole row alone and makes its first cell current.
    bool select_whole_row(int row);
    // The rows that are selected as whole rows, ascending, without repeats.
    QList<int> selected_whole_rows() const;
    void scroll_to_cell(int row, int column);
    // The row under a point in viewport coordinates (as contextMenuRequested gives), or -1.
    int row_at_position(const QPoint& viewport_pos) const;
    // Redraws the cells and the header.
    void refresh();

    // --- Editing -------------------------------------------------------------------------

    // The open in-cell editor, or null.
    CellEditor* cell_editor() const;
    bool is_editing() const { return cell_editor() != nullptr; }
    // Commits the open editor's text into its cell and closes it, as leaving the editor does
    // (editEnded); for commands that read or rebuild the sheet while a cell is being edited.
    // False when no editor is open.
    bool commit_editor();
    // Default on: a single click on a cell opens its editor when that cell is the only one
    // selected and no modifier is held.
    void set_edit_on_single_click(bool on) { edit_on_click_ = on; }
    // Default on: Return moves the current cell one row down (no move from the last row).
    void set_move_down_on_return(bool on) { move_down_on_return_ = on; }
    // Default on: Ctrl+left-click asks for the context menu (as a right click does) instead
    // of toggling the cell's selection.
    void set_ctrl_click_opens_context_menu(bool on) { ctrl_click_menu_ = on; }

    bool can_undo() const;
    bool can_redo() const;

    // Typing on a cell edits it; on a read-only cell it does nothing (no jump to a matching
    // row, as list views do).
    void keyboardSearch(const QString& search) override;

public Q_SLOTS:
    // With the editor open, undo and redo act on its text; otherwise on the sheet's history.
    void undo();
    void redo();
    // The selection (or the current cell) as tab-separated text on the system clipboard;
    // unselected cells inside the selection's bounding box copy as empty cells.
    void copy();
    // Copy, then clear the selected editable cells (one undo step). Emits cellsCleared.
    void cut();
    // Writes the clipboard's tab-separated block at the selection's top-left cell, cut at the
    // sheet's edges and skipping read-only cells; a single value fills every selected cell.
    // One undo step; the written area becomes the selection. Emits pasted.
    void paste();
    // Clears the selected editable cells (one undo step). Emits cellsCleared.
    void delete_selected_cells();

Q_SIGNALS:
    // The editor is opening on (row, column); emitted before it gets the cell's text.
    void edit_begun(int row, int column);
    // The editor's text was committed into (row, column) and the editor closed, by Return,
    // Tab, an arrow key or leaving the editor.
    void edit_ended(int row, int column);
    // The editor closed without committing (Escape, content replaced while editing).
    void edit_cancelled(int row, int column);
    void pasted();
    // The Delete key or Cut cleared the selected cells.
    void cells_cleared();
    // Return was pressed with (row, column) current, after the move one row down.
    void return_pressed(int row, int column);
    // Right click, the context-menu key or (by default) Ctrl+left-click.
    void context_menu_requested(const QPoint& viewport_pos, const QPoint& global_pos);
    // Undo or redo changed cells.
    void undone_or_redone();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

protected Q_SLOTS:
    void commitData(QWidget* editor) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    friend class SheetDelegate;

    void editor_opened(CellEditor* editor);
    void commit_editor_and_move(CellEditor* editor, int key);
    void commit_editor_and_return(CellEditor* editor);
    void return_action();
    // Selected cells, or the current cell when nothing is selected.
    QModelIndexList target_cells() const;
    void clear_cells(const QString& undo_text);
    bool handle_edit_key(QKeyEvent* event, bool run);

    SheetModel* sheet_;
    SheetDelegate* delegate_;
    QPointer<CellEditor> open_editor_;
    QPointer<QWidget> committed_editor_;
    QPersistentModelIndex pressed_cell_;
    bool edit_on_click_ = true;
    bool move_down_on_return_ = true;
    bool ctrl_click_menu_ = true;
};

} // namespace zal
