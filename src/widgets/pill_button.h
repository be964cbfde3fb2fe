#pragma once
#include "widgets/theme.h"

#include <QColor>
#include <QFont>
#include <QPushButton>
#include <QSize>

#include <functional>

namespace zal {

struct PillStyle {
    QColor fill;
    QColor hover;
    QColor text;
    QColor border; // drawn when border_width > 0
    int border_width = 0;
    int corner_radius = 12; // larger than half the height makes the ends fully round
    QFont font;
};

// A rounded push button painted in flat colours. Its width and height are the nominal size:
// it grows to fit its text or image, like a label would.
class PillButton : public QPushButton {
    Q_OBJECT

public:
    PillButton(const QString& text, const PillStyle& style, QSize nominal,
               QWidget* parent = nullptr);

    const PillStyle& pill_style() const { return style_; }
    void set_pill_style(const PillStyle& style);
    QSize nominal_size() const { return nominal_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    PillStyle style_;
    QSize nominal_;
    bool keyboard_focus_ = false; // the ring shows only when the keyboard brought the focus
};

// Runs `command` when the button is clicked (nothing when it is empty).
void on_click(QAbstractButton* button, std::function<void()> command);

// Inter 11 bold, the face of both tabs' pills.
QFont pill_btn_font();

// A pill of `style` and nominal `size` that runs `command` when clicked. The two tabs' sets
// below give the style and the usual size.
PillButton* _pill_button(QWidget* parent, const QString& text, std::function<void()> command,
                         const PillStyle& style, QSize size);

// The DATABASE tab's toolbar set.
namespace db_ui {
inline constexpr int PILL_BTN_HEIGHT = 12;
inline constexpr int PILL_BTN_CORNER_RADIUS = 12;
inline constexpr const char* PILL_BTN_FG_COLOR = palette::PANEL_WHITE;
inline constexpr const char* PILL_BTN_HOVER_COLOR = palette::DB_PILL_HOVER;
inline constexpr const char* PILL_BTN_TEXT_COLOR = palette::INK;
inline constexpr const char* EDIT_BTN_FG_COLOR = palette::PANEL_WHITE;
inline constexpr const char* EDIT_BTN_HOVER_COLOR = palette::DB_PILL_HOVER;
inline constexpr const char* EDIT_BTN_TEXT_COLOR = palette::INK;
inline constexpr int PILL_BTN_WIDTH = 140;
inline constexpr int ICON_IMG_SIZE = 28;
inline constexpr QSize PILL_BTN_SIZE{PILL_BTN_WIDTH, PILL_BTN_HEIGHT};

PillStyle pill_style();
} // namespace db_ui

// The MODEL tab's set.
namespace model_ui {
inline constexpr int PILL_BTN_HEIGHT = 25;
inline constexpr int PILL_BTN_CORNER_RADIUS = 15;
inline constexpr const char* PILL_BTN_FG_COLOR = palette::MODEL_BLUE;
inline constexpr const char* PILL_BTN_HOVER_COLOR = palette::MODEL_BLUE_HOVER;
inline constexpr const char* PILL_BTN_TEXT_COLOR = palette::PANEL_WHITE;
inline constexpr int PILL_BTN_WIDTH = 120;
inline constexpr QSize PILL_BTN_SIZE{PILL_BTN_WIDTH, PILL_BTN_HEIGHT};

PillStyle pill_style();
} // namespace model_ui

} // namespace zal
