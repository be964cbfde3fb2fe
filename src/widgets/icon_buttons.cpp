/*
 * Builds buttons that show a picture, each wired with a hand cursor, an accessible name, a tooltip
 * and a click action. The db_ui builder looks its picture up with find_asset and borrows the
 * loader of model_ui, whose own builders look in the assets folder through model_asset. Loaders
 * report failure by a null image or nullopt instead of an error, so a button is still returned
 * when its picture is missing.
 */
#include "widgets/icon_buttons.h"

#include "widgets/ui_scale.h"

#include "widgets/app_paths.h"
#include "widgets/theme.h"
#include "widgets/tooltip.h"

#include <QDir>
#include <QFileInfo>
#include <QPixmap>
#include <QPushButton>
#include <QToolButton>

namespace zal {

namespace db_ui {

QAbstractButton* _icon_button(QWidget* parent, const QString& icon_file, const QString& tooltip,
                              const QString& fallback_text, int fallback_width,
                              std::function<void()> command, int width) {
    const QString path = find_asset(icon_file);
    const QImage image = path.isEmpty() ? QImage() : model_ui::_load_icon(path, ICON_IMG_SIZE);
    QAbstractButton* button = nullptr;
    // Null covers both a file that was not found and one that could not be decoded, so both lead
    // to the text fallbacks below.
    if (!image.isNull()) {
        auto* pill = new PillButton(QString(), pill_style(), QSize(width, PILL_BTN_HEIGHT), parent);
        pill->setIcon(QIcon(QPixmap::fromImage(image)));
        pill->setIconSize(ui_px(QSize(ICON_IMG_SIZE, ICON_IMG_SIZE)));
        button = pill;
    } else if (fallback_width > 0) {
        button = _pill_button(parent, fallback_text, {}, pill_style(),
                              QSize(fallback_width, PILL_BTN_HEIGHT));
    } else {
        auto* plain = new QPushButton(fallback_text, parent);
        // Inside a dialog a push button is auto-default and could be triggered by Enter; this one
        // must react only when used directly.
        plain->setAutoDefault(false);
        QFont f(QStringLiteral("Helvetica"));
        f.setPointSize(12);
        plain->setFont(f);
        button = plain;
    }
    // The pill with an image has no text, so screen readers need the tooltip as its name; with an
    // empty tooltip the fallback text serves.
    button->setAccessibleName(tooltip.isEmpty() ? fallback_text : tooltip);
    button->setCursor(Qt::PointingHandCursor);
    new ToolTip(button, tooltip);
    on_click(button, std::move(command));
    return button;
}

} // namespace db_ui

namespace model_ui {

QString model_asset(const QString& file_name) {
    const QString path = QDir(resource_dir()).filePath(QStringLiteral("assets/") + file_name);
    // Only a regular file counts. An empty name resolves to the folder itself and so gives an
    // empty path too.
    return QFileInfo(path).isFile() ? path : QString();
}

QImage _load_icon(const QString& path, int size) {
    QImage image(path);
    if (image.isNull() || size <= 0) {
        return {};
    }
    // Converting first lets the smooth scaling blend full colour and alpha, whatever format the
    // file has. The aspect ratio is not kept: a 40 x 20 picture at size 28 is stretched to 28 x
    // 28, so pictures should be square.
    return image.convertToFormat(QImage::Format_ARGB32)
        .scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// With size 28 the icon holds pixmaps of 28 and 56 pixels. QIcon shrinks a pixmap to the requested
// size but does not enlarge it, so the larger copy is needed once the button asks for more than
// 28. Both are scaled from the original picture, not one from the other.
std::optional<QIcon> _load_icon_ctk(const QString& path, int size) {
    QImage image(path);
    if (image.isNull() || size <= 0) {
        return std::nullopt;
    }
    image = image.convertToFormat(QImage::Format_ARGB32);
    QIcon icon;
    // One picture for every appearance; a double-size copy keeps it sharp when scaled.
    for (const int s : {size, 2 * size}) {
        icon.addPixmap(QPixmap::fromImage(
            image.scaled(s, s, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
    }
    return icon;
}

PillButton* _pill_icon_button(QWidget* parent, const QString& icon_file, const QString& tooltip,
                              std::function<void()> command, int icon_size, int width, int height,
                              const char* fill, const char* hover, int corner_radius) {
    PillStyle style;
    style.fill = hex(fill);
    style.hover = hex(hover);
    style.text = hex(palette::DARK_INK);
    style.border = hex(palette::NEUTRAL_FACE);
    style.border_width = 1;
    style.corner_radius = corner_radius;
    style.font = pill_btn_font();
    auto* button = new PillButton(QString(), style, QSize(width, height), parent);
    const QString path = model_asset(icon_file);
    // A missing file and an unreadable one both skip the icon, while the name, tooltip and action
    // are still set below.
    if (!path.isEmpty()) {
        if (auto icon = _load_icon_ctk(path, icon_size)) {
            button->setIcon(*icon);
            button->setIconSize(ui_px(QSize(icon_size, icon_size)));
        }
    }
    button->setCursor(Qt::PointingHandCursor);
    button->setAccessibleName(tooltip);
    new ToolTip(button, tooltip);
    on_click(button, std::move(command));
    return button;
}

QToolButton* _icon_button(QWidget* parent, const QString& icon_file, const QString& tooltip,
                          std::function<void()> command, int icon_size, int button_size,
                          const char* bg, const char* hover_bg) {
    auto* button = new QToolButton(parent);
    const QString path = model_asset(icon_file);
    const QImage image = path.isEmpty() ? QImage() : _load_icon(path, icon_size);
    if (!image.isNull()) {
        button->setIcon(QIcon(QPixmap::fromImage(image)));
        // The pixmap has icon_size pixels; the size it is shown at follows the interface scale
        // through ui_px.
        button->setIconSize(ui_px(QSize(icon_size, icon_size)));
    }
    button->setAutoRaise(true);
    button->setFixedSize(ui_px(button_size), ui_px(button_size));
    button->setCursor(Qt::PointingHandCursor);
    // The two colours go into the style sheet as they are, so they must be written in a form Qt
    // style sheets accept. The pressed state shares the hover rule, so a click does not change the
    // background again.
    button->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: none;"
                                         " padding: 0px; }"
                                         "QToolButton:hover, QToolButton:pressed"
                                         " { background: %2; }")
                              .arg(QLatin1StringView(bg), QLatin1StringView(hover_bg)));
    button->setAccessibleName(tooltip);
    new ToolTip(button, tooltip);
    on_click(button, std::move(command));
    return button;
}

} // namespace model_ui

} // namespace zal
