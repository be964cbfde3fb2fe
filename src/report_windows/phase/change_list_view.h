#pragma once

#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QTableView>

class QWheelEvent;

namespace zal::phase_window {

class ChangeListModel;

// The header strip above the rows: grey, rounded, bold column titles with thin separators. It
// belongs to the list so that it follows the list's horizontal scrolling.
class ChangeHeader : public QHeaderView {
    Q_OBJECT

public:
    static constexpr int HEIGHT = 40;
    explicit ChangeHeader(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void paintSection(QPainter* painter, const QRect& rect, int logical_index) const override;
    QSize sizeHint() const override;
};

// Draws the cells of a change row and makes the phase drop-down and the notes entry only for
// the cell being edited, so a long list costs no widgets per row.
class ChangeRowDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    ChangeRowDelegate(ChangeListModel& model, QObject* parent);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;

    // The drop-down fills the cell; the entry is 26 px high, in the row's middle.
    static QRect phase_rect(const QRect& cell);
    static QRect notes_rect(const QRect& cell);

private:
    ChangeListModel& model_;
};

// The scrolled list of change rows. It draws the rounded row frames in their looks and turns
// mouse input into row clicks and handle drags; what a drag does is up to the window.
class ChangeListView : public QTableView {
    Q_OBJECT

public:
    static constexpr int ROW_PITCH = 50; // a row and the spacing below it
    static constexpr int SCROLL_UNIT = ROW_PITCH;

    ChangeListView(ChangeListModel& model, QWidget* parent = nullptr);

    ChangeListModel& change_model() const { return model_; }
    // The row frame of row `r` in viewport coordinates (its spacing excluded).
    QRect row_frame(int r) const;
    // Vertical middle of row `r` in screen coordinates.
    int row_middle_global(int r) const;
    // One wheel event: one scroll unit per whole notch (parts of notches add up), a notch away
    // from the user toward the top; with Shift horizontally, away from the user toward the left.
    void scroll_by_wheel(const QWheelEvent& event);
    void scroll_units(int vertical, int horizontal);
    // Opens the editor of a phase or notes cell; the drop-down opens its list at once, the
    // entry puts its cursor at `click` (viewport coordinates; at the end without one).
    void open_editor(const QModelIndex& index, bool show_popup, QPoint click = {-1, -1});

Q_SIGNALS:
    void row_clicked(int row);
    void handle_pressed(int row, QPoint global_pos);
    void drag_moved(QPoint global_pos);
    void drag_released();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The columns and the row pitch at the zoom of the moment.
    void size_sections();
    ChangeListModel& model_;
    bool handle_down_ = false;
    int wheel_rest_v_ = 0; // parts of a notch not yet scrolled
    int wheel_rest_h_ = 0;
};

} // namespace zal::phase_window
