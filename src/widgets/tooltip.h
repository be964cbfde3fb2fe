#pragma once

#include <QLabel>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <QTimer>

#include <vector>

class QLabel;
class QWidget;

namespace zal {

// Hover tooltips of the two tabs. A tooltip is a child of its widget and lives as long as it.

// Where a tip of `size` goes so that all of it is inside `area` (the screen showing it): at
// `wanted`, else moved left; when it would run past the bottom it goes above, its bottom edge
// at `bottom_if_above`; never past the left or top edge.
QPoint place_on_screen(const QPoint& wanted, const QSize& size, const QRect& area,
                       int bottom_if_above);

namespace db_ui {

inline constexpr int TOOLTIP_DELAY_MS = 350;
inline constexpr int TOOLTIP_WRAP_PX = 260;
inline constexpr int TOOLTIP_OFFSET_PX = 14;      // right of and below the pointer
inline constexpr int TOOLTIP_HIDE_CHECK_MS = 120; // after the pointer left a target
inline constexpr int TOOLTIP_RECHECK_MS = 150;    // while the pointer is over the tooltip

// Follows the pointer; stays while the pointer moves between the widget, its children and the
// tooltip itself.
class ToolTip : public QObject {
    Q_OBJECT

public:
    ToolTip(QWidget* widget, const QString& text, int delay_ms = TOOLTIP_DELAY_MS,
            int wrap_px = TOOLTIP_WRAP_PX);
    ~ToolTip() override;

    const QString& text() const { return text_; }
    void set_text(const QString& text) { text_ = text; }
    bool is_shown() const { return !tip_.isNull(); }
    // The tooltip's window while shown, else null.
    QWidget* tip_window() const { return tip_; }

    void schedule_show();
    void show();
    void move_to_pointer();
    void schedule_hide_check();
    void hide_check();
    void hide();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool is_target(const QWidget* w) const;
    // The one timer runs one step at a time: `step` replaces whatever it was going to run.
    void start_timer(void (ToolTip::*step)(), int ms);

    QPointer<QWidget> widget_;
    QString text_;
    int delay_ms_;
    int wrap_px_;
    std::vector<QPointer<QWidget>> targets_;
    QPointer<QLabel> tip_;
    QTimer timer_;
};

} // namespace db_ui

namespace model_ui {

inline constexpr int TOOLTIP_DELAY_MS = 300;
inline constexpr int TOOLTIP_DX = 10; // from the widget's left edge
inline constexpr int TOOLTIP_DY = 8;  // below the widget's bottom edge

// Shows below its widget and stays put while the pointer moves over it.
class ToolTip : public QObject {
    Q_OBJECT

public:
    ToolTip(QWidget* widget, const QString& text, int delay_ms = TOOLTIP_DELAY_MS);
    ~ToolTip() override;

    const QString& text() const { return text_; }
    bool is_shown() const { return !tip_.isNull(); }
    QWidget* tip_window() const { return tip_; }

    void schedule_show();
    void show();
    void hide();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> widget_;
    QString text_;
    int delay_ms_;
    QPointer<QWidget> tip_;
    QTimer timer_;
};

} // namespace model_ui

} // namespace zal
