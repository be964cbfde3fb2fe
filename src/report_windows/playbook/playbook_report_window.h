#pragma once

#include "reports/playbook/playbook_session.h"
#include "widgets/dialog_service.h"

#include <QComboBox>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class QLabel;
class QScrollArea;
class QStringListModel;
class QVBoxLayout;

namespace zal {

class PillButton;

// Column widths and margins of the list, in pixels.
namespace playbook_ui {
inline constexpr int OPNUM_W = 160;
inline constexpr int OP_W = 620;
inline constexpr int QTY_W = 170;
inline constexpr int OPERATOR_W = 190;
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
// drop-downs of all rows share one list of choices.
class PlaybookRow : public QWidget {
    Q_OBJECT

public:
    // Called with the choice the user made ("Select..." or "Operator X").
    using ChangeCallback = std::function<void(const QString& choice)>;

    PlaybookRow(const playbook::PlaybookLine& line, QStringListModel* choices,
                ChangeCallback on_change, QWidget* parent);

    bool is_fractional() const { return combo_ != nullptr; }
    // The drop-down of a fractional row, else null.
    QComboBox* operator_combo() const { return combo_; }
    // The text the operator cell shows: "-", "Select..." or the chosen operator.
    QString operator_text() const;
    QString op_num_text() const;
    QString op_name_text() const;
    QString qty_text() const;

    // Shows entry `index` of the choices (0 for "Select...") without calling the callback.
    void show_choice(int index);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* num_ = nullptr;
    QLabel* name_ = nullptr;
    QLabel* qty_ = nullptr;
    QLabel* dash_ = nullptr;
    QComboBox* combo_ = nullptr;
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
    const std::vector<PlaybookRow*>& rows() const { return rows_; }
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

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build_layout();
    void on_row_choice(std::size_t row, const QString& choice);
    void fit_list_margins();
    void tell(const std::optional<reports::Message>& m);
    QString start_folder() const;

    DialogService& dialogs_;
    playbook::PlaybookSession session_;
    QComboBox* model_combo_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* list_ = nullptr;
    QVBoxLayout* list_layout_ = nullptr;
    QStringListModel* choices_ = nullptr;
    std::vector<PlaybookRow*> rows_;
    PillButton* open_csv_ = nullptr;
    PillButton* save_csv_ = nullptr;
    PillButton* generate_ = nullptr;
};

// Creates the window on `db_path` as a child window of `master`; it shows itself, raised and
// focused, 50 ms later.
PlaybookReportWindow* open_report(DialogService& dialogs, QWidget* master, const QString& db_path);

} // namespace zal
