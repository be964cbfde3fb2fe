#pragma once

#include <QString>

namespace zal {

// The application-wide zoom of View > Zoom: every window of the program, open or opened later,
// drawn at `factor` times its size (fonts, widgets, pictures and window sizes).
inline constexpr double ZOOM_MIN = 0.5;
inline constexpr double ZOOM_MAX = 2.0;

// The factor of a menu text such as "125%" or " 80 % "; 1.0 when no whole number can be read.
// Held within ZOOM_MIN and ZOOM_MAX.
double zoom_factor_of(const QString& choice);

// Applies `factor` (held within the limits) to the whole application. Never throws; what the
// platform refuses is left as it is.
void set_application_zoom(double factor);
double application_zoom();

} // namespace zal
