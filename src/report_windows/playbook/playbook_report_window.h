#pragma once

#include "reports/playbook/playbook_assignments.h"
#include "reports/playbook/playbook_session.h"
#include "widgets/dialog_service.h"

#include <QAbstractScrollArea>
#include <QComboBox>
#include <QRect>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class QLabel;
class QStringListModel;

namespace zal {

class PillButton;
class CellText;

// Column widths and margins of the list, in pixels at 100 % (drawn through `ui_px`).
namespace playbook_ui {
inline constexpr int OPNUM_W = 160;
inline constexpr int OP_W = 620;
inline constexpr int QTY_W = 170;
inline constexpr int OPERATOR_W = 190;
inline constexpr int TOTAL_W = 160; // each operator's total share of time
inline constexpr int SEP_W = 1;
inline constexpr int SCROLLBAR_GUTTER = 16;
inline constexpr int HEADER_SIDE_PAD = 18;
inline constexpr int HEADER_LEFT_EXTRA = 0;
inline constexpr int HEADER_RIGHT_EXTRA = 0;
inline constexpr int ROW_LEFT_NUDGE = 10;
inline constexpr int ROW_H = 46;
inline constexpr int ROW_SPACING = 5;
inline constexpr int WINDOW_W = 1200;
inline constexpr int WINDOW_H = 760;
inline constexpr int WINDOW_MIN_W = 1100;
inline constexpr int WINDOW_MIN_H = 660;
inline constexpr int MODEL_COMBO_W = 420;
inline constexpr int RAISE_DELAY_MS = 50;
} // namespace playbook_ui

// One row of the list: a rounded white frame with the operation number, name, quantity and
// the operator: "-" for a full line, a drop-down of "Select..." and the choices otherwise. The
// drop-downs of all rows share one list of choices. The list keeps only the rows in view and
// binds them to the lines they show as it scrolls.
class PlaybookRow : public QWidget {
    Q_OBJECT

public:
    // Called with the index of the line shown and the choice the user made ("Select..." or
    // "Operator X").
    using ChangeCallback = std::function<void(std::size_t line, const QString& choice)>;

    PlaybookRow(QStringListModel* choices, ChangeCallback on_change, QWidget* parent);

    // Who is on a line and that operator's total share of time.
    struct Staffing {
        QString operator_name; // "Operator A" for a full line; empty when nobody is on it
        QString total;         // "125%", or empty
        bool over = false;     // the total passes 100 %
    };

    // Shows line `index`, its operator at entry `choice` of the choices (0 for "Select...").
    void bind(const playbook::PlaybookLine& line, std::size_t index, int choice,
              const Staffing& staffing);
    std::size_t line_index() const { return index_; }

    bool is_fractional() const { return fractional_; }
    // The drop-down of a fractional row, else null.
    QComboBox* operator_combo() const { return fractional_ ? combo_ : nullptr; }
    // The text the operator cell shows: "Operator A" on a full line, "Select..." or the chosen
    // operator on a fractional one.
    QString operator_text() const;
    // The total share of the line's operator ("125% (over 100%)"), empty when nobody is on it.
    QString total_text() const;
    bool total_marked() const { return over_; }
    QString op_num_text() const;
    QString op_name_text() const;
    // The name as the cell shows it at its width: one line, cut with "…" where it does not fit.
    QString op_name_shown() const;
    QString qty_text() const;

    // Shows entry `index` of the choices (0 for "Select...") without calling the callback.
    void show_choice(int index);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CellText* num_ = nullptr;
    CellText* name_ = nullptr;
    CellText* qty_ = nullptr;
    CellText* dash_ = nullptr;
    CellText* total_ = nullptr;
    QWidget* combo_cell_ = nullptr;
    QComboBox* combo_ = nullptr;
    std::size_t index_ = 0;
    bool fractional_ = false;
    bool over_ = false;
};

// The scrolled list of rows. It holds only as many row widgets as fit in view and binds them
// to the lines they show as it scrolls, so that a playbook of any length opens as fast.
class PlaybookRowList : public QAbstractScrollArea {
    Q_OBJECT

public:
    // Makes `row` show line `line`.
    using Binder = std::function<void(PlaybookRow& row, std::size_t line)>;

    PlaybookRowList(QStringListModel* choices, PlaybookRow::ChangeCallback on_change, Binder bind,
                    QWidget* parent);

    // Shows `count` lines from the top.
    void set_line_count(std::size_t count);
    std::size_t line_count() const { return count_; }
    // The rows in view show their lines again.
    void rebind();
    // Scrolls until line `line` is in view.
    void scroll_to_line(std::size_t line);
    std::vector<PlaybookRow*> visible_rows() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void update_range();
    void layout_rows();

    QStringListModel* choices_;
    PlaybookRow::ChangeCallback on_change_;
    Binder bind_;
    std::vector<PlaybookRow*> pool_;
    std::size_t count_ = 0;
};

// The Playbook Report: one model's operator lines with a choice of operator for every
// part-time line, the playbook CSV, and the playbook PDF. It reads the workbook file once, when
// it opens, and never writes it.
class PlaybookReportWindow : public QWidget {
    Q_OBJECT

public:
    PlaybookReportWindow(DialogService& dialogs, QWidget* master, const QString& db_path);

    const playbook::PlaybookSession& session() const { return session_; }
    QComboBox* model_combo() const { return model_combo_; }
    // The rows in view, in line order; each shows the line of its line_index().
    std::vector<PlaybookRow*> rows() const;
    PlaybookRowList* row_list() const { return list_; }
    PillButton* open_csv_button() const { return open_csv_; }
    PillButton* save_csv_button() const { return save_csv_; }
    PillButton* generate_button() const { return generate_; }

    void _reload_models();
    void _on_model_change(const QString& name);
    void _render_lines();
    void _refresh_operator_choices();
    void _save_csv();
    void _open_csv();
    void _generate_playbook_pdf();

private:
    void build_layout();
    void on_row_choice(std::size_t row, const QString& choice);
    int choice_index(const playbook::PlaybookLine& line) const;
    // The shared choices of the current lines; operators no longer offered are cleared.
    void update_choices();
    void tell(const std::optional<reports::Message>& m);
    PlaybookRow::Staffing staffing(std::size_t line) const;
    QString start_folder() const;

    DialogService& dialogs_;
    playbook::PlaybookSession session_;
    QComboBox* model_combo_ = nullptr;
    PlaybookRowList* list_ = nullptr;
    QStringListModel* choices_ = nullptr;
    PillButton* open_csv_ = nullptr;
    PillButton* save_csv_ = nullptr;
    PillButton* generate_ = nullptr;
    // Of the current lines: each one's letter (a position in the letter sets) and each letter's
    // share, refreshed with the choices.
    std::vector<std::optional<std::size_t>> line_letters_;
    std::vector<playbook::LetterShare> shares_;
};

// Where a window of client `size` with a frame of `frame` opens: its outer rectangle centred
// over `over`, no larger than `free` (the screen's free area) and moved inside it.
QRect centred_geometry(QSize size, QSize frame, const QRect& over, const QRect& free);

// Creates the window on `db_path` as a child window of `master`; it shows itself, raised and
// focused, 50 ms later, centred over the master's window and inside its screen.
PlaybookReportWindow* open_report(DialogService& dialogs, QWidget* master, const QString& db_path);

} // namespace zal
