#pragma once

#include <QColor>
#include <QFont>

class QApplication;

namespace zal {

// "#RRGGBB" as a colour; the constants of the tabs and dialogs are written this way.
inline QColor hex(const char* rgb) {
    return QColor::fromString(QLatin1StringView(rgb));
}

// Blue accent of the program's light look.
inline constexpr char ACCENT_BLUE[] = "#1F6AA5";

// The faces the windows name; where one is not installed, Qt's font matching takes the
// nearest.
inline constexpr char UI_FACE[] = "Segoe UI";
inline constexpr char UI_SYMBOL_FACE[] = "Segoe UI Symbol";
inline constexpr char CLASSIC_FACE[] = "Helvetica";

// A font of `points` points in `face`, bold or plain: the one way a window makes its fonts.
QFont point_font(int points, bool bold = false, const char* face = UI_FACE);

// The program's look, set once before the first window is shown: the light appearance with
// the blue accent, whatever the desktop's own theme is.
void apply_program_look(QApplication& app);

} // namespace zal
