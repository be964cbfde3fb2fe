#pragma once

#include <QMargins>
#include <QObject>
#include <QSize>
#include <QString>

class QWidget;

namespace zal {

// The share of their size at which the program's own pixel sizes are drawn: View > Zoom below
// 100 % (the toolkit enlarges everything above 100 % by itself, so this stays 1 there).
// Every size the program sets in pixels (fixed and minimum sizes, column widths, icons, cards,
// margins, style sheets) goes through `ui_px`, so the whole window shrinks with its text.
double ui_scale();

// `px` at the current scale, rounded; a size that is not zero never drops below one pixel.
int ui_px(int px);
double ui_px(double px);
QSize ui_px(QSize size);
QMargins ui_px(QMargins margins);
QList<int> ui_px(const QList<int>& sizes);
// A style sheet with every "Npx" length at the current scale.
QString ui_css(const QString& sheet);
// A style sheet's "Npx" lengths multiplied by `ratio` (the same rounding as `ui_px`).
QString scale_css(const QString& sheet, double ratio);

// Announces a new scale once every widget was brought to it, for widgets that draw with
// sizes of their own (charts, painted rows).
class UiScaleSignals : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
Q_SIGNALS:
    void changed(double scale);
};
UiScaleSignals& ui_scale_signals();

// Sets the scale and brings every widget of `tops` (and their children) from the old scale to
// the new one: explicit minimum and maximum sizes, layout margins, spacing and spacers,
// header sections, icon sizes, pixel fonts, pictures of labels and the "px" lengths of style
// sheets. Call before the screens' DPI changes, so that what the style derives from it is read
// at the old scale.
void set_ui_scale(double scale, const QList<QWidget*>& tops);

} // namespace zal
