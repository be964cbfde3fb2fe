#pragma once

#include "widgets/dialog_service.h"

#include <QDialog>
#include <QPoint>
#include <QRect>
#include <QSize>

class QKeyEvent;

namespace zal {

class PillButton;

inline constexpr int UNSAVED_DIALOG_W = 520;
inline constexpr int UNSAVED_DIALOG_H = 220;

// Where the question stands over its workbook window (`window` in global coordinates): centred
// across, a third of the way down, never closer than 20 px to the window's top-left corner.
QPoint unsaved_dialog_position(const QRect& window, const QSize& dialog);

// "Do you want to save the changes made to this file before closing?" for a never-saved
// workbook. Closing the dialog counts as Cancel; Return presses the button that has the
// focus, which is Save at first.
class UnsavedWorkbookDialog : public QDialog {
    Q_OBJECT

public:
    explicit UnsavedWorkbookDialog(QWidget* window);

    UnsavedChoice choice() const { return choice_; }
    PillButton* save_button() const { return save_; }
    PillButton* discard_button() const { return discard_; }
    PillButton* cancel_button() const { return cancel_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void choose(UnsavedChoice c);

    UnsavedChoice choice_ = UnsavedChoice::cancel;
    PillButton* save_ = nullptr;
    PillButton* discard_ = nullptr;
    PillButton* cancel_ = nullptr;
};

} // namespace zal
