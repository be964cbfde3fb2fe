#pragma once

#include <QDialog>
#include <QString>

#include <optional>
#include <utility>

class QKeyEvent;
class QLineEdit;
class QWidget;

namespace zal {

class DialogService;
class PillButton;

inline constexpr int NAME_COUNT_PROMPT_W = 520;
inline constexpr int NAME_COUNT_PROMPT_H = 340;

// Add Model's dialog: the model's name and its number of operations (1 to 5000, with a
// stepper). Save checks both and stays open with an error message when one is wrong.
class ModelNameCountDialog : public QDialog {
    Q_OBJECT

public:
    ModelNameCountDialog(QWidget* parent, DialogService& dialogs, const QString& title);

    // The trimmed name and the count, once saved.
    const std::optional<std::pair<QString, int>>& answer() const { return answer_; }
    QLineEdit* name_entry() const { return name_; }
    QLineEdit* count_entry() const { return count_; }
    PillButton* minus_button() const { return minus_; }
    PillButton* plus_button() const { return plus_; }
    PillButton* save_button() const { return save_; }
    PillButton* cancel_button() const { return cancel_; }

    void step_down();
    void step_up();
    // What leaving the count entry does: a number outside 1..5000 is brought inside.
    void clamp_count();
    void save();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    DialogService& dialogs_;
    std::optional<std::pair<QString, int>> answer_;
    QLineEdit* name_ = nullptr;
    QLineEdit* count_ = nullptr;
    PillButton* minus_ = nullptr;
    PillButton* plus_ = nullptr;
    PillButton* save_ = nullptr;
    PillButton* cancel_ = nullptr;
};

} // namespace zal
