/*
 * Draws one bar per model at x = 0, 1, 2 and so on, in the order of the session's rows. The
 * constructor creates the two bar sets, the demand line and its label once; plot() refills them
 * and rebuilds the notes that stand in for missing figures. The counts, labels and demand value
 * kept beside the drawing describe the last plot() call. The same pass also builds a spoken
 * description of the chart.
 */
#include "report_windows/comparison/comparison_chart.h"

#include "reports/text_format.h"
#include "widgets/theme.h"
#include "widgets/ui_scale.h"

#include <QLocale>

#include <algorithm>

namespace zal::comparison {

namespace {

const QColor BAR_COLOUR = hex(palette::COMPARE_BAR);
const QColor BASE_BAR_COLOUR = hex(palette::COMPARE_BASE_BAR);
const QColor DEMAND_COLOUR = hex(palette::DEMAND_ORANGE);

QString pcs(double v) {
    return QString::fromStdString(reports::format_grouped(v, 0)) + QStringLiteral(" pcs");
}

} // namespace

ComparisonChart::ComparisonChart(QWidget* parent) : QCustomPlot(parent) {
    setAccessibleName(QStringLiteral("Throughput per model chart"));
    setBackground(Qt::white);
    // Both sets share the axes but never an x position, so they need no grouping. A width of 0.6
    // on positions one unit apart leaves a gap of 0.4 between bars.
    auto bars = [this](const QColor& c, const QString& name) {
        auto* b = new QCPBars(xAxis, yAxis);
        b->setBrush(c);
        b->setPen(Qt::NoPen);
        b->setWidth(0.6);
        b->setName(name);
        return b;
    };
    bars_ = bars(BAR_COLOUR, QStringLiteral("Throughput"));
    base_bar_ = bars(BASE_BAR_COLOUR, QStringLiteral("Base model"));
    demand_line_ = new QCPItemStraightLine(this);
    demand_line_->setPen(QPen(DEMAND_COLOUR, 2, Qt::DashLine));
    demand_label_ = new QCPItemText(this);
    demand_label_->setColor(DEMAND_COLOUR);
    demand_label_->setPositionAlignment(Qt::AlignRight | Qt::AlignBottom);
    // Mixed coordinates: x is a fraction of the plot's width and y a value on the axis, so the
    // label stays at the right edge while following the demand's height.
    demand_label_->position->setTypeX(QCPItemPosition::ptAxisRectRatio);
    demand_label_->position->setTypeY(QCPItemPosition::ptPlotCoords);
    QFont f = font();
    f.setBold(true);
    demand_label_->setFont(f);
    // A mostly opaque white ground keeps the text readable where it crosses a bar.
    demand_label_->setBrush(QColor(255, 255, 255, 215));
    demand_label_->setPadding(QMargins(4, 1, 4, 1));
    xAxis->grid()->setVisible(false);
    // Pieces with thousands separated, as the table writes them.
    QLocale grouped(QLocale::English, QLocale::UnitedStates);
    grouped.setNumberOptions(QLocale::DefaultNumberOptions);
    setLocale(grouped);
    // Fixed notation, as the default format may switch to powers of ten for large counts.
    yAxis->setNumberFormat(QStringLiteral("f"));
    yAxis->setNumberPrecision(0);
    yAxis->setLabel(QStringLiteral("Pieces over the horizon"));
    // Comes last because plot() uses every item created above; it gives the empty chart its ranges
    // and hides the demand.
    plot(ComparisonSession{});
}

QSize ComparisonChart::sizeHint() const {
    return ui_px(QSize(900, 260));
}

void ComparisonChart::plot(const ComparisonSession& s) {
    QVector<double> x, y, bx, by;
    auto ticker = QSharedPointer<QCPAxisTickerText>::create();
    labels_.clear();
    bar_count_ = 0;
    // removeItem() deletes the note, so the stored pointers are dangling until the list is cleared
    // just below.
    for (auto* note : notes_) {
        removeItem(note);
    }
    notes_.clear();
    double top = 0.0;
    QStringList spoken;
    for (std::size_t i = 0; i < s.rows.size(); ++i) {
        const auto& row = s.rows[i];
        const auto name = QString::fromStdString(row.name);
        labels_ << name;
        // Every row gets a tick, with or without figures, so position i always stands for row i.
        ticker->addTick(static_cast<double>(i), name);
        if (!row.figures) {
            // Where the bar would stand, so the gap does not read as a throughput of 0.
            auto* note = new QCPItemText(this);
            note->setText(QStringLiteral("no figures"));
            note->setColor(hex(palette::PROBLEM_RED));
            note->setPositionAlignment(Qt::AlignHCenter | Qt::AlignBottom);
            note->position->setTypeX(QCPItemPosition::ptPlotCoords);
            note->position->setTypeY(QCPItemPosition::ptAxisRectRatio);
            // The ratio counts from the top of the plot, so 0.97 is just above the x axis whatever
            // the value range is.
            note->position->setCoords(static_cast<double>(i), 0.97);
            notes_.push_back(note);
            spoken << name + QStringLiteral(" no figures");
            continue;
        }
        const double v = row.figures->line_throughput_horizon;
        const bool base = row.name == s.base;
        (base ? bx : x).push_back(static_cast<double>(i));
        (base ? by : y).push_back(v);
        top = std::max(top, v);
        ++bar_count_;
        spoken << name + QStringLiteral(" ") + pcs(v);
    }
    // The flag says the keys are already sorted. That holds because i only rises, even when rows
    // are skipped or go to the other set.
    bars_->setData(x, y, true);
    base_bar_->setData(bx, by, true);
    xAxis->setTicker(ticker);
    // Leaves 0.6 on either side of the outer bars' centres: three rows give -0.6 to 2.6. No rows
    // are treated as one, giving -0.6 to 0.6, so the range never collapses.
    xAxis->setRange(-0.6, static_cast<double>(std::max<std::size_t>(1, s.rows.size())) - 0.4);

    demand_.reset();
    const bool demand = s.demand && !s.rows.empty();
    demand_line_->setVisible(demand);
    demand_label_->setVisible(demand);
    QString description = s.rows.empty() ? QStringLiteral("No models")
                                         : QStringLiteral("Throughput over the horizon: ") +
                                               spoken.join(QStringLiteral("; "));
    if (demand) {
        // The demand is per day while the bars cover the horizon: 500 a day over 20 days puts the
        // line at 10,000.
        const double target = *s.demand * s.days;
        demand_ = target;
        top = std::max(top, target);
        // A straight item runs on past its points in both directions, so equal heights give a
        // level line across the plot and the x values 0 and 1 merely have to differ.
        demand_line_->point1->setCoords(0, target);
        demand_line_->point2->setCoords(1, target);
        demand_label_->position->setCoords(0.99, target);
        demand_label_->setText(QStringLiteral("Demand ") + pcs(target));
        description += QStringLiteral("; demand ") + pcs(target);
    }
    setAccessibleDescription(description);
    // 12 percent of headroom leaves space for the demand label above its line: a top of 10,000
    // gives an axis to 11,200. If nothing is above 0 the axis runs to 1, as a range needs some
    // height.
    yAxis->setRange(0, top > 0 ? top * 1.12 : 1.0);
    replot();
}

} // namespace zal::comparison
