#pragma once

#include "reports/message.h"
#include "reports/phase/phase_session.h"

#include <QFrame>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <vector>

class QComboBox;
class QLabel;
class QPushButton;

namespace zal {

class DialogService;

namespace phase_window {

class ChangeListModel;
class ChangeListView;

// The Phase Report window: pick a baseline and an improved model of the workbook file, list
// their changes with the cumulative KPIs, reorder them by dragging, give phases and notes, and
// write the PDF or the change-list CSV. Every rule lives in the PhaseSession; the window only
// forwards the user's actions to it and shows what it returns. It never writes the workbook.
class CompareModelsReportWindow : public QWidget {
    Q_OBJECT

public:
    static constexpr int WIDTH = 1400; // the least width it opens with
    static constexpr int HEIGHT = 760;
    static constexpr int MIN_W = 1200;
    static constexpr int MIN_H = 660;
    static constexpr int REORDER_THROTTLE_MS = 15;
    static constexpr int MAX_DROP_DISTANCE = 450;
    static constexpr int AUTOSCROLL_EDGE = 28;
    static constexpr int GHOST_DX = 14;
    static constexpr int GHOST_DY = -18;

    // Builds the window hidden over `master` and reads `db_path` (or "models_db.json" of the
    // working folder when that path is not a file). The window deletes itself when closed.
    CompareModelsReportWindow(QWidget* master, const QString& db_path, DialogService& dialogs);
    ~CompareModelsReportWindow() override;

    phase::PhaseSession& session() { return session_; }
    const phase::PhaseSession& session() const { return session_; }
    ChangeListModel& change_model() const { return *model_; }
    ChangeListView* list_view() const { return view_; }
    QComboBox* baseline_box() const { return baseline_; }
    QComboBox* improved_box() const { return improved_; }
    QLabel* description_label() const { return description_; }
    // The button with this text, or null.
    QPushButton* button(const QString& text) const;
    // The floating copy of the dragged row; null when no drag is under way.
    QFrame* ghost() const { return ghost_.data(); }
    bool reorder_pending() const { return reorder_timer_.isActive(); }
    int dragged_row() const { return dragged_row_; }
    int selected_row() const;

    void _load_db(const QString& path);
    void _render_changes();
    void _select_row(int row);
    void _refresh_row_positions(bool update_seq);
    void _generate_changes();
    void _reload_changes();
    void _generate_phase_plan();
    void _export_csv();
    void _open_csv();

    // Drag and drop on a row's handle, in screen coordinates.
    void on_drag_start(int row, QPoint global_pos);
    void on_drag_motion(QPoint global_pos);
    void on_drag_release();
    void reorder_step();
    // The row whose middle is nearest to a screen y, or -1 when none is within 450 px.
    int drop_target(int global_y) const;
    // Alt+Up / Alt+Down: moves the selected change (else the one the keyboard is on) one place
    // up (-1) or down (+1), renumbering and recomputing as a drag does; it stays selected.
    void move_selected(int step);

    // Width the window opens with on a screen of this available width: wide enough for every
    // column when the screen allows, never below WIDTH.
    static int opening_width(int available_width);
    // The hint below the list.
    QLabel* hint_label() const { return hint_; }

protected:
    void wheelEvent(QWheelEvent* event) override;

private:
    void build_layout();
    void show_messages(const std::vector<reports::Message>& messages);
    void show_message(const reports::Message& m);
    void refresh_model_choices();
    void read_selections();
    void clip_all_rows();
    void end_drag();
    // Before a command replaces an edited list: asks to save it first. False when the command
    // must stop (cancelled, or saving did not happen).
    bool confirm_replace(const QString& command);
    bool _save_csv();
    void make_ghost(const QString& text);
    static void set_choice(QComboBox* box, const QString& name);

    DialogService& dialogs_;
    phase::PhaseSession session_;
    ChangeListModel* model_ = nullptr;
    ChangeListView* view_ = nullptr;
    QLabel* description_ = nullptr;
    QLabel* hint_ = nullptr;
    QComboBox* baseline_ = nullptr;
    QComboBox* improved_ = nullptr;
    std::vector<QPushButton*> buttons_;
    QPointer<QFrame> ghost_; // only while a row is dragged
    QTimer reorder_timer_;
    int pending_y_ = 0;
    int dragged_row_ = -1;
    int last_drop_index_ = -1;
};

// Creates the window as the constructor does, then shows and raises it.
CompareModelsReportWindow* open_report(QWidget* master, const QString& db_path,
                                       DialogService& dialogs);

} // namespace phase_window
} // namespace zal
