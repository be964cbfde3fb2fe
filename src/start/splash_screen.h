#pragma once
#include "widgets/theme.h"

#include <QElapsedTimer>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class QLabel;
class QProgressBar;

namespace zal {

inline constexpr int SPLASH_W = 800;
inline constexpr int SPLASH_H = 450;
inline constexpr int SPLASH_MIN_DISPLAY_MS = 1700;
inline constexpr int SPLASH_FIRST_TASK_MS = 10;
inline constexpr int SPLASH_STEP_MS = 15;
inline constexpr int SPLASH_CLOSE_GRACE_MS = 100;

inline constexpr const char* SPLASH_BG = palette::SPLASH_BG;
inline constexpr const char* SPLASH_CARD = palette::SPLASH_CARD;
inline constexpr const char* SPLASH_CARD_2 = palette::SPLASH_CARD_2;
inline constexpr const char* SPLASH_TEXT = palette::SPLASH_TEXT;
inline constexpr const char* SPLASH_MUTED = palette::SPLASH_MUTED;
inline constexpr const char* SPLASH_BAR_BG = palette::SPLASH_BAR_BG;
inline constexpr const char* SPLASH_BAR_FG = palette::SPLASH_BAR_FG;

inline constexpr char SPLASH_MAKER_LINE[] = "Developed by Brevant";
inline constexpr char SPLASH_RIGHTS_LINE[] = "\u00A9 2026 Brevant. All rights reserved.";

// One piece of start-up work, with the text shown while it runs.
struct SplashTask {
    QString label;
    std::function<void()> action;
};

// The borderless window shown first. It runs its tasks one after the other on the GUI thread,
// stays up for at least its minimum display time, then hands over to its closing action (run on
// the parent at the next turn of the event loop) and destroys itself.
class SplashScreen : public QWidget {
    Q_OBJECT

public:
    // A negative minimum display time counts as 0.
    SplashScreen(QWidget* parent, int min_display_ms, std::function<void()> on_close,
                 std::vector<SplashTask> tasks);

    QString status_text() const;
    // 0.0 to 1.0.
    double progress() const;
    int min_display_ms() const { return min_display_ms_; }

    QLabel* status_label() const { return status_; }
    QProgressBar* progress_bar() const { return bar_; }

    void _run_next_task();
    void _wait_min_time_then_close();
    void _close();

Q_SIGNALS:
    // The closing action was scheduled and the window is going away.
    void closing();

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void set_status(const QString& text);
    void set_progress(double value);

    QWidget* parent_window_;
    int min_display_ms_;
    std::function<void()> on_close_;
    std::vector<SplashTask> tasks_;
    std::size_t next_ = 0;
    QElapsedTimer created_;
    bool closed_ = false;
    QLabel* status_ = nullptr;
    QProgressBar* bar_ = nullptr;
};

// x and y that centre a `w` x `h` window on the screen of `window` (or the primary screen),
// each cut toward zero.
QPoint centred_position(const QWidget* window, int w, int h);

} // namespace zal
