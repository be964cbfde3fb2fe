#pragma once

#include "engine/capacity_analysis.h"

#include "widgets/qcustomplot_include.h"

#include <QImage>

#include <QStringList>

#include <optional>
#include <vector>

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

    // Where the two line labels are drawn, in pixels of the last layout (empty when hidden).
    QRectF throughput_label_rect() const;
    QRectF demand_label_rect() const;
    // The operation numbers the axis shows, in line order.
    QStringList axis_labels() const;

protected:
    // After each layout, the axis keeps as many operation numbers as fit its width and the two
    // line labels are placed so that neither covers the other.
    void updateLayout() override;

private:
    bool fit_axis_labels();
    void place_labels();

    QCPBars* bars_ = nullptr;
    QCPBars* bottleneck_ = nullptr;
    QCPItemStraightLine* throughput_line_ = nullptr;
    QCPItemStraightLine* demand_line_ = nullptr;
    QCPItemText* throughput_label_ = nullptr;
    QCPItemText* demand_label_ = nullptr;
    int bar_count_ = 0;
    int highlighted_ = -1;
    std::vector<QString> op_labels_; // every operation's number, in line order
    int label_every_ = 0;            // the axis shows every label_every_-th number
    double throughput_value_ = 0.0;
    std::optional<double> demand_value_;
};

} // namespace zal::capacity
