#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QUndoStack;

namespace zal {

class SetCellsCommand;

// One cell write: the text that (row, column) is to hold.
struct CellChange {
    int row = 0;
    int column = 0;
    QString text;
};

// How a programmatic write enters the undo history.
enum class UndoMode {
    // A step of its own, undone by the next Undo.
    record,
    // Becomes part of the step that the next Undo would undo, so that a clean-up pass after an
    // edit (normalising what was typed) is undone together with the edit. With an empty
    // history (just after a replacement) the write is not recorded at all: it belongs to the
    // loaded content. With steps waiting to be redone it is recorded as a step of its own.
    join_last,
    // Never enters the history (computed columns). Undoing an older step that touched the
    // same cell still puts back that step's text.
    none,
};

// Background and text colour of a highlighted cell; an invalid colour leaves that role alone.
struct CellHighlight {
    QColor background;
    QColor foreground;
};

// The sheet's content: rows of display strings, exactly as many cells per row as there are
// column titles. Holds per-column alignment and read-only flags, cell and row highlights,
// and records every user edit in its undo stack. SheetGrid owns one and is the usual way in;
// the model is public so that tests and tools can reach it. Replace content through the grid,
// which closes an open editor first.
class SheetModel : public QAbstractTableModel {
    Q_OBJECT

public:
    // Called on every write that comes from the user (editor commit, paste, Delete, Cut) to
    // turn the typed text into the text stored; tabs use it to keep cells in display form.
    using InputFilter = std::function<QString(int row, int column, const QString& typed)>;

    explicit SheetModel(QObject* parent = nullptr);
    ~SheetModel() override;

    // Titles may hold "\n" for multi-line headers. Changing the number of titles resets the
    // model; existing rows are padded with empty cells or cut to the new column count.
    void set_column_titles(const QStringList& titles);
    const QStringList& column_titles() const { return titles_; }

    // Replaces the whole content: rows are padded or cut to the column count, the undo
    // history and every highlight are cleared. Read-only columns and alignments stay.
    void set_content(QList<QStringList> rows);
    const QList<QStringList>& all_rows() const { return content_; }
    // Empty text for a cell outside the sheet.
    QString cell_text(int row, int column) const;

    // Programmatic writes; they ignore read-only flags and the input filter. Cells outside
    // the sheet and cells whose text would not change are skipped. Returns the number of
    // cells written. A batch is one undo step and one change notification.
    int set_cells(const QList<CellChange>& changes, UndoMode mode,
                  const QString& undo_text = QString());
    bool set_cell_text(int row, int column, const QString& text, UndoMode mode);

    // User writes: read-only cells are skipped, the input filter applies, and the batch is
    // one undo step named undoText. Returns the number of cells written.
    int apply_user_changes(const QList<CellChange>& changes, const QString& undo_text);

    void set_input_filter(InputFilter filter) { input_filter_ = std::move(filter); }
    // The text a user write of typed into (row, column) would store.
    QString filtered_input(int row, int column, const QString& typed) const;

    QUndoStack* undo_stack() const { return history_; }

    void set_column_read_only(int column, bool read_only);
    bool is_column_read_only(int column) const;

    // Horizontal alignment of a column's cells (vertically always centred). Default: left.
    void set_column_alignment(int column, Qt::Alignment alignment);
    Qt::Alignment column_alignment(int column) const;
    void set_header_alignment(Qt::Alignment alignment);
    Qt::Alignment header_alignment() const { return header_align_; }

    // A cell highlight wins over its row's highlight.
    void set_cell_highlight(int row, int column, const CellHighlight& highlight);
    void set_row_highlight(int row, const CellHighlight& highlight);
    void clear_highlights();
    std::optional<CellHighlight> highlight_at(int row, int column) const;

    // See SheetUpdatePass, the usual way to call these.
    void begin_pass();
    void end_pass();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // EditRole writes are user writes (the view's editor commits through here).
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

private:
    friend class SetCellsCommand;

    struct Write {
        int row;
        int column;
        QString before;
        QString after;
    };

    // Stores the given side of each write and tells the views once.
    void store(const QList<Write>& writes, bool after);
    void record(QList<Write> writes, UndoMode mode, const QString& undo_text);
    SetCellsCommand* last_step() const;
    // True when the write is taken care of (joined, or nothing to join).
    bool append_to_last_step(const Write& write);
    void text_changed(int top, int left, int bottom, int right);
    bool inside(int row, int column) const;
    static quint64 key(int row, int column) {
        return (static_cast<quint64>(static_cast<quint32>(row)) << 32) |
               static_cast<quint32>(column);
    }

    QStringList titles_;
    QList<QStringList> content_;
    QList<Qt::Alignment> alignments_;
    QList<bool> read_only_;
    Qt::Alignment header_align_ = Qt::AlignCenter;
    QHash<quint64, CellHighlight> cell_highlights_;
    QHash<int, CellHighlight> row_highlights_;
    InputFilter input_filter_;
    QUndoStack* history_;
    int pass_depth_ = 0;
    int pending_top_ = 0;
    int pending_left_ = 0;
    int pending_bottom_ = -1;
    int pending_right_ = 0;
};

// Holds back the change notifications of the cell writes made while it lives and sends one
// for the area they covered when the outermost pass ends; views redraw once. Use it around a
// loop of single-cell writes (a clean-up pass over the sheet).
class SheetUpdatePass {
public:
    explicit SheetUpdatePass(SheetModel* sheet) : model_(sheet) { model_->begin_pass(); }
    ~SheetUpdatePass() { model_->end_pass(); }
    SheetUpdatePass(const SheetUpdatePass&) = delete;
    SheetUpdatePass& operator=(const SheetUpdatePass&) = delete;

private:
    SheetModel* model_;
};

} // namespace zal
