#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

class QDialog;
class QWidget;

namespace zal {

// Top-left corner that centres a window of `size` on `parent` (global coordinates): half the
// sizes taken as whole numbers, and never a negative coordinate.
QPoint centered_position(const QRect& parent, const QSize& size);

// Places `win` at the centre of `parent`, or of the screen without a parent. Only the
// position changes.
void center_window_on_parent(QWidget* win, QWidget* parent);

// Sizes and places a report window: centred over `parent`'s whole window (its frame) when
// `parent` is laid out (both sides above 1 px), else on the free area of its screen, else at
// (100, 100); the free room on each side is halved rounding down and is never negative. The
// report windows place themselves this way; dialogs over a tab use center_window_on_parent.
void center_window(QWidget* window, int width, int height, QWidget* parent);

// Makes `dialog` the program's modal window over `parent`'s window: title, fixed size, kept
// above its parent, program icon (set again shortly after, see schedule_apply_app_icon),
// centred on the parent and application-modal. Showing it is up to the caller.
void build_modal_window(QDialog& dialog, QWidget* parent, const QString& title, QSize size);
// Once its content is built: a fixed-size dialog whose texts need more height than it has
// (a zoom below 100 % shrinks text a little less than the sizes around it) grows to show them.
void grow_to_fit(QDialog& dialog);

// Ends a modal window with `result`: its input grab goes with it.
void _close_modal(QDialog& dialog, int result);

} // namespace zal
