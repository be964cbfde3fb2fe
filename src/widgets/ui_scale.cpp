/*
 * Holds the program's one scale factor and applies it in two ways. The ui_px and ui_css functions
 * convert sizes as they are being set, while set_ui_scale() walks existing widgets and layouts and
 * multiplies what they already have by new scale / old scale. To stop rounding errors from piling
 * up over repeated changes, the rescale helpers keep exact values or originals in dynamic
 * properties named "zal_px:...", together with what was last shown. If the present value no longer
 * matches the shown one, somebody else changed it, and it becomes the new starting point.
 */
#include "widgets/ui_scale.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QBoxLayout>
#include <QFormLayout>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QPixmap>
#include <QPointF>
#include <QRegularExpression>
#include <QSet>
#include <QSpacerItem>
#include <QVariant>
#include <QWidget>

#include <cmath>

namespace zal {

namespace {

// Stays above zero because set_ui_scale() refuses anything else, so it can be divided by.
double g_scale = 1.0;

int rounded(double exact) {
    const auto r = static_cast<int>(std::lround(exact));
    if (exact > 0.0 && r < 1) {
        return 1;
    }
    return r;
}

// A size given at one scale and carried to another. Each scaled size remembers its exact value
// beside the whole pixels it was given, so that 75 % and back gives 110 again, not 111; a size
// the program or the user changed since is taken as it now stands.
int rescaled(QObject* owner, const QByteArray& key, int current, double ratio) {
    const QByteArray name = QByteArrayLiteral("zal_px:") + key;
    const QVariant kept = owner->property(name.constData());
    double exact = current;
    if (kept.isValid()) {
        const QPointF k = kept.toPointF();
        // The exact value counts only while the size is still the one written last time. Example:
        // 110 at 0.75 is stored as 82.5 and shown as 83; going back, 82.5 / 0.75 gives 110, where
        // 83 / 0.75 would round to 111.
        if (static_cast<int>(k.y()) == current) {
            exact = k.x();
        }
    }
    exact *= ratio;
    const int shown = rounded(exact);
    owner->setProperty(name.constData(), QPointF(exact, shown));
    return shown;
}

void rescale_size_limits(QWidget* w, double ratio) {
    const QSize min = w->minimumSize();
    const QSize max = w->maximumSize();
    // A minimum of 0 and a maximum of QWIDGETSIZE_MAX mean "no limit" and must pass through
    // unscaled.
    const QSize new_min(min.width() > 0 ? rescaled(w, "minw", min.width(), ratio) : 0,
                        min.height() > 0 ? rescaled(w, "minh", min.height(), ratio) : 0);
    const QSize new_max(max.width() < QWIDGETSIZE_MAX ? rescaled(w, "maxw", max.width(), ratio)
                                                      : QWIDGETSIZE_MAX,
                        max.height() < QWIDGETSIZE_MAX ? rescaled(w, "maxh", max.height(), ratio)
                                                       : QWIDGETSIZE_MAX);
    if (new_min == min && new_max == max) {
        return;
    }
    // The limits change together, so a fixed size never passes through min > max.
    w->setMinimumSize(0, 0);
    w->setMaximumSize(new_max);
    w->setMinimumSize(new_min);
}

void rescale_layout(QLayout* layout, double ratio) {
    const QMargins m = layout->contentsMargins();
    layout->setContentsMargins(
        rescaled(layout, "ml", m.left(), ratio), rescaled(layout, "mt", m.top(), ratio),
        rescaled(layout, "mr", m.right(), ratio), rescaled(layout, "mb", m.bottom(), ratio));
    // Grid and form layouts have two spacings, and their spacing() returns -1 when these differ,
    // so each direction is read and scaled separately.
    if (auto* grid = qobject_cast<QGridLayout*>(layout)) {
        if (grid->horizontalSpacing() > 0) {
            grid->setHorizontalSpacing(rescaled(layout, "sh", grid->horizontalSpacing(), ratio));
        }
        if (grid->verticalSpacing() > 0) {
            grid->setVerticalSpacing(rescaled(layout, "sv", grid->verticalSpacing(), ratio));
        }
    } else if (auto* form = qobject_cast<QFormLayout*>(layout)) {
        if (form->horizontalSpacing() > 0) {
            form->setHorizontalSpacing(rescaled(layout, "sh", form->horizontalSpacing(), ratio));
        }
        if (form->verticalSpacing() > 0) {
            form->setVerticalSpacing(rescaled(layout, "sv", form->verticalSpacing(), ratio));
        }
    } else if (layout->spacing() > 0) {
        // A spacing never set explicitly is read from the parent layout or the style, and becomes
        // an explicit one here.
        layout->setSpacing(rescaled(layout, "s", layout->spacing(), ratio));
    }
    bool spacers = false;
    for (int i = 0; i < layout->count(); ++i) {
        QSpacerItem* spacer = layout->itemAt(i)->spacerItem();
        if (!spacer) {
            continue;
        }
        const QSize hint = spacer->sizeHint();
        if (hint.width() <= 0 && hint.height() <= 0) {
            continue; // a stretch
        }
        // The key is the item's position. If items are inserted or removed, a remembered value is
        // still used only where it matches the spacer's present pixels.
        const QByteArray key = QByteArrayLiteral("sp") + QByteArray::number(i);
        const QSizePolicy policy = spacer->sizePolicy();
        spacer->changeSize(rescaled(layout, key + 'w', hint.width(), ratio),
                           rescaled(layout, key + 'h', hint.height(), ratio),
                           policy.horizontalPolicy(), policy.verticalPolicy());
        spacers = true;
    }
    if (spacers) {
        // Qt does not notice changeSize() on a spacer already in a layout until the layout is
        // invalidated.
        layout->invalidate();
    }
}

void rescale_header(QHeaderView* header, double ratio) {
    const int count = header->count();
    QList<int> sizes;
    sizes.reserve(count);
    // Sizes are read before the minimum and the default change, because both setters can resize
    // sections.
    for (int i = 0; i < count; ++i) {
        sizes.append(header->sectionSize(i));
    }
    const int old_default = header->defaultSectionSize();
    header->setMinimumSectionSize(rescaled(header, "secmin", header->minimumSectionSize(), ratio));
    const int new_default = rescaled(header, "secdef", old_default, ratio);
    // Setting the default gives every section that size; the others get theirs back below.
    header->setDefaultSectionSize(new_default);
    const QVariantList kept = header->property("zal_px:sections").toList();
    QVariantList now;
    now.reserve(count);
    for (int i = 0; i < count; ++i) {
        double exact = sizes[i];
        if (i < kept.size()) {
            const QPointF k = kept[i].toPointF();
            if (static_cast<int>(k.y()) == sizes[i]) {
                exact = k.x();
            }
        }
        exact *= ratio;
        // A section at the old default follows the new default exactly. Example at ratio 0.75 with
        // default 100: a section of 100 becomes 75 along with the default, and one of 160 becomes
        // 120 and is resized below.
        const int shown = sizes[i] == old_default ? new_default : rounded(exact);
        now.append(QPointF(exact, shown));
        // Sections already at the default need no call, and stretched or content-sized ones get
        // their width from the header itself.
        if (shown != new_default && !header->isSectionHidden(i) &&
            header->sectionResizeMode(i) != QHeaderView::Stretch &&
            header->sectionResizeMode(i) != QHeaderView::ResizeToContents) {
            header->resizeSection(i, shown);
        }
    }
    header->setProperty("zal_px:sections", now);
}

void rescale_pixmap(QLabel* label, double ratio) {
    const QPixmap current = label->pixmap();
    if (current.isNull()) {
        return;
    }
    // The picture as the program gave it, so that shrinking twice never blurs it.
    QPixmap original = label->property("zal_px:pixmap").value<QPixmap>();
    double share = label->property("zal_px:pixmap_share").toDouble();
    // True on the first call and whenever the label was given another picture since; that picture
    // then becomes the original at share 1.
    if (original.isNull() ||
        label->property("zal_px:pixmap_shown").toLongLong() != current.cacheKey()) {
        original = current;
        share = 1.0;
    }
    // The share is relative to the original, not to the picture now shown: a 200 pixel picture
    // goes to 150 at 0.75, and back at share 1 the original itself is used again.
    share *= ratio;
    const QSize size(rounded(original.width() * share), rounded(original.height() * share));
    const QPixmap shown = size == original.size() ? original
                                                  : original.scaled(size, Qt::KeepAspectRatio,
                                                                    Qt::SmoothTransformation);
    label->setPixmap(shown);
    label->setProperty("zal_px:pixmap", original);
    label->setProperty("zal_px:pixmap_share", share);
    // The key is read back from the label because the next call compares against the label's
    // pixmap.
    label->setProperty("zal_px:pixmap_shown", label->pixmap().cacheKey());
}

void rescale_style_sheet(QWidget* w, double ratio) {
    const QString current = w->styleSheet();
    if (!current.contains(QLatin1StringView("px"))) {
        return;
    }
    QString original = w->property("zal_px:css").toString();
    double share = w->property("zal_px:css_share").toDouble();
    if (original.isEmpty() || w->property("zal_px:css_shown").toString() != current) {
        original = current;
        share = 1.0;
    }
    // The sheet is scaled from its original text each time. "6px" at 0.75 shows as "5px"; scaling
    // that back would give "7px", while the original gives "6px".
    share *= ratio;
    const QString shown = scale_css(original, share);
    w->setProperty("zal_px:css", original);
    w->setProperty("zal_px:css_share", share);
    w->setProperty("zal_px:css_shown", shown);
    // Setting a style sheet makes Qt restyle the widget and its children, so an unchanged one is
    // not set again.
    if (shown != current) {
        w->setStyleSheet(shown);
    }
}

void rescale_widget(QWidget* w, double ratio) {
    rescale_size_limits(w, ratio);
    // Only fonts set on this widget in pixels are scaled. pixelSize() is -1 for fonts sized in
    // points, such as those from point_font().
    if (w->testAttribute(Qt::WA_SetFont) && w->font().pixelSize() > 0) {
        QFont f = w->font();
        f.setPixelSize(rescaled(w, "font", f.pixelSize(), ratio));
        w->setFont(f);
    }
    if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        const QSize icon = button->iconSize();
        button->setIconSize(QSize(rescaled(w, "iconw", icon.width(), ratio),
                                  rescaled(w, "iconh", icon.height(), ratio)));
    }
    // An item view without an icon size of its own reports an invalid size and stays with the
    // style's choice.
    if (auto* view = qobject_cast<QAbstractItemView*>(w); view && view->iconSize().isValid()) {
        const QSize icon = view->iconSize();
        view->setIconSize(QSize(rescaled(w, "iconw", icon.width(), ratio),
                                rescaled(w, "iconh", icon.height(), ratio)));
    }
    if (auto* header = qobject_cast<QHeaderView*>(w)) {
        rescale_header(header, ratio);
    }
    if (auto* label = qobject_cast<QLabel*>(w)) {
        rescale_pixmap(label, ratio);
    }
    rescale_style_sheet(w, ratio);
}

} // namespace

double ui_scale() {
    return g_scale;
}

int ui_px(int px) {
    return rounded(px * g_scale);
}

// Unlike the int version this keeps the fraction and has no one-pixel minimum: 1.0 at 0.25 gives
// 0.25.
double ui_px(double px) {
    return px * g_scale;
}

QSize ui_px(QSize size) {
    return {ui_px(size.width()), ui_px(size.height())};
}

QMargins ui_px(QMargins margins) {
    return {ui_px(margins.left()), ui_px(margins.top()), ui_px(margins.right()),
            ui_px(margins.bottom())};
}

QList<int> ui_px(const QList<int>& sizes) {
    QList<int> out;
    out.reserve(sizes.size());
    for (const int s : sizes) {
        out.append(ui_px(s));
    }
    return out;
}

QString scale_css(const QString& sheet, double ratio) {
    // More than a shortcut: the loop below writes whole pixels, so even at ratio 1 it would turn
    // "1.5px" into "2px".
    if (ratio == 1.0) {
        return sheet;
    }
    static const QRegularExpression LENGTH(QStringLiteral("(\\d+(?:\\.\\d+)?)px"));
    QString out;
    out.reserve(sheet.size());
    qsizetype from = 0;
    // Copies the text between matches unchanged and replaces each number: "padding: 5px 8px" at
    // 0.75 becomes "padding: 4px 6px". A minus sign is outside the match and is kept.
    auto it = LENGTH.globalMatch(sheet);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(sheet).mid(from, m.capturedStart() - from);
        out += QString::number(rounded(m.captured(1).toDouble() * ratio));
        out += QLatin1StringView("px");
        from = m.capturedEnd();
    }
    out += QStringView(sheet).mid(from);
    return out;
}

QString ui_css(const QString& sheet) {
    return scale_css(sheet, g_scale);
}

UiScaleSignals& ui_scale_signals() {
    // Created on first use and never deleted, so the reference stays valid until the process ends.
    static UiScaleSignals* instance = new UiScaleSignals();
    return *instance;
}

void set_ui_scale(double scale, const QList<QWidget*>& tops) {
    if (scale <= 0.0 || scale == g_scale) {
        return;
    }
    // Must be computed before g_scale is overwritten. Going from 0.75 to 0.5 gives about 0.667,
    // the factor for sizes that already stand at 0.75.
    const double ratio = scale / g_scale;
    g_scale = scale;
    // Windows may be children of other windows: each widget and layout is scaled once.
    QSet<QObject*> done;
    for (QWidget* top : tops) {
        if (!top) {
            continue;
        }
        // The search is recursive and includes child windows, so a window listed in `tops` can
        // turn up again under its parent. Scaled twice at 0.75 it would end at 0.5625.
        QList<QWidget*> widgets = top->findChildren<QWidget*>();
        widgets.prepend(top);
        for (QWidget* w : widgets) {
            if (!done.contains(w)) {
                done.insert(w);
                rescale_widget(w, ratio);
            }
        }
        // Nested layouts are QObject children of their outer layout, so this search reaches them
        // too.
        const QList<QLayout*> layouts = top->findChildren<QLayout*>();
        for (QLayout* layout : layouts) {
            if (!done.contains(layout)) {
                done.insert(layout);
                rescale_layout(layout, ratio);
            }
        }
    }
}

} // namespace zal
