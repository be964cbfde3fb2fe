#pragma once

#include <QIcon>

class QWidget;

namespace zal {

// Delays after which the icon is set again: some window managers replace the icon of a new
// window once it is mapped, so setting it once is not always enough.
inline constexpr int APP_ICON_RETRY_MS[] = {0, 30, 120, 300};

// The program icon "ZAL_icon.ico" (beside the program, then in "assets"); null if missing.
QIcon app_icon();

// Sets the program icon on `win`; false when no icon file exists or it cannot be read.
bool apply_app_icon(QWidget* win);
// Sets it now and again after each of APP_ICON_RETRY_MS; every attempt ignores failures.
void schedule_apply_app_icon(QWidget* win);

// The default icon of every later window: the first existing of "ZAL_icon.ico" and
// "Logo Sin Texto Color.png" in "assets", scaled to 64 x 64. Missing or unreadable: nothing.
void apply_default_window_icon();

} // namespace zal
