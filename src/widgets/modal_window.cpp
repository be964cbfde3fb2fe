/*
 * Sizes and centres windows and prepares dialogs as modal. A dialog goes through
 * build_modal_window first, which fixes its size before centring because the position depends on
 * it; grow_to_fit follows once the layout is filled. center_window works on its own, with its own
 * arithmetic.
 */
#include "widgets/modal_window.h"

#include "widgets/app_icon.h"
#include "widgets/ui_scale.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace zal {

QPoint centered_position(const QRect& parent, const QSize& size) {
    // Each side is halved separately: a parent at x 100, 800 wide, and a window 301 wide give 100
    // + 400 - 150 = 350, where halving the difference would give 349.
    const int x = parent.x() + parent.width() / 2 - size.width() / 2;
    const int y = parent.y() + parent.height() / 2 - size.height() / 2;
    return {std::max(0, x), std::max(0, y)};
}

void center_window_on_parent(QWidget* win, QWidget* parent) {
    if (!win) {
        return;
    }
    // The frame with its title bar is known only once the window is shown; before that the plain
    // size is used.
    const QSize size = win->frameGeometry().size().isValid() && win->isVisible()
                           ? win->frameGeometry().size()
                           : win->size();
    QRect area;
    if (parent) {
        // A child widget's own position is relative to its parent, so it is mapped to global
        // coordinates.
        area = QRect(parent->mapToGlobal(QPoint(0, 0)), parent->size());
    } else {
        const QScreen* screen = win->screen() ? win->screen() : QGuiApplication::primaryScreen();
        area = screen ? screen->geometry() : QRect(0, 0, 0, 0);
    }
    win->move(centered_position(area, size));
}

void center_window(QWidget* window, int width, int height, QWidget* parent) {
    if (!window) {
        return;
    }
    // Placement is cosmetic: nothing here may stop the window from opening.
    QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QPoint pos(100, 100);
    const auto centred = [&](const QRect& area) {
        // The margin is clamped, not the coordinate, so a screen left of the main one works: at x
        // -1920, 1920 wide, an 800 wide window lands at -1360.
        return QPoint(area.x() + std::max(0, (area.width() - width) / 2),
                      area.y() + std::max(0, (area.height() - height) / 2));
    };
    if (parent && parent->width() > 1 && parent->height() > 1) {
        const QWidget* top = parent->window();
        const QPoint origin =
            top->isWindow() ? top->frameGeometry().topLeft() : parent->mapToGlobal(QPoint(0, 0));
        pos =
            centred(QRect(origin, top->isWindow() ? top->frameGeometry().size() : parent->size()));
    } else if (const QScreen* screen =
                   window->screen() ? window->screen() : QGuiApplication::primaryScreen()) {
        pos = centred(screen->availableGeometry());
    }
    window->resize(width, height);
    window->move(pos);
}

void build_modal_window(QDialog& dialog, QWidget* parent, const QString& title, QSize size) {
    QWidget* owner = parent ? parent->window() : nullptr;
    if (owner && dialog.parentWidget() != owner) {
        // Passing the flags keeps the dialog a window; setParent without them would embed it in
        // the owner. Changing the parent also hides it, so this belongs before showing.
        dialog.setParent(owner, dialog.windowFlags() | Qt::Dialog);
    }
    dialog.setWindowTitle(title);
    dialog.setFixedSize(ui_px(size));
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setSizeGripEnabled(false);
    schedule_apply_app_icon(&dialog);
    center_window_on_parent(&dialog, owner);
}

void grow_to_fit(QDialog& dialog) {
    QLayout* layout = dialog.layout();
    if (!layout) {
        return;
    }
    const int width = dialog.width();
    // Wrapped text needs more height at a smaller width, so the height is asked for at the current
    // width.
    const int needed = layout->hasHeightForWidth() ? layout->totalHeightForWidth(width)
                                                   : layout->totalMinimumSize().height();
    if (needed > dialog.height()) {
        // The top-left corner stays put, so the dialog grows downwards and is not centred again.
        dialog.setFixedSize(width, needed);
    }
}

void _close_modal(QDialog& dialog, int result) {
    // Hides the dialog and makes a running exec() return the result.
    dialog.done(result);
}

} // namespace zal
