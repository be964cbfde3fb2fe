#pragma once

#include <QColor>

class QApplication;

namespace zal {

// "#RRGGBB" as a colour; the constants of the tabs and dialogs are written this way.
inline QColor hex(const char* rgb) {
    return QColor::fromString(QLatin1StringView(rgb));
}

// Blue accent of the program's light look.
inline constexpr char ACCENT_BLUE[] = "#1F6AA5";

// The program's look, set once before the first window is shown: the light appearance with
// the blue accent, whatever the desktop's own theme is.
void apply_program_look(QApplication& app);

} // namespace zal
