#include "report_windows/capacity/capacity_chart.h"

#include "reports/text_format.h"

#include <algorithm>

namespace zal::capacity {

namespace {

const QColor BAR_COLOUR(0x4A, 0x7F, 0xC1);
const QColor BOTTLENECK_COLOUR(0xD6, 0x2B, 0x2B);
const QColor THROUGHPUT_COLOUR(0x22, 0x22, 0x22);
const QColor DEMAND_COLOUR(0xE0, 0x8A, 0x00);

// Beyond this many operations only every k-th gets a label on the axis.
constexpr int MAX_TICK_LABELS = 40;

QString pcs(double v) {
    return QString::fromStdString(reports::format_grouped(v, 0)) + QStringLiteral(" pcs");
}

} // namespace

CapacityChart::CapacityChart(QWidget* parent) : QCustomPlot(parent) {
    setAccessibleName(QStringLiteral("Output at full load chart"));
    setBackground(Qt::white);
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
    plot(nullptr);
}

QSize CapacityChart::sizeHint() const {
    return {900, 280};
}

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
            for (int j = n; j-- > 0;) {
                if (a->operations[static_cast<std::size_t>(j)].bn_flag == 1) {
                    highlighted_ = j;
                    break;
                }
            }
        }
        const int every = std::max(1, (n + MAX_TICK_LABELS - 1) / MAX_TICK_LABELS);
        for (int j = 0; j < n; ++j) {
            const auto& c = a->operations[static_cast<std::size_t>(j)];
            (j == highlighted_ ? bx : x).push_back(j);
            (j == highlighted_ ? by : y).push_back(c.full_load_output);
            if (j % every == 0) {
                ticker->addTick(j, QString::number(c.op_num));
            }
            top = std::max(top, c.full_load_output);
        }
        bar_count_ = n;
    }
    bars_->setData(x, y, true);
    bottleneck_->setData(bx, by, true);
    xAxis->setTicker(ticker);
    xAxis->setRange(-0.6, std::max(1, bar_count_) - 0.4);

    const double lt = a ? a->line_throughput : 0.0;
    throughput_line_->setVisible(any);
    throughput_label_->setVisible(any);
    const bool demand = any && a->demand.has_value();
    demand_line_->setVisible(demand);
    demand_label_->setVisible(demand);
    if (any) {
        top = std::max(top, lt);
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
        const double target = *a->demand * a->days;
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
    yAxis->setRange(0, top > 0 ? top * 1.12 : 1.0);
    replot();
}

QImage CapacityChart::render_image(int width, int height, double scale) {
    return toPixmap(width, height, scale).toImage();
}

} // namespace zal::capacity
