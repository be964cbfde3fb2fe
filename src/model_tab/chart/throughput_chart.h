#pragma once

#include "engine/line_computation.h"
#include "model_tab/logic/chart_data.h"

#include "widgets/qcustomplot_include.h"

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QTimer>

#include <memory>
#include <utility>
#include <vector>

// The model tab's "THROUGHPUT CHART": one stacked bar per operation, split into the six
// series of CHART_SERIES, with the throughput written in each bar, a legend below the plot
// and a note that names the segment under the pointer. It also renders itself to an image
// for the PDF report.

namespace zal {

class StackedBarsLayer;
class ChartLegendLayer;
class HoverNoteLayer;
class OperationTicker;

class ThroughputChart : public QCustomPlot {
    Q_OBJECT

public:
    // The figure: 12 x 3.1 inches at 100 dots per inch.
    static constexpr double FIGURE_DPI = 100.0;
    static constexpr int FIGURE_WIDTH = 1200;
    static constexpr int FIGURE_HEIGHT = 310;
    // The plot area is not squeezed below this height...
    static constexpr int MIN_PLOT_HEIGHT = 200;
    // ...unless giving up more brings what is below the chart into view (see ModelApp).
    static constexpr int SQUEEZED_PLOT_HEIGHT = 40;

    explicit ThroughputChart(QWidget* parent = nullptr);
    ~ThroughputChart() override;

    // The chart's minimum height with a plot area of `plot` pixels (given at 100 %).
    int minimum_height_for_plot(int plot) const;
    // The plot height below which the chart is not squeezed, at 100 %.
    void set_min_plot_height(int plot);
    int min_plot_height() const { return min_plot_height_; }

    // Clears the plot (axis titles included) and draws the result; a result without
    // operations leaves an empty plot.
    void plot(const LineResult& result);

    // One record per drawn segment with a value above 0, in drawing order.
    const std::vector<ChartSegment>& hover_records() const { return segments_; }
    int bar_count() const { return static_cast<int>(totals_.size()); }
    double y_top() const;

    // The pointer at `pos` (widget pixels): shows the note of the segment under it, or
    // hides the note. Returns whether a note is shown.
    bool hover_at(const QPointF& pos);
    bool hover_visible() const;
    QString hover_text() const;
    // Where the note's arrow points, in widget pixels.
    QPointF hover_tip() const;
    // The bar labels as drawn: the bar's index and the text's box in widget pixels.
    std::vector<std::pair<int, QRectF>> label_boxes() const;
    // Centre of a bar segment in widget pixels (for pointing at it).
    QPointF segment_centre(const ChartSegment& s) const;

    // The chart as shown, at `dpi` dots per inch, on white, cropped to what is drawn; laid out
    // at the widget's size, or with `figure` at the figure's (as when not shown), so that the
    // picture keeps its proportions whatever the window's size.
    QImage render_image(double dpi, bool figure = false);
    // render_image written as PNG; false with `error` set when the file cannot be written.
    // `quality` is QImage's PNG quality (-1 the default; near 100 compresses little and fast).
    bool save_png(const QString& path, double dpi, QString* error = nullptr, int quality = -1,
                  bool figure = false);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void updateLayout() override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void clear_plot();
    void set_axis_titles(const QString& x, const QString& y);
    void request_overlay_redraw();
    int legend_height() const;

    std::vector<ChartSegment> segments_;
    std::vector<double> totals_;
    std::vector<OperationResult> rows_;
    StackedBarsLayer* bars_ = nullptr;
    ChartLegendLayer* legend_layer_ = nullptr;
    HoverNoteLayer* note_ = nullptr;
    QSharedPointer<OperationTicker> ticker_;
    int min_plot_height_ = MIN_PLOT_HEIGHT;
    QSharedPointer<QCPAxisTicker> plain_ticker_;
    QSharedPointer<QCPAxisTicker> y_ticker_;
    QTimer overlay_redraw_;

    friend class StackedBarsLayer;
    friend class ChartLegendLayer;
    friend class HoverNoteLayer;
};

} // namespace zal
