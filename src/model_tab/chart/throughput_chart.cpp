/*
 * Draws one stacked bar per operation on a QCustomPlot, with a legend row under the plot area and
 * a note for the segment under the mouse. plot copies the rows, segments and totals of a result
 * into the chart, sets both axis ranges and replots; the layerables read that shared state when
 * they draw. updateLayout divides the height among plot area, tick labels and legend, and has to
 * run before drawing because it sets the legend's gap and the ticker's width. Hovering changes the
 * note and redraws the overlay alone. render_image draws the same layers at another resolution for
 * saving.
 */
#include "model_tab/chart/throughput_chart.h"

#include "model_tab/logic/sheet_format.h"
#include "widgets/ui_scale.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <optional>

namespace zal {

namespace {

constexpr int TOP_MARGIN = 12;
constexpr int RIGHT_MARGIN = 18;
constexpr int LEGEND_BOTTOM_PAD = 4;
// Bars narrower than this many pixels are drawn without their black edges, which would
// otherwise cover the colours.
constexpr double MIN_EDGED_BAR_PX = 3.0;
// Positions closer than this many pixels share one drawn bar (the tallest).
constexpr double MIN_SLOT_PX = 1.5;
constexpr double EDGE_WIDTH_PT = 0.4;
constexpr double NOTE_OFFSET_PT = 12.0;
constexpr int TICK_FONT_PT = 12;
constexpr int LABEL_FONT_PT = 11;
constexpr int LEGEND_FONT_PT = 11;
constexpr int NOTE_FONT_PT = 10;

QFont chart_font(int point_size, bool bold = false) {
    QFont f;
    f.setPointSize(point_size);
    f.setBold(bold);
    return f;
}

// Points at the figure's own resolution, as the chart's sizes are given.
double pt_to_px(double pt) {
    return pt * ThroughputChart::FIGURE_DPI / 72.0;
}

QPen edge_pen() {
    QPen pen(Qt::black);
    pen.setWidthF(pt_to_px(EDGE_WIDTH_PT));
    pen.setJoinStyle(Qt::MiterJoin);
    return pen;
}

} // namespace

// Integer positions labelled with operation numbers. Labels that would overlap the one
// before them are left out (with their ticks), so a long line stays readable.
class OperationTicker : public QCPAxisTicker {
public:
    // The index of a label is the axis position it belongs to: labels[0] stands at 0.
    void set_labels(QVector<QString> labels) { labels_ = std::move(labels); }
    void set_geometry(double axis_width_px, const QFont& font) {
        width_px_ = axis_width_px;
        font_ = font;
    }
    double width_px() const { return width_px_; }

    // Replaces the base class's choice of ticks altogether. It walks the whole-number positions in
    // range from left to right and keeps a label only when it clears the last one kept, adding the
    // tick and its label together so the two lists stay matched.
    void generate(const QCPRange& range, const QLocale&, QChar, int, QVector<double>& ticks,
                  QVector<double>* sub_ticks, QVector<QString>* tick_labels) override {
        ticks.clear();
        if (sub_ticks) {
            sub_ticks->clear();
        }
        if (tick_labels) {
            tick_labels->clear();
        }
        const int n = static_cast<int>(labels_.size());
        if (n == 0 || range.size() <= 0.0) {
            return;
        }
        // With 10 labels, a range of -0.6 to 9.6 gives positions 0 to 9. A wider range is cut to
        // the labels that exist, so labels_[i] stays in bounds.
        const int first = std::max(0, static_cast<int>(std::ceil(range.lower)));
        const int last = std::min(n - 1, static_cast<int>(std::floor(range.upper)));
        // Pixels per position. Until set_geometry has given a width this is 0, so all positions
        // fall on one pixel and only the first label is kept.
        const double scale = width_px_ / range.size();
        const QFontMetricsF fm(font_);
        const double gap = fm.horizontalAdvance(QLatin1Char(' '));
        double last_right = -1e300;
        for (int i = first; i <= last; ++i) {
            const double px = (i - range.lower) * scale;
            // Saves measuring the text. Take 10 px per position, labels 14 px wide, a gap of 4 px
            // and the first label centred at 0, ending at 7: the label at 10 is dropped here (6 <=
            // 7), and the one at 20 is kept (20 - 7 - 4 = 9).
            if (px - gap <= last_right) {
                continue; // its centre already lies under the label before it
            }
            const double w = fm.horizontalAdvance(labels_[i]);
            if (px - w / 2.0 - gap < last_right) {
                continue;
            }
            last_right = px + w / 2.0;
            ticks.push_back(i);
            if (tick_labels) {
                tick_labels->push_back(labels_[i]);
            }
        }
    }

private:
    QVector<QString> labels_;
    double width_px_ = 0.0;
    QFont font_;
};

// Reads the chart's rows and totals at draw time and holds only the brushes itself. It sits on the
// main layer, beneath the axes.
class StackedBarsLayer : public QCPLayerable {
public:
    explicit StackedBarsLayer(ThroughputChart* chart)
        : QCPLayerable(chart, QStringLiteral("main")), chart_(chart) {
        for (std::size_t s = 0; s < CHART_SERIES.size(); ++s) {
            brushes_[s] = QBrush(QColor(QString::fromLatin1(CHART_SERIES[s].colour)));
        }
    }

protected:
    QRect clipRect() const override { return chart_->axisRect()->rect(); }
    void applyDefaultAntialiasingHint(QCPPainter* painter) const override {
        painter->setAntialiasing(true);
    }

    void draw(QCPPainter* painter) override {
        const auto& rows = chart_->rows_;
        if (rows.empty()) {
            return;
        }
        QCPAxis* x = chart_->xAxis;
        QCPAxis* y = chart_->yAxis;
        const QCPRange range = x->range();
        const int n = static_cast<int>(rows.size());
        // Bar i reaches CHART_BAR_HALF_WIDTH to either side of i, so the range is widened by that
        // much and a bar only partly in view is still drawn.
        const int first =
            std::max(0, static_cast<int>(std::ceil(range.lower - CHART_BAR_HALF_WIDTH)));
        const int last =
            std::min(n - 1, static_cast<int>(std::floor(range.upper + CHART_BAR_HALF_WIDTH)));
        if (first > last) {
            return;
        }
        const double slot = std::fabs(x->coordToPixel(1.0) - x->coordToPixel(0.0));
        const bool edges = slot * 2.0 * CHART_BAR_HALF_WIDTH >= MIN_EDGED_BAR_PX;
        painter->setPen(edges ? edge_pen() : QPen(Qt::NoPen));
        if (!edges) {
            // Without edges, smoothing would blend the borders of neighbouring bars into pale
            // seams.
            painter->setAntialiasing(false);
        }

        if (slot >= MIN_SLOT_PX) {
            for (int i = first; i <= last; ++i) {
                draw_bar(painter, i, x->coordToPixel(i - CHART_BAR_HALF_WIDTH),
                         x->coordToPixel(i + CHART_BAR_HALF_WIDTH));
            }
        } else {
            // Many bars per pixel: each pixel column shows its tallest bar, one pixel wide.
            const auto& totals = chart_->totals_;
            // Stands for no column yet: the first bar then opens one and sets best before totals
            // is indexed with it.
            int column = std::numeric_limits<int>::min();
            int best = -1;
            auto flush = [&]() {
                if (best >= 0) {
                    draw_bar(painter, best, column, column + 1.0);
                }
            };
            // Bars come in order of position, so those sharing a column are adjacent. At 0.5 px
            // per operation, bars at 105.0 and 105.5 both fall in column 105 and the taller is
            // kept; on a tie the earlier stays.
            for (int i = first; i <= last; ++i) {
                const int c = static_cast<int>(std::floor(x->coordToPixel(i)));
                if (c != column) {
                    flush();
                    column = c;
                    best = i;
                } else if (totals[static_cast<std::size_t>(i)] >
                           totals[static_cast<std::size_t>(best)]) {
                    best = i;
                }
            }
            // The loop draws a column only when the next one begins, so the last is still waiting
            // here.
            flush();
        }
        draw_labels(painter, first, last);
        (void)y;
    }

private:
    void draw_bar(QCPPainter* painter, int i, double x0, double x1) {
        QCPAxis* y = chart_->yAxis;
        const auto& row = chart_->rows_[static_cast<std::size_t>(i)];
        // Each segment starts where the one before it ended: values 3, 0 and 5 give 0 to 3,
        // nothing, and 3 to 8. The order of CHART_SERIES is therefore the stacking order from the
        // bottom up.
        double base = 0.0;
        for (std::size_t s = 0; s < CHART_SERIES.size(); ++s) {
            const double v = row.*CHART_SERIES[s].field;
            if (v > 0.0) {
                const double y0 = y->coordToPixel(base);
                const double y1 = y->coordToPixel(base + v);
                painter->setBrush(brushes_[s]);
                painter->drawRect(QRectF(QPointF(std::min(x0, x1), std::min(y0, y1)),
                                         QPointF(std::max(x0, x1), std::max(y0, y1))));
            }
            base += v;
        }
    }

    // Throughput written at the middle of each throughput segment, only where the text fits
    // inside the segment (so never over the axis or a neighbour's label) and says more than
    // "0". The last operation's, the line's output, is always written: above its bar, on a
    // white ground, where it does not fit inside, and no other label covers it.
    void draw_labels(QCPPainter* painter, int first, int last) {
        painter->setAntialiasing(true);
        painter->setFont(chart_font(LABEL_FONT_PT, true));
        painter->setPen(Qt::black);
        const QFontMetricsF fm(painter->font());
        const auto boxes = label_boxes_of(*chart_, first, last, fm);
        // Boxes come in bar order and only the last bar's can be outside, so no other label is
        // drawn after clipping has been turned off.
        for (const auto& [i, box, outside] : boxes) {
            if (outside) {
                // It may reach into the margin above the plot, outside the layer's clip.
                painter->setClipping(false);
                painter->setPen(Qt::NoPen);
                painter->setBrush(Qt::white);
                painter->drawRect(box);
                painter->setPen(Qt::black);
            }
            painter->drawText(
                box, Qt::AlignCenter,
                format_grouped(chart_->rows_[static_cast<std::size_t>(i)].throughput, 0));
        }
    }

public:
    struct LabelBox {
        int bar;
        QRectF box;
        bool outside; // above the bar rather than inside it
    };

    // The labels of bars `first` to `last` as drawn.
    static std::vector<LabelBox> label_boxes_of(const ThroughputChart& chart, int first, int last,
                                                const QFontMetricsF& fm) {
        std::vector<LabelBox> out;
        const int n = static_cast<int>(chart.rows_.size());
        std::optional<QRectF> output;
        // Worked out before the loop because the earlier labels have to give way to it. With the
        // last bar out of view there is nothing to avoid.
        if (n > 0 && last == n - 1) {
            output = output_label_box(chart, fm);
        }
        for (int i = first; i <= last && i < n; ++i) {
            const double t = chart.rows_[static_cast<std::size_t>(i)].throughput;
            if (i == n - 1 && output) {
                // output_label_box does not tell which of its two places it chose; a missing
                // inside box means the label is above the bar.
                out.push_back({i, *output, !label_box_of(chart, i, t, fm)});
                continue;
            }
            const auto box = label_box_of(chart, i, t, fm);
            if (box && !(output && box->intersects(*output))) {
                out.push_back({i, *box, false});
            }
        }
        return out;
    }

    // The last bar's label: inside it where it fits, otherwise just above it, within the plot's
    // width and the chart's top.
    static std::optional<QRectF> output_label_box(const ThroughputChart& chart,
                                                  const QFontMetricsF& fm) {
        const int i = static_cast<int>(chart.rows_.size()) - 1;
        const double t = chart.rows_[static_cast<std::size_t>(i)].throughput;
        if (!std::isfinite(t)) {
            return std::nullopt;
        }
        if (const auto inside = label_box_of(chart, i, t, fm)) {
            return inside;
        }
        const QString text = format_grouped(t, 0);
        const QCPAxis* x = chart.xAxis;
        const QCPAxis* y = chart.yAxis;
        const QRect area = chart.axisRect()->rect();
        const double w = fm.horizontalAdvance(text) + 4.0;
        const double h = fm.height() + 2.0;
        const double top_of_bar =
            y->coordToPixel(std::max(0.0, chart.totals_[static_cast<std::size_t>(i)]));
        // QRect::right() would be one pixel short, as it gives left + width - 1.
        const double area_right = area.left() + area.width();
        double left = x->coordToPixel(i) - w / 2.0;
        // With the area from 50 to 450, a 40 px label centred on 440 would start at 420 and is
        // moved to 410. The inner max keeps the upper bound from falling below the lower one when
        // the label is wider than the area, which std::clamp does not allow.
        left = std::clamp(left, static_cast<double>(area.left()),
                          std::max<double>(area.left(), area_right - w));
        // Above the bar, into the margin over the plot where the bar reaches the top.
        const double top = std::max(0.0, top_of_bar - 2.0 - h);
        // A bar top at 100 and a 20 px label give a top of 78; a bar top at 15 would give -7 and
        // is held at 0.
        return QRectF(left, top, w, h);
    }

    // Where bar `i`'s label goes inside its throughput segment, or nullopt where it does not fit
    // there or would say nothing.
    static std::optional<QRectF> label_box_of(const ThroughputChart& chart, int i, double t,
                                              const QFontMetricsF& fm) {
        // Written as a negation so that NaN is turned away too.
        if (!(t > 0.0)) {
            return std::nullopt;
        }
        const QString text = format_grouped(t, 0);
        if (text == QLatin1StringView("0")) {
            return std::nullopt;
        }
        const QCPAxis* x = chart.xAxis;
        const QCPAxis* y = chart.yAxis;
        const double x0 = x->coordToPixel(i - CHART_BAR_HALF_WIDTH);
        const double x1 = x->coordToPixel(i + CHART_BAR_HALF_WIDTH);
        // The segment is taken to stand on the axis, from 0 to t, which holds only while
        // throughput is the first entry of CHART_SERIES.
        const double y0 = y->coordToPixel(0.0);
        const double y1 = y->coordToPixel(t);
        const QRectF segment(QPointF(std::min(x0, x1), std::min(y0, y1)),
                             QPointF(std::max(x0, x1), std::max(y0, y1)));
        // A pixel of the segment's own colour on every side of the text.
        const double w = fm.horizontalAdvance(text) + 2.0;
        const double h = fm.height() + 2.0;
        if (w > segment.width() || h > segment.height()) {
            return std::nullopt;
        }
        const QPointF c = segment.center();
        return QRectF(c.x() - w / 2.0, c.y() - h / 2.0, w, h);
    }

private:
    ThroughputChart* chart_;
    std::array<QBrush, CHART_SERIES.size()> brushes_;
};

// Six entries in one row, centred under the plot area, without a frame.
class ChartLegendLayer : public QCPLayerable {
public:
    explicit ChartLegendLayer(ThroughputChart* chart)
        : QCPLayerable(chart, QStringLiteral("legend")), chart_(chart) {}

    double gap_below_plot = 0.0; // from the plot area's lower edge to the legend's top

protected:
    void applyDefaultAntialiasingHint(QCPPainter* painter) const override {
        painter->setAntialiasing(true);
    }

    void draw(QCPPainter* painter) override {
        if (chart_->rows_.empty()) {
            return;
        }
        painter->setFont(chart_font(LEGEND_FONT_PT));
        // Measured as drawn: at the picture's resolution, which follows the zoom.
        const QFontMetricsF fm(painter->fontMetrics());
        // The sizes below are multiples of em, so the legend keeps its proportions at each
        // resolution. At 10 px the swatch is 20 by 7, the text follows after 8 and the next entry
        // after 20.
        const double em = fm.height() * 0.8;
        const double handle_w = 2.0 * em;
        const double handle_h = 0.7 * em;
        const double text_pad = 0.8 * em;
        const double column_gap = 2.0 * em;
        double total = 0.0;
        std::array<double, CHART_SERIES.size()> widths{};
        for (std::size_t s = 0; s < CHART_SERIES.size(); ++s) {
            widths[s] = fm.horizontalAdvance(QString::fromLatin1(CHART_SERIES[s].label));
            total += handle_w + text_pad + widths[s];
        }
        // There is one gap fewer than there are entries. Six texts of 60 px at em 10 give 6 * (20
        // + 8 + 60) + 5 * 20 = 628, so the row starts 314 px left of the centre.
        total += column_gap * static_cast<double>(CHART_SERIES.size() - 1);
        const QRect plot_area = chart_->axisRect()->rect();
        const double top = plot_area.bottom() + 1 + gap_below_plot;
        const double row_h = fm.height();
        double x_pos = plot_area.center().x() - total / 2.0;
        for (std::size_t s = 0; s < CHART_SERIES.size(); ++s) {
            painter->setPen(edge_pen());
            painter->setBrush(QColor(QString::fromLatin1(CHART_SERIES[s].colour)));
            painter->drawRect(QRectF(x_pos, top + (row_h - handle_h) / 2.0, handle_w, handle_h));
            x_pos += handle_w + text_pad;
            painter->setPen(Qt::black);
            // The rectangle has 2 px to spare for rounding, but x_pos advances by the measured
            // width alone, so the row stays centred.
            painter->drawText(QRectF(x_pos, top, widths[s] + 2.0, row_h),
                              Qt::AlignLeft | Qt::AlignVCenter,
                              QString::fromLatin1(CHART_SERIES[s].label));
            x_pos += widths[s] + column_gap;
        }
    }

private:
    ThroughputChart* chart_;
};

// The pop-up note: a rounded white box up and to the right of the segment's top centre,
// with a grey arrow pointing there. It moves to the other side where it would leave the
// chart.
class HoverNoteLayer : public QCPLayerable {
public:
    explicit HoverNoteLayer(ThroughputChart* chart)
        : QCPLayerable(chart, QStringLiteral("overlay")), chart_(chart) {}

    bool shown = false;
    QString text;
    // In widget pixels: the top centre of the segment under the mouse, set by hover_at together
    // with the text.
    QPointF tip;

protected:
    void applyDefaultAntialiasingHint(QCPPainter* painter) const override {
        painter->setAntialiasing(true);
    }

    void draw(QCPPainter* painter) override {
        if (!shown) {
            return;
        }
        const QFont font = chart_font(NOTE_FONT_PT);
        painter->setFont(font);
        const QFontMetricsF fm(font);
        const QStringList lines = text.split(QLatin1Char('\n'));
        double text_w = 0.0;
        for (const auto& l : lines) {
            text_w = std::max(text_w, fm.horizontalAdvance(l));
        }
        const double pad = 0.45 * fm.height();
        const double box_w = text_w + 2.0 * pad;
        const double box_h = fm.height() * static_cast<double>(lines.size()) + 2.0 * pad;
        const double off = pt_to_px(NOTE_OFFSET_PT);
        const QRect view = chart_->viewport();
        // Goes to the left only when the right side overflows and the left has room. With the tip
        // at 700, an offset of 16, a width of 100 and a right edge of 799, the box would reach
        // 816, so left becomes 584.
        double left = tip.x() + off;
        if (left + box_w > view.right() && tip.x() - off - box_w >= view.left()) {
            left = tip.x() - off - box_w;
        }
        // With the tip at 30, an offset of 16 and a height of 40, top would be -26 in a view that
        // starts at 0, so the box goes below the tip, at 46.
        double top = tip.y() - off - box_h;
        if (top < view.top()) {
            top = tip.y() + off;
        }
        const QRectF box(left, top, box_w, box_h);

        const QColor grey(0x80, 0x80, 0x80);
        painter->save();
        painter->setOpacity(0.95);
        // Arrow from the box corner nearest the tip to the tip.
        const QPointF from(left > tip.x() ? box.left() : box.right(),
                           top > tip.y() ? box.top() : box.bottom());
        QPen arrow_pen(grey);
        arrow_pen.setWidthF(1.2);
        painter->setPen(arrow_pen);
        painter->drawLine(QLineF(from, tip));
        const QLineF shaft(tip, from);
        // A shaft without length has no direction, so it gets no head. The two strokes leave the
        // tip 0.45 radians, about 26 degrees, to either side of the shaft. Widget y grows
        // downwards while the angle is measured upwards, hence the minus signs on dy and on the
        // sines.
        if (shaft.length() > 0.0) {
            const double head_len = 7.0;
            const double angle = std::atan2(-shaft.dy(), shaft.dx());
            const double spread = 0.45;
            painter->drawLine(QLineF(tip, tip + QPointF(std::cos(angle + spread) * head_len,
                                                        -std::sin(angle + spread) * head_len)));
            painter->drawLine(QLineF(tip, tip + QPointF(std::cos(angle - spread) * head_len,
                                                        -std::sin(angle - spread) * head_len)));
        }
        painter->setPen(QPen(grey, 1.0));
        painter->setBrush(Qt::white);
        painter->drawRoundedRect(box, pad, pad);
        painter->setPen(Qt::black);
        double line_top = box.top() + pad;
        for (const auto& l : lines) {
            painter->drawText(QRectF(box.left() + pad, line_top, text_w + 1.0, fm.height()),
                              Qt::AlignLeft | Qt::AlignVCenter, l);
            line_top += fm.height();
        }
        painter->restore();
    }

private:
    ThroughputChart* chart_;
};

// Creates the tickers and layerables before the first clear_plot and replot at the end, because
// those calls and updateLayout use them.
ThroughputChart::ThroughputChart(QWidget* parent) : QCustomPlot(parent) {
    setAccessibleName(QStringLiteral("Throughput chart"));
    // Without tracking, move events arrive only while a button is held, and the note would not
    // follow the mouse.
    setMouseTracking(true);
    // The figure's height, given up only where the window is too small for it.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    setBackground(QBrush(Qt::white));
    setAutoAddPlottableToLegend(false);
    legend->setVisible(false);

    const QPen axis_pen(Qt::black, 1.0);
    for (QCPAxis* axis : {xAxis, yAxis, xAxis2, yAxis2}) {
        axis->setVisible(true);
        axis->setBasePen(axis_pen);
        axis->setTickPen(axis_pen);
        axis->setSubTicks(false);
        axis->setTickLength(0, ui_px(4));
        axis->setTickLabelPadding(ui_px(5));
        axis->setLabelPadding(ui_px(5));
        axis->setTickLabelFont(chart_font(10));
        axis->setLabelFont(chart_font(12));
        axis->grid()->setVisible(false);
    }
    for (QCPAxis* axis : {xAxis2, yAxis2}) {
        axis->setTicks(false);
        axis->setTickLabels(false);
    }
    xAxis->setTickLabelFont(chart_font(TICK_FONT_PT));
    yAxis->setNumberFormat(QStringLiteral("g"));
    // In g format, ten significant digits keep 1234567 written out; six would give 1.23457e+06.
    yAxis->setNumberPrecision(10);
    yAxis->grid()->setVisible(true);
    QPen grid_pen(QColor(0x80, 0x80, 0x80, 64), 1.0);
    yAxis->grid()->setPen(grid_pen);
    yAxis->grid()->setZeroLinePen(Qt::NoPen);
    connect(xAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), xAxis2,
            qOverload<const QCPRange&>(&QCPAxis::setRange));
    connect(yAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), yAxis2,
            qOverload<const QCPRange&>(&QCPAxis::setRange));

    ticker_ = QSharedPointer<OperationTicker>::create();
    plain_ticker_ = QSharedPointer<QCPAxisTicker>::create();
    y_ticker_ = QSharedPointer<QCPAxisTicker>::create();
    // The layerables are QObject children of the chart, which deletes them; the pointers kept here
    // do not own them.
    bars_ = new StackedBarsLayer(this);
    legend_layer_ = new ChartLegendLayer(this);
    note_ = new HoverNoteLayer(this);

    // A zero interval fires once control is back in the event loop, so several note changes in one
    // pass cost a single redraw.
    overlay_redraw_.setSingleShot(true);
    overlay_redraw_.setInterval(0);
    connect(&overlay_redraw_, &QTimer::timeout, this, [this]() {
        if (QCPLayer* overlay = layer(QStringLiteral("overlay"))) {
            // The overlay is a buffered layer, so it can be redrawn without drawing the bars
            // again.
            overlay->replot();
        }
    });

    // Tick labels are drawn afresh each time: a picture kept from before a zoom would keep
    // the old text size (the fonts are the same, only the screen's DPI changed).
    setPlottingHint(QCP::phCacheLabels, false);
    // The figure's size follows the zoom; its fonts follow the screen's DPI.
    connect(&ui_scale_signals(), &UiScaleSignals::changed, this, [this] {
        // A font keeps the DPI it was made at, and the axes measure their labels again only
        // when a font changes: each axis gets its fonts anew, at the screen's new DPI.
        for (QCPAxis* axis : {xAxis, yAxis, xAxis2, yAxis2}) {
            const QFont ticks(axis->tickLabelFont(), this);
            const QFont label(axis->labelFont(), this);
            QFont other = ticks;
            // The passing font has to differ from the label font as well as the tick font: tick
            // sizes 12 and 10 become 13 and 11, while the labels are 12.
            other.setPointSizeF(ticks.pointSizeF() + 1.0);
            axis->setTickLabelFont(other);
            axis->setTickLabelFont(ticks);
            axis->setLabelFont(other);
            axis->setLabelFont(label);
            axis->setTickLength(0, ui_px(4));
            axis->setTickLabelPadding(ui_px(5));
            axis->setLabelPadding(ui_px(5));
        }
        updateGeometry();
        replot(rpQueuedRefresh);
    });

    clear_plot();
    set_axis_titles(QStringLiteral("Operation"), QStringLiteral("Pieces"));
    replot(rpQueuedRefresh);
}

ThroughputChart::~ThroughputChart() = default;

QSize ThroughputChart::sizeHint() const {
    return ui_px(QSize(FIGURE_WIDTH, FIGURE_HEIGHT));
}

QSize ThroughputChart::minimumSizeHint() const {
    return {ui_px(480), minimum_height_for_plot(min_plot_height_)};
}

int ThroughputChart::minimum_height_for_plot(int plot_at_full) const {
    // Room for the plot area with its tick labels and legend (updateLayout).
    const QFontMetricsF tick_fm(xAxis->tickLabelFont());
    const double tick_band =
        xAxis->tickLengthOut() + xAxis->tickLabelPadding() + tick_fm.height() + 2.0;
    const double plot = ui_px(static_cast<double>(plot_at_full));
    // The reverse of the split in updateLayout, so the two must change together. A 200 px plot
    // with a 20 px legend and a tick band under 30 needs 200 + 12 + 20 + 30 = 262, and
    // updateLayout gets (262 - 32) / 1.15 = 200 back.
    const double gap = std::max(0.15 * plot, tick_band);
    const int height = static_cast<int>(std::ceil(plot + TOP_MARGIN + legend_height() + gap));
    return std::min(ui_px(FIGURE_HEIGHT), height);
}

void ThroughputChart::set_min_plot_height(int plot) {
    if (plot != min_plot_height_) {
        min_plot_height_ = plot;
        updateGeometry();
    }
}

void ThroughputChart::set_axis_titles(const QString& x, const QString& y) {
    xAxis->setLabel(x);
    yAxis->setLabel(y);
}

// Leaves the replot to the caller. It blanks the axis titles too, and plot begins with this call,
// so titles have to be set after either one.
void ThroughputChart::clear_plot() {
    rows_.clear();
    segments_.clear();
    totals_.clear();
    note_->shown = false;
    note_->text.clear();
    set_axis_titles(QString(), QString());
    ticker_->set_labels({});
    xAxis->setTicker(plain_ticker_);
    yAxis->setTicker(y_ticker_);
    xAxis->setRange(0.0, 1.0);
    yAxis->setRange(0.0, 1.0);
    setAccessibleDescription(QStringLiteral("No operations"));
}

void ThroughputChart::plot(const LineResult& result) {
    clear_plot();
    if (result.op_rows.empty()) {
        replot(rpQueuedRefresh);
        return;
    }
    // rows_, totals_ and the ticker's labels share one index, the bar's position, so they are
    // replaced together.
    rows_ = result.op_rows;
    segments_ = chart_segments(result);
    totals_ = bar_totals(result);
    QVector<QString> labels;
    labels.reserve(static_cast<qsizetype>(rows_.size()));
    for (const auto& row : rows_) {
        labels.push_back(QString::number(row.op_num));
    }
    ticker_->set_labels(std::move(labels));
    xAxis->setTicker(ticker_);
    const double n = static_cast<double>(rows_.size());
    // Five per cent of the bars' full extent on each side. For a single bar of half width h the
    // extent is 2h, so the range runs from -1.1h to 1.1h.
    const double pad = 0.05 * (n - 1.0 + 2.0 * CHART_BAR_HALF_WIDTH);
    xAxis->setRange(-CHART_BAR_HALF_WIDTH - pad, n - 1.0 + CHART_BAR_HALF_WIDTH + pad);
    const double tallest = *std::max_element(totals_.begin(), totals_.end());
    // The extra 5 per cent is headroom over the tallest bar: 200 is passed on as 210.
    const double top = _nice_ylim_top(1.05 * tallest);
    yAxis->setRange(0.0, top);
    setAccessibleDescription(QStringLiteral("Stacked bars for %1 operations, 0 to %2 pieces")
                                 .arg(QString::number(rows_.size()), format_grouped(top, 0)));
    replot(rpQueuedRefresh);
}

double ThroughputChart::y_top() const {
    return yAxis->range().upper;
}

int ThroughputChart::legend_height() const {
    const QFontMetricsF fm(chart_font(LEGEND_FONT_PT));
    return static_cast<int>(std::ceil(fm.height())) + LEGEND_BOTTOM_PAD;
}

void ThroughputChart::updateLayout() {
    // Runs within a replot, including the one toPixmap makes at another size, which is why the
    // height below comes from viewport() and not from the widget.
    QCPAxisRect* area = axisRect();
    if (rows_.empty()) {
        // Without bars no legend is drawn, so QCustomPlot works out the margins by itself.
        area->setAutoMargins(QCP::msAll);
        area->setMinimumMargins(QMargins(0, TOP_MARGIN, RIGHT_MARGIN, 0));
        QCustomPlot::updateLayout();
        return;
    }
    // The legend's top lies 15 % of the plot area's height below it, and never on the
    // tick labels.
    const int total = viewport().height();
    const QFontMetricsF tick_fm(xAxis->tickLabelFont());
    const double tick_band =
        xAxis->tickLengthOut() + xAxis->tickLabelPadding() + tick_fm.height() + 2.0;
    const double legend_h = legend_height();
    // Plot and gap together are 1.15 times the plot. A height of 400 with a 20 px legend leaves
    // 368, split into 320 and 48. At 147 the gap would be 15; if the tick band needs 25, the gap
    // becomes 25 and the plot 147 - 12 - 20 - 25 = 90.
    double plot_h = (total - TOP_MARGIN - legend_h) / 1.15;
    double gap = 0.15 * plot_h;
    if (gap < tick_band) {
        gap = tick_band;
        plot_h = total - TOP_MARGIN - legend_h - gap;
    }
    // A window lower than the fixed parts would give a negative height.
    plot_h = std::max(1.0, plot_h);
    legend_layer_->gap_below_plot = gap;
    // QCustomPlot fits only the left margin, to the value labels; the others are fixed here, or
    // its own bottom margin would undo the split above.
    area->setAutoMargins(QCP::msLeft);
    area->setMinimumMargins(QMargins(0, 0, 0, 0));
    area->setMargins(
        QMargins(0, TOP_MARGIN, RIGHT_MARGIN,
                 std::max(0, total - TOP_MARGIN - static_cast<int>(std::lround(plot_h)))));
    // A short plot area (a small window) gets fewer value ticks, so their labels stay apart.
    y_ticker_->setTickCount(std::clamp(static_cast<int>(plot_h / 40.0), 2, 5));
    QCustomPlot::updateLayout();
    // Tick labels are thinned by their width on the axis, known only now.
    if (ticker_->width_px() != area->width()) {
        // The ticks of this replot were already generated with the old width, so the preparation
        // phase runs again to thin them by the new one.
        ticker_->set_geometry(area->width(), xAxis->tickLabelFont());
        plotLayout()->update(QCPLayoutElement::upPreparation);
    }
}

std::vector<std::pair<int, QRectF>> ThroughputChart::label_boxes() const {
    std::vector<std::pair<int, QRectF>> out;
    const QFontMetricsF fm(chart_font(LABEL_FONT_PT, true));
    for (const auto& l : StackedBarsLayer::label_boxes_of(*this, 0, bar_count() - 1, fm)) {
        out.emplace_back(l.bar, l.box);
    }
    return out;
}

QPointF ThroughputChart::segment_centre(const ChartSegment& s) const {
    return {xAxis->coordToPixel(s.bar), yAxis->coordToPixel(s.bottom + s.value / 2.0)};
}

// Returns whether a note is now shown. segments_ is searched from the front and both bounds count
// as inside, so on a border shared by two segments the one listed first wins.
bool ThroughputChart::hover_at(const QPointF& pos) {
    const bool was_shown = note_->shown;
    const QString was_text = note_->text;
    if (!axisRect()->rect().contains(pos.toPoint())) {
        note_->shown = false;
    } else {
        const double key = xAxis->pixelToCoord(pos.x());
        const double value = yAxis->pixelToCoord(pos.y());
        const ChartSegment* hit = nullptr;
        for (const auto& s : segments_) {
            if (std::fabs(key - s.bar) <= CHART_BAR_HALF_WIDTH && value >= s.bottom &&
                value <= s.top()) {
                hit = &s;
                break;
            }
        }
        if (hit) {
            note_->shown = true;
            note_->text = hover_note_text(
                hit->op_num,
                QString::fromLatin1(CHART_SERIES[static_cast<std::size_t>(hit->series)].label),
                hit->value);
            note_->tip = QPointF(xAxis->coordToPixel(hit->bar), yAxis->coordToPixel(hit->top()));
        } else {
            note_->shown = false;
        }
    }
    // Moving within one segment changes neither the state nor the text, and then nothing is
    // redrawn.
    if (note_->shown != was_shown || (note_->shown && note_->text != was_text)) {
        request_overlay_redraw();
    }
    return note_->shown;
}

bool ThroughputChart::hover_visible() const {
    return note_->shown;
}

QString ThroughputChart::hover_text() const {
    return note_->shown ? note_->text : QString();
}

QPointF ThroughputChart::hover_tip() const {
    return note_->tip;
}

void ThroughputChart::request_overlay_redraw() {
    overlay_redraw_.start();
}

void ThroughputChart::mouseMoveEvent(QMouseEvent* event) {
    QCustomPlot::mouseMoveEvent(event);
    hover_at(event->position());
}

void ThroughputChart::leaveEvent(QEvent* event) {
    QCustomPlot::leaveEvent(event);
    // Once the mouse has left, no move event comes to hide the note.
    if (note_->shown) {
        note_->shown = false;
        request_overlay_redraw();
    }
}

QImage ThroughputChart::render_image(double dpi, bool figure) {
    const bool note_shown = note_->shown;
    // toPixmap draws the overlay as well, so the note is hidden for the picture and put back
    // afterwards.
    note_->shown = false;
    const bool laid_out = isVisible() && width() > 0 && height() > 0;
    // The widget's own size counts only when it is visible and no standard figure was asked for.
    // The fixed figure size also serves a chart that was never shown.
    const bool own_size = laid_out && !figure;
    const int w = own_size ? width() : FIGURE_WIDTH;
    const int h = own_size ? height() : FIGURE_HEIGHT;
    // The scale makes the image w * dpi / FIGURE_DPI pixels wide, with fonts and lines growing
    // alike. RGB32 has four bytes to a pixel, which the scan below needs when it reads a line as
    // QRgb.
    QImage image = toPixmap(w, h, dpi / FIGURE_DPI).toImage().convertToFormat(QImage::Format_RGB32);
    note_->shown = note_shown;
    if (laid_out) {
        replot(rpQueuedRefresh); // back to the widget's own layout
    }

    // Crop to the drawn content with a margin of a tenth of an inch.
    int left = image.width(), right = -1, top = image.height(), bottom = -1;
    // The bounds start inverted, so the first pixel that is not white sets all four. If right is
    // still -1 after the scan, the image is blank and is returned whole.
    const QRgb white = qRgb(255, 255, 255);
    for (int yy = 0; yy < image.height(); ++yy) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(yy));
        for (int xx = 0; xx < image.width(); ++xx) {
            if ((line[xx] & 0xFFFFFF) != (white & 0xFFFFFF)) {
                left = std::min(left, xx);
                right = std::max(right, xx);
                top = std::min(top, yy);
                bottom = std::max(bottom, yy);
            }
        }
    }
    if (right < 0) {
        return image;
    }
    const int pad = static_cast<int>(std::lround(0.1 * dpi));
    // Cut to the image because QImage::copy fills what lies outside with zero pixels, which are
    // black in this format. At 300 dpi the margin is 30 px, so content starting at x = 5 is
    // cropped from 0 instead of -25.
    const QRect crop = QRect(QPoint(left - pad, top - pad), QPoint(right + pad, bottom + pad))
                           .intersected(image.rect());
    return image.copy(crop);
}

bool ThroughputChart::save_png(const QString& path, double dpi, QString* error, int quality,
                               bool figure) {
    const QImage image = render_image(dpi, figure);
    if (image.isNull()) {
        if (error) {
            *error = QStringLiteral("the chart could not be drawn");
        }
        return false;
    }
    QImage out = image;
    // PNG stores its resolution in dots per metre, and an inch is 0.0254 m: 300 dpi becomes 11811.
    const int dots_per_meter = static_cast<int>(std::lround(dpi / 0.0254));
    out.setDotsPerMeterX(dots_per_meter);
    out.setDotsPerMeterY(dots_per_meter);
    // For PNG, Qt takes quality as a choice of compression: it changes the file's size, not the
    // picture.
    if (!out.save(path, "PNG", quality)) {
        if (error) {
            *error = QStringLiteral("could not write %1").arg(path);
        }
        return false;
    }
    return true;
}

} // namespace zal
