/*
 * Draws one output bar per operation with labelled horizontal lines for throughput and demand, and
 * keeps the labels readable at the size being laid out. `plot` copies what it needs from the
 * analysis into the plot items and members, then replots. Each layout goes through `updateLayout`,
 * which thins the operation numbers to the axis's width and then places the line labels from the
 * stored values, so resizing needs no analysis. Setting `label_every_` to zero makes the next
 * layout choose the numbers afresh.
 */
#include "report_windows/capacity/capacity_chart.h"

#include "reports/text_format.h"
#include "widgets/ui_scale.h"

#include <algorithm>
#include <cmath>

namespace zal::capacity {

namespace {

const QColor BAR_COLOUR(0x4A, 0x7F, 0xC1);
const QColor BOTTLENECK_COLOUR(0xD6, 0x2B, 0x2B);
const QColor THROUGHPUT_COLOUR(0x22, 0x22, 0x22);
const QColor DEMAND_COLOUR(0xE0, 0x8A, 0x00);

// Room between two operation numbers on the axis and between the two line labels, in pixels.
constexpr int LABEL_GAP = 8;
constexpr int LINE_LABEL_GAP = 2;

QString pcs(double v) {
    return QString::fromStdString(reports::format_grouped(v, 0)) + QStringLiteral(" pcs");
}

} // namespace

CapacityChart::CapacityChart(QWidget* parent) : QCustomPlot(parent) {
    setAccessibleName(QStringLiteral("Output at full load chart"));
    setBackground(Qt::white);
    // A QCPBars has one brush for all its bars, so the red bar needs a series of its own on the
    // same axes. The plot owns both series and the items created below.
    bars_ = new QCPBars(xAxis, yAxis);
    bars_->setBrush(BAR_COLOUR);
    bars_->setPen(Qt::NoPen);
    bars_->setWidth(0.7);
    bars_->setName(QStringLiteral("Output at full load"));
    bottleneck_ = new QCPBars(xAxis, yAxis);
    bottleneck_->setBrush(BOTTLENECK_COLOUR);
    bottleneck_->setPen(Qt::NoPen);
    bottleneck_->setWidth(0.7);
    bottleneck_->setName(QStringLiteral("Current bottleneck"));

    // Fills the members passed by reference, so both lines are set up alike. A label's x is a
    // share of the axis rect's width and its y a plot value: it stays near the right edge for any
    // number of bars, yet follows its line's height.
    auto line = [this](QCPItemStraightLine*& item, QCPItemText*& label, const QColor& c,
                       Qt::PenStyle style) {
        item = new QCPItemStraightLine(this);
        item->setPen(QPen(c, 2, style));
        label = new QCPItemText(this);
        label->setColor(c);
        label->setPositionAlignment(Qt::AlignRight | Qt::AlignBottom);
        label->position->setTypeX(QCPItemPosition::ptAxisRectRatio);
        label->position->setTypeY(QCPItemPosition::ptPlotCoords);
        QFont f = font();
        f.setBold(true);
        label->setFont(f);
        // Readable where it crosses a bar.
        label->setBrush(QColor(255, 255, 255, 215));
        label->setPadding(QMargins(4, 1, 4, 1));
    };
    line(throughput_line_, throughput_label_, THROUGHPUT_COLOUR, Qt::SolidLine);
    line(demand_line_, demand_label_, DEMAND_COLOUR, Qt::DashLine);

    xAxis->setLabel(QStringLiteral("Operation"));
    yAxis->setLabel(QStringLiteral("Pieces over the horizon"));
    xAxis->grid()->setVisible(false);
    // Has to come last: `plot` sets data and visibility on the series and items made above.
    plot(nullptr);
}

QSize CapacityChart::sizeHint() const {
    return ui_px(QSize(900, 280));
}

// `a` may be null and is read only during this call. Later layouts work from the copied labels and
// values.
void CapacityChart::plot(const CapacityAnalysis* a) {
    QVector<double> x, y, bx, by;
    auto ticker = QSharedPointer<QCPAxisTickerText>::create();
    double top = 0.0;
    bar_count_ = 0;
    highlighted_ = -1;
    const bool any = a && !a->operations.empty();
    if (any) {
        const auto n = static_cast<int>(a->operations.size());
        // The computation's bottleneck is the last flagged operation.
        if (a->bottleneck) {
            // Searching from the end finds the last flag first: with flags 1, 0, 1, 0 the
            // highlighted position is 2.
            for (int j = n; j-- > 0;) {
                if (a->operations[static_cast<std::size_t>(j)].bn_flag == 1) {
                    highlighted_ = j;
                    break;
                }
            }
        }
        for (int j = 0; j < n; ++j) {
            // Each position goes into just one of the two series, so the red bar replaces the blue
            // one instead of covering it.
            const auto& c = a->operations[static_cast<std::size_t>(j)];
            (j == highlighted_ ? bx : x).push_back(j);
            (j == highlighted_ ? by : y).push_back(c.full_load_output);
            top = std::max(top, c.full_load_output);
        }
        bar_count_ = n;
    }
    op_labels_.clear();
    if (any) {
        for (const auto& c : a->operations) {
            op_labels_.push_back(QString::number(c.op_num));
        }
    }
    label_every_ = 0; // the next layout picks the labels that fit
    // Positions were added in ascending order, so `true` can tell QCustomPlot that the data is
    // already sorted.
    bars_->setData(x, y, true);
    bottleneck_->setData(bx, by, true);
    xAxis->setTicker(ticker);
    // Bars are centred on whole numbers and 0.7 wide, so ten bars get the range -0.6 to 9.6 with a
    // margin at both ends. Without bars the range is still -0.6 to 0.6, not empty.
    xAxis->setRange(-0.6, std::max(1, bar_count_) - 0.4);

    const double lt = a ? a->line_throughput : 0.0;
    throughput_value_ = lt;
    demand_value_.reset();
    throughput_line_->setVisible(any);
    throughput_label_->setVisible(any);
    const bool demand = any && a->demand.has_value();
    demand_line_->setVisible(demand);
    demand_label_->setVisible(demand);
    if (any) {
        top = std::max(top, lt);
        // A straight line item runs on past both its points, so two different x values at one
        // height are enough to cross the whole plot.
        throughput_line_->point1->setCoords(0, lt);
        throughput_line_->point2->setCoords(1, lt);
        throughput_label_->position->setCoords(0.99, lt);
        throughput_label_->setText(QStringLiteral("Line throughput ") + pcs(lt));
    }
    QString description = QStringLiteral("No operations");
    if (any) {
        description = QStringLiteral("Output at full load of %1 operations, up to %2; line "
                                     "throughput %3")
                          .arg(bar_count_)
                          .arg(pcs(top), pcs(lt));
    }
    if (demand) {
        // The demand is multiplied by the days to match the bars' scale: 200 over 5 days puts the
        // line at 1000.
        const double target = *a->demand * a->days;
        demand_value_ = target;
        top = std::max(top, target);
        demand_line_->point1->setCoords(0, target);
        demand_line_->point2->setCoords(1, target);
        demand_label_->position->setCoords(0.99, target);
        demand_label_->setText(QStringLiteral("Demand ") + pcs(target));
        description += QStringLiteral("; demand ") + pcs(target);
    }
    if (highlighted_ >= 0) {
        const auto& c = a->operations[static_cast<std::size_t>(highlighted_)];
        description += QStringLiteral("; bottleneck %1 %2 in red")
                           .arg(c.op_num)
                           .arg(QString::fromStdString(c.op_name));
    }
    setAccessibleDescription(description);
    // `top` now covers bars, throughput and demand. The extra 12% leaves room above the highest,
    // 560 for a top of 500, and a top of zero gets a range of 1 because an empty one could not be
    // drawn.
    yAxis->setRange(0, top > 0 ? top * 1.12 : 1.0);
    replot();
}

QImage CapacityChart::render_image(int width, int height, double scale) {
    // The image's layout fits the number step and the label places to `width` and `height`, so the
    // window's own have to be worked out again afterwards.
    QImage image = toPixmap(width, height, scale).toImage();
    // Back to the window's own size for what it shows next.
    label_every_ = 0;
    replot();
    return image;
}

// The order matters: fitting needs the axis width from the first layout, and the labels need the
// final axis geometry to turn values into pixels. The layout is repeated at most once.
void CapacityChart::updateLayout() {
    QCustomPlot::updateLayout();
    if (fit_axis_labels()) {
        QCustomPlot::updateLayout(); // the ticks are set up during the layout
    }
    place_labels();
}

// Returns true only when it has replaced the ticker, which tells the caller to lay out again.
bool CapacityChart::fit_axis_labels() {
    const int n = static_cast<int>(op_labels_.size());
    const double width = axisRect()->width();
    if (n == 0 || width <= 0) {
        return false;
    }
    const QFontMetrics fm(xAxis->tickLabelFont());
    int widest = 0;
    for (const auto& t : op_labels_) {
        widest = std::max(widest, fm.horizontalAdvance(t));
    }
    // Bars sit one unit apart across the axis's range.
    const double per_bar = width / xAxis->range().size();
    // With 51 bars the range is 51.2, so 512 pixels give 10 per bar. A widest number of 24 pixels
    // plus the gap of 8 needs 3.2 bars, rounded up to 4, and positions 0, 4, 8 and so on are
    // labelled.
    const int every = std::max(1, static_cast<int>(std::ceil((widest + LABEL_GAP) / per_bar)));
    // `every` is at least 1, so a stored zero never matches and the ticker is rebuilt.
    if (every == label_every_) {
        return false;
    }
    label_every_ = every;
    auto ticker = QSharedPointer<QCPAxisTickerText>::create();
    for (int j = 0; j < n; j += every) {
        ticker->addTick(j, op_labels_[static_cast<std::size_t>(j)]);
    }
    xAxis->setTicker(ticker);
    return true;
}

// Starts from the default places each time, since an earlier layout may have turned one label
// below its line or lifted the other.
void CapacityChart::place_labels() {
    // Each label sits above its line, at the right.
    for (auto* l : {throughput_label_, demand_label_}) {
        l->setPositionAlignment(Qt::AlignRight | Qt::AlignBottom);
    }
    throughput_label_->position->setCoords(0.99, throughput_value_);
    if (!demand_value_ || !demand_label_->visible()) {
        return;
    }
    demand_label_->position->setCoords(0.99, *demand_value_);
    // Close lines: the upper label stays above its line, the lower one goes below its own, or,
    // without room there, both go above with the upper one lifted clear of the lower one.
    const bool demand_higher = *demand_value_ >= throughput_value_;
    QCPItemText* upper = demand_higher ? demand_label_ : throughput_label_;
    QCPItemText* lower = demand_higher ? throughput_label_ : demand_label_;
    const double upper_value = demand_higher ? *demand_value_ : throughput_value_;
    const double lower_value = demand_higher ? throughput_value_ : *demand_value_;
    // Pixel y grows downwards, so the higher value has the smaller y and the difference below is
    // not negative.
    const double y_upper = yAxis->coordToPixel(upper_value);
    const double y_lower = yAxis->coordToPixel(lower_value);
    const double h = QFontMetrics(lower->font()).height() + lower->padding().top() +
                     lower->padding().bottom() + LINE_LABEL_GAP;
    if (y_lower - y_upper >= h) {
        return;
    }
    // Aligned to its top, the label hangs below its line, which is possible only while it ends
    // above the axis rect's bottom.
    if (y_lower + h <= axisRect()->bottom()) {
        lower->setPositionAlignment(Qt::AlignRight | Qt::AlignTop);
        return;
    }
    // With lines at 100 and 110 and `h` at 18, the upper label's lower edge moves to 92, clear of
    // the lower label above 110. The pixel is turned back into a value because the label's y is a
    // plot coordinate.
    upper->position->setCoords(0.99, yAxis->pixelToCoord(std::min(y_upper, y_lower - h)));
}

QRectF CapacityChart::throughput_label_rect() const {
    if (!throughput_label_->visible()) {
        return {};
    }
    return QRectF(throughput_label_->topLeft->pixelPosition(),
                  throughput_label_->bottomRight->pixelPosition());
}

QRectF CapacityChart::demand_label_rect() const {
    if (!demand_label_->visible()) {
        return {};
    }
    return QRectF(demand_label_->topLeft->pixelPosition(),
                  demand_label_->bottomRight->pixelPosition());
}

QStringList CapacityChart::axis_labels() const {
    QStringList out;
    // The ticks are kept in a map sorted by position, so the numbers come out in line order.
    // Another kind of ticker gives an empty list.
    if (const auto t = xAxis->ticker().dynamicCast<QCPAxisTickerText>()) {
        for (auto it = t->ticks().cbegin(); it != t->ticks().cend(); ++it) {
            out << it.value();
        }
    }
    return out;
}

} // namespace zal::capacity
