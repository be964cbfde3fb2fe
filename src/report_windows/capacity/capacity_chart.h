#pragma once

#include "engine/capacity_analysis.h"

#include "widgets/qcustomplot_include.h"

#include <QImage>

#include <optional>

// Output at full load per operation as bars (the current bottleneck's in red), with the line's
// throughput and, with a demand, the demand over the horizon as horizontal lines.

namespace zal::capacity {

class CapacityChart : public QCustomPlot {
    Q_OBJECT

public:
    explicit CapacityChart(QWidget* parent = nullptr);

    // An empty plot without an analysis.
    void plot(const CapacityAnalysis* a);

    int bar_count() const { return bar_count_; }
    int highlighted_bar() const { return highlighted_; } // line position, -1 for none

    // The chart laid out at `width` x `height` and drawn `scale` times as fine, for the PDF.
    QImage render_image(int width, int height, double scale);

    QSize sizeHint() const override;

private:
    QCPBars* bars_ = nullptr;
    QCPBars* bottleneck_ = nullptr;
    QCPItemStraightLine* throughput_line_ = nullptr;
    QCPItemStraightLine* demand_line_ = nullptr;
    QCPItemText* throughput_label_ = nullptr;
    QCPItemText* demand_label_ = nullptr;
    int bar_count_ = 0;
    int highlighted_ = -1;
};

} // namespace zal::capacity
