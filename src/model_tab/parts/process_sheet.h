#pragma once

#include "model_tab/logic/sheet_rows.h"
#include "widgets/grid/sheet_grid.h"

#include <boost/json/array.hpp>

#include <QList>

#include <optional>
#include <vector>

class QAction;
class QMenu;

namespace zal {

// The MODEL tab's "PROCESS CONDITIONS" sheet: the shared grid set up with the fourteen
// columns, kept in display form after every edit, with the computed Installed Capacity
// column, the bottleneck highlight and the row commands. It remembers what each loaded
// percent cell stood for, so a loaded model reads back exactly as stored.
class ProcessSheet : public SheetGrid {
    Q_OBJECT

public:
    inline static const QColor BOTTLENECK_BACKGROUND = QColor(QStringLiteral("red"));
    inline static const QColor BOTTLENECK_TEXT = QColor(QStringLiteral("white"));
    static constexpr int HEADER_HEIGHT = 50;

    explicit ProcessSheet(QWidget* parent = nullptr);

    // One row per stored operation, in stored order, in display form; null or no operations
    // give an empty sheet. Clears the undo history; widths stay. Each row stands for the
    // stored operation of its own index, or for the one `stored_at` gives (parallel to
    // `operations`) when the operations are not the stored list itself (a baseline).
    void load_operations(const boost::json::array* operations,
                         const std::vector<std::optional<std::size_t>>* stored_at = nullptr);
    void clear_sheet();

    // The operations the sheet stands for, sorted by op_num, blank rows left out.
    std::vector<SheetOperation> read_operations() const;
    // What each row was loaded from (parallel to rows(); may be shorter).
    const QList<RowOrigin>& row_origins() const { return origins_; }

    // Writes each row's gross capacity per day (empty for blank rows) where it changed,
    // outside the undo history. Returns whether any cell changed.
    bool refresh_installed_capacity();
    // After an edit: every cell in display form, emptied percent cells as "0.00".
    void normalize();
    // Before saving: every cell but Installed Capacity in display form.
    void format_all();

    // Marks the first row numbered `op_num` red; no number clears the mark.
    void highlight_bottleneck(std::optional<long long> op_num);
    std::optional<int> bottleneck_row() const { return bottleneck_row_; }

    // Rows the row commands act on: the whole rows selected, else the current cell's row.
    QList<int> target_rows() const;
    // Appends a numbered row. Throws on an unexpected failure.
    void add_row();
    // Inserts a row above the first target row; false when there is none.
    bool insert_row_above();
    enum class DeleteResult { empty_sheet, no_target, deleted };
    DeleteResult delete_rows();

    // The row menu: selects the row under `viewportPos` and shows the menu there.
    void open_row_menu(const QPoint& viewport_pos, const QPoint& global_pos);
    QMenu* row_menu() const { return menu_; }
    QAction* insert_row_action() const { return insert_action_; }
    QAction* delete_row_action() const { return delete_action_; }

    bool is_editing() const { return editing_; }

Q_SIGNALS:
    // An in-cell editor opened (true) or closed (false).
    void editing_changed(bool editing);
    // The user changed cells (edit, paste, Delete) and the sheet is back in display form.
    void sheet_changed();

private:
    void replace_rows(const QList<QStringList>& rows, QList<RowOrigin> origins);
    void sheet_changed_step();
    void set_editing(bool on);
    // Whether the Operation width is still the one the sheet gave it (at whatever zoom).
    bool operation_width_is_auto() const;
    // The Operation column as wide as its title and names, up to its initial width.
    void fit_operation_column();

    QList<RowOrigin> origins_;
    std::optional<int> bottleneck_row_;
    QMenu* menu_ = nullptr;
    QAction* insert_action_ = nullptr;
    QAction* delete_action_ = nullptr;
    bool editing_ = false;
    int auto_operation_width_ = 0;      // the Operation width last set by the sheet itself
    double auto_operation_scale_ = 1.0; // the zoom it was set at
};

} // namespace zal
