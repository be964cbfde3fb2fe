#include "widgets/modal_window.h"

#include "widgets/app_icon.h"
#include "widgets/ui_scale.h"

#include <QDialog>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace zal {

QPoint centered_position(const QRect& parent, const QSize& size) {
    const int x = parent.x() + parent.width() / 2 - size.width() / 2;
    const int y = parent.y() + parent.height() / 2 - size.height() / 2;
    return {std::max(0, x), std::max(0, y)};
}

void center_window_on_parent(QWidget* win, QWidget* parent) {
    if (!win) {
        return;
    }
    const QSize size = win->frameGeometry().size().isValid() && win->isVisible()
                           ? win->frameGeometry().size()
                           : win->size();
    QRect area;
    if (parent) {
        area = QRect(parent->mapToGlobal(QPoint(0, 0)), parent->size());
    } else {
        const QScreen* screen = win->screen() ? win->screen() : QGuiApplication::primaryScreen();
        area = screen ? screen->geometry() : QRect(0, 0, 0, 0);
    }
    win->move(centered_position(area, size));
}

void build_modal_window(QDialog& dialog, QWidget* parent, const QString& title, QSize size) {
    QWidget* owner = parent ? parent->window() : nullptr;
    if (owner && dialog.parentWidget() != owner) {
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
    const int needed = layout->hasHeightForWidth() ? layout->totalHeightForWidth(width)
                                                   : layout->totalMinimumSize().height();
    if (needed > dialog.height()) {
        dialog.setFixedSize(width, needed);
    }
}

void _close_modal(QDialog& dialog, int result) {
    dialog.done(result);
}

} // namespace zal
