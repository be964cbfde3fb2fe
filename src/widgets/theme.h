#pragma once

#include "reports/palette.h"

#include <QColor>
#include <QFont>
#include <QString>

#include <initializer_list>

class QApplication;

namespace zal {

// A colour of the palette (reports/palette.h, "#RRGGBB") as a QColor.
inline QColor hex(const char* rgb) {
    return QColor::fromString(QLatin1StringView(rgb));
}

// A style sheet whose colours come from the palette by name: "%1", "%2", ... take `colours` in
// order, as QString::arg would. Placeholders numbered after them are left for the caller.
QString css(const char* sheet, std::initializer_list<const char*> colours);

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
