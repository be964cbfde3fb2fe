#include "app/zoom.h"

#include "widgets/ui_scale.h"

#include <QApplication>
#include <QBackingStore>
#include <QHash>
#include <QPointer>
#include <QRegularExpression>
#include <QScreen>
#include <QTimer>
#include <QVariant>
#include <QWidget>
#include <QWindow>
#include <QtGui/private/qhighdpiscaling_p.h>
#include <qpa/qplatformwindow.h>
#include <qpa/qwindowsysteminterface.h>

#include <algorithm>
#include <cmath>

// Enlarging uses Qt's own high-DPI scaling: one global factor between logical and device pixels
// makes every window, widget, font and picture grow together and stay sharp, as on a high-DPI
// screen. Qt's painter does not draw below one device pixel per logical pixel, so shrinking
// scales what the widgets are measured from instead: the screens' logical DPI (every font given
// in points, and so every layout built on text), every size the program gives in pixels
// (ui_scale) and the size of each top-level window.
namespace zal {

namespace {

double g_zoom = 1.0;
// The screens' logical DPI before the first zoom, which 100 % returns to.
QHash<QString, QDpi> g_base_dpi;

// Qt warns when the global factor changes while windows exist; the windows are brought in step
// right after, so that warning is noise here.
QtMessageHandler g_previous_handler = nullptr;
void drop_factor_warning(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtWarningMsg && text.startsWith(QLatin1StringView("QHighDpiScaling::setFactor"))) {
        return;
    }
    if (g_previous_handler) {
        g_previous_handler(type, context, text);
    }
}

void set_global_factor(double factor) {
    g_previous_handler = qInstallMessageHandler(drop_factor_warning);
    QHighDpiScaling::setGlobalFactor(factor);
    qInstallMessageHandler(g_previous_handler);
    g_previous_handler = nullptr;
}

// Read before any factor or DPI of ours is applied.
void remember_base_dpi() {
    for (QScreen* screen : QGuiApplication::screens()) {
        if (!g_base_dpi.contains(screen->name())) {
            g_base_dpi.insert(screen->name(),
                              QDpi(screen->logicalDotsPerInchX(), screen->logicalDotsPerInchY()));
        }
    }
}

void set_logical_dpi(double shrink) {
    for (QScreen* screen : QGuiApplication::screens()) {
        const QDpi base = g_base_dpi.value(screen->name());
        QWindowSystemInterface::handleScreenLogicalDotsPerInchChange(screen, base.first * shrink,
                                                                     base.second * shrink);
    }
    QWindowSystemInterface::flushWindowSystemEvents();
}

// Tells every widget its screen changed, so that fonts are measured again at the new DPI.
void refresh_widget_fonts(QWidget* top) {
    QEvent changed(QEvent::ScreenChangeInternal);
    QCoreApplication::sendEvent(top, &changed);
    const auto children = top->findChildren<QWidget*>();
    for (QWidget* child : children) {
        QEvent child_changed(QEvent::ScreenChangeInternal);
        QCoreApplication::sendEvent(child, &child_changed);
    }
}

// A new factor gives the backing store a new, blank image at the same logical size, which the
// repaint manager does not take for a change: every widget is drawn again, once the window
// system has settled the new geometry.
void repaint_all(QWidget* top) {
    top->update();
    QTimer::singleShot(0, top, [top] {
        top->update();
        const auto children = top->findChildren<QWidget*>();
        for (QWidget* child : children) {
            child->update();
        }
    });
}

// Enlarging can push a window built for the screen past its edges, taking the buttons at its
// foot out of reach: such a window is made to fit the screen's free area, never below its
// minimum size, and moved so that its top left corner stays on the screen. The size it had is
// kept on the window, to be given back once the factor no longer enlarges.
const char SIZE_BEFORE_FIT[] = "zal_size_before_fit";

void fit_on_screen(QWidget* top) {
    const Qt::WindowType type = top->windowType();
    if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::Desktop ||
        (top->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))) {
        return;
    }
    const QScreen* screen = top->screen() ? top->screen() : QGuiApplication::primaryScreen();
    if (!screen) {
        return;
    }
    const QRect area = screen->availableGeometry();
    const QRect frame = top->frameGeometry();
    const QSize decoration = frame.size() - top->size();
    const QSize size = top->size()
                           .boundedTo((area.size() - decoration).expandedTo(QSize(1, 1)))
                           .expandedTo(top->minimumSize());
    if (size != top->size()) {
        if (!top->property(SIZE_BEFORE_FIT).isValid()) {
            top->setProperty(SIZE_BEFORE_FIT, top->size());
        }
        top->resize(size);
    }
    const QSize outer = size + decoration;
    const QPoint pos(std::clamp(frame.x(), area.x(),
                                std::max(area.x(), area.x() + area.width() - outer.width())),
                     std::clamp(frame.y(), area.y(),
                                std::max(area.y(), area.y() + area.height() - outer.height())));
    if (pos != frame.topLeft()) {
        top->move(pos);
    }
}

// Windows opened while the program is enlarged get the same treatment when they are shown.
class FitShownWindows : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && g_zoom > 1.0 && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            if (widget->isWindow()) {
                fit_on_screen(widget);
            }
        }
        return false;
    }
};

void watch_shown_windows() {
    static QPointer<FitShownWindows> filter;
    if (!filter) {
        filter = new FitShownWindows(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(filter);
    }
}

} // namespace

double zoom_factor_of(const QString& choice) {
    QString digits = choice;
    digits.remove(u'%');
    digits.remove(QRegularExpression(QStringLiteral("\\s")));
    bool ok = false;
    const int percent = digits.toInt(&ok);
    const double factor = ok ? percent / 100.0 : 1.0;
    return std::clamp(factor, ZOOM_MIN, ZOOM_MAX);
}

double application_zoom() {
    return g_zoom;
}

void set_application_zoom(double factor) {
    factor = std::clamp(factor, ZOOM_MIN, ZOOM_MAX);
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()) || factor == g_zoom) {
        return;
    }
    const double before = g_zoom;
    const double enlarge = std::max(factor, 1.0);
    const double shrink = std::min(factor, 1.0);

    // Logical geometry of the windows as they stand, to be kept (enlarging) or scaled
    // (shrinking) once the factor changed.
    struct Top {
        QPointer<QWidget> widget;
        QRect geometry;
    };
    QList<Top> tops;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->windowType() != Qt::Desktop) {
            tops.append(
                {top, top->windowHandle() ? top->windowHandle()->geometry() : top->geometry()});
        }
    }

    // The program's pixel sizes first, while the style still measures at the old DPI.
    QList<QWidget*> widgets;
    for (const Top& t : tops) {
        widgets.append(t.widget.data());
    }
    set_ui_scale(shrink, widgets);

    remember_base_dpi();
    set_global_factor(enlarge);
    set_logical_dpi(shrink);

    const double resize_by = shrink / std::min(before, 1.0);
    for (const Top& t : tops) {
        QWidget* top = t.widget.data();
        if (!top) {
            continue;
        }
        refresh_widget_fonts(top);
        if (top->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) {
            // A maximised window keeps its place on the screen and shows more or less inside
            // it. Asking the window system for a size would end the maximised state; the
            // window is told its new logical size from the native one instead.
            if (QWindow* handle = top->windowHandle(); handle && handle->handle()) {
                QWindowSystemInterface::handleGeometryChange<
                    QWindowSystemInterface::SynchronousDelivery>(handle,
                                                                 handle->handle()->geometry());
            }
            if (QBackingStore* store = top->backingStore()) {
                store->resize(top->size());
            }
            repaint_all(top);
            continue;
        }
        QRect target = t.geometry;
        const QVariant fitted_from = top->property(SIZE_BEFORE_FIT);
        if (factor <= 1.0 && fitted_from.isValid()) {
            top->setProperty(SIZE_BEFORE_FIT, QVariant());
            target.setSize(fitted_from.toSize());
        }
        // Menus and tooltips size themselves each time they open; a fixed window got its new
        // size with the pixel sizes.
        const Qt::WindowType type = top->windowType();
        const bool fixed = top->minimumSize() == top->maximumSize();
        if (fixed) {
            target.setSize(top->minimumSize());
        } else if (resize_by != 1.0 && type != Qt::Popup && type != Qt::ToolTip) {
            target.setSize(QSize(static_cast<int>(std::lround(target.width() * resize_by)),
                                 static_cast<int>(std::lround(target.height() * resize_by)))
                               .expandedTo(top->minimumSize()));
        }
        if (top->windowHandle()) {
            // The same logical geometry at the new factor: the native window grows or shrinks,
            // also for a hidden window shown again later.
            top->windowHandle()->setGeometry(target);
        }
        if (top->size() != target.size()) {
            top->resize(target.size());
        }
        // The backing store keeps its old device size until told.
        if (QBackingStore* store = top->backingStore()) {
            store->resize(top->size());
        }
        if (factor > 1.0) {
            fit_on_screen(top);
        }
        repaint_all(top);
    }
    g_zoom = factor;
    watch_shown_windows();
    Q_EMIT ui_scale_signals().changed(shrink);
}

} // namespace zal
