#pragma once

#include "widgets/pill_button.h"
#include "widgets/theme.h"

#include <QIcon>
#include <QImage>
#include <QString>

#include <functional>
#include <optional>

class QAbstractButton;
class QToolButton;
class QWidget;

namespace zal {

namespace db_ui {

// A DATABASE toolbar button: the image `icon_file` (28 x 28, looked up with find_asset) on a
// text-less pill of nominal `width`, with a tooltip. Without a readable image it becomes a
// pill button showing `fallback_text` at `fallback_width`, or a plain push button when
// `fallback_width` is 0.
QAbstractButton* _icon_button(QWidget* parent, const QString& icon_file, const QString& tooltip,
                              const QString& fallback_text, int fallback_width,
                              std::function<void()> command, int width = 44);

} // namespace db_ui

namespace model_ui {

// The MODEL tab's image `file_name`: only the folder "assets" beside the program holds them.
// Empty when there is no such file.
QString model_asset(const QString& file_name);

// The image at `path` as 32-bit colour with alpha, scaled to size x size with high-quality
// resampling; a null image when it cannot be read.
QImage _load_icon(const QString& path, int size);
// The same image for the rounded buttons (sharp on high-density screens too), or nullopt.
std::optional<QIcon> _load_icon_ctk(const QString& path, int size);

// A rounded, text-less button showing the image `icon_file` from "assets", with a 1-px border
// palette::NEUTRAL_FACE, hand cursor and tooltip. A missing image leaves the button without one.
PillButton* _pill_icon_button(QWidget* parent, const QString& icon_file, const QString& tooltip,
                              std::function<void()> command, int icon_size = 28, int width = 70,
                              int height = 46, const char* fill = palette::PANEL_WHITE,
                              const char* hover = palette::SOFT_HOVER, int corner_radius = 999);

// A flat square button of `button_size` showing the image `icon_file` from "assets" at
// `icon_size`; its background turns `hover_bg` under the pointer and while pressed.
QToolButton* _icon_button(QWidget* parent, const QString& icon_file, const QString& tooltip,
                          std::function<void()> command, int icon_size = 22, int button_size = 36,
                          const char* bg = palette::PANEL_WHITE,
                          const char* hover_bg = palette::SOFT_HOVER);

} // namespace model_ui

} // namespace zal
