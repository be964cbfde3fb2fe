/*
 * Draws a simulation result as stacked horizontal bars with QCustomPlot. plot() turns the result's
 * fractions into percentages, loads the four series, records the labels and the bottleneck's
 * place, and replots with an empty ticker. The labels are picked afterwards in updateLayout(),
 * since the number that fits depends on a height known only once the layout has run. label_every_
 * links the two: plot() zeroes it to force a new choice, and a resize replaces the ticker only
 * when the spacing has to change.
 */
#include "report_windows/dynamics/states_chart.h"

#include "reports/dynamics/dynamics_session.h"
#include "reports/palette.h"
#include "widgets/qt_text.h"
#include "widgets/ui_scale.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace zal::dynamics {

namespace {

// The four states in the colours engineers read them by: green working, amber blocked, blue
// starved, red down.
const QColor WORKING_COLOUR = QColor::fromString(QLatin1StringView(palette::STATE_WORKING));
const QColor BLOCKED_COLOUR = QColor::fromString(QLatin1StringView(palette::STATE_BLOCKED));
const QColor STARVED_COLOUR = QColor::fromString(QLatin1StringView(palette::STATE_STARVED));
const QColor DOWN_COLOUR = QColor::fromString(QLatin1StringView(palette::STATE_DOWN));

// Room between two operation labels down the axis, in pixels.
constexpr int LABEL_GAP = 2;

// Gives number and name, such as "20 Drill", or the number alone when the name is empty.
QString label_of(const OperationDynamics& op) {
    QString t = QString::number(op.op_num);
    if (!op.op_name.empty()) {
        t += QLatin1Char(' ') + to_qstring(op.op_name);
    }
    return t;
}

} // namespace

StatesChart::StatesChart(QWidget* parent) : QCustomPlot(parent) {
    setAccessibleName(QStringLiteral("Operation states chart"));
    setBackground(Qt::white);
    auto bars = [this](QCPBars*& b, const QColor& c, const QString& name) {
        // The plot that owns the axes also owns the bars and deletes them; the members only refer
        // to them.
        b = new QCPBars(yAxis, xAxis); // operations down the side, shares across
        b->setBrush(c);
        b->setPen(QPen(Qt::white, 0.5));
        b->setWidth(0.7);
        b->setName(name);
    };
    bars(working_, WORKING_COLOUR, QStringLiteral("Working"));
    bars(blocked_, BLOCKED_COLOUR, QStringLiteral("Blocked"));
    bars(starved_, STARVED_COLOUR, QStringLiteral("Starved"));
    bars(down_, DOWN_COLOUR, QStringLiteral("Down"));
    // Each series rests on the one before it, which makes the stack: shares of 70, 10, 15 and 5
    // end at 70, 80, 95 and 100.
    blocked_->moveAbove(working_);
    starved_->moveAbove(blocked_);
    down_->moveAbove(starved_);

    // The bars' axis rect starts in row 0. The inserted row pushes it to row 1, which frees row 0
    // for the title and leaves row 2 for the legend.
    plotLayout()->insertRow(0);
    title_ = new QCPTextElement(this, QString(), font());
    plotLayout()->addElement(0, 0, title_);
    legend->setVisible(true);
    // Filling columns first puts the four entries side by side, which keeps the legend low.
    legend->setFillOrder(QCPLegend::foColumnsFirst);
    // The legend goes in a row of its own below the bars, so it never covers one.
    plotLayout()->addElement(2, 0, legend);
    // Rows have a stretch factor of 1 by default, so the legend would otherwise take an equal part
    // of the spare height. The factor must be positive, hence a tiny one rather than 0.
    plotLayout()->setRowStretchFactor(2, 0.001);
    legend->setBorderPen(Qt::NoPen);

    xAxis->setLabel(QStringLiteral("Share of working time (%)"));
    xAxis->setRange(0, 100);
    yAxis->grid()->setVisible(false);
    yAxis->setRangeReversed(true); // the first operation at the top, as in the table
    // Comes last because plot() uses the four series and the title.
    plot(nullptr);
}

QSize StatesChart::sizeHint() const {
    return ui_px(QSize(700, 420));
}

// The result is read during the call and not kept, so the caller may drop it afterwards. Null
// clears the bars, labels and title.
void StatesChart::plot(const SimulationResult* r) {
    QVector<double> keys, w, b, s, d;
    labels_.clear();
    marked_ = -1;
    bar_count_ = r ? static_cast<int>(r->operations.size()) : 0;
    QString description = QStringLiteral("No results yet");
    QString title;
    if (r) {
        for (int j = 0; j < bar_count_; ++j) {
            const auto& op = r->operations[static_cast<std::size_t>(j)];
            keys.push_back(j);
            w.push_back(op.working * 100.0);
            b.push_back(op.blocked * 100.0);
            s.push_back(op.starved * 100.0);
            d.push_back(op.down * 100.0);
            QString label = label_of(op);
            // The bottleneck is optional; without one marked_ stays -1 and no label gets the
            // arrow.
            if (r->bottleneck && static_cast<int>(*r->bottleneck) == j) {
                label = QStringLiteral("▶ ") + label;
                marked_ = j;
            }
            labels_ << label;
        }
        description = QStringLiteral("Working, blocked, starved and down shares of %1 operations")
                          .arg(bar_count_);
        title = QStringLiteral("Operation states");
        if (r->bottleneck && *r->bottleneck < r->operations.size()) {
            const auto& op = r->operations[*r->bottleneck];
            title = QStringLiteral("Dynamic bottleneck ▶ %1 (%2)")
                        .arg(label_of(op), to_qstring(BOTTLENECK_CRITERION));
            description += QStringLiteral("; dynamic bottleneck %1, marked ▶, the %2")
                               .arg(label_of(op), to_qstring(BOTTLENECK_CRITERION));
        }
    }
    // The true promises sorted keys, which holds because they are 0, 1, 2 and so on.
    working_->setData(keys, w, true);
    blocked_->setData(keys, b, true);
    starved_->setData(keys, s, true);
    down_->setData(keys, d, true);
    label_every_ = 0; // the next layout picks the labels that fit
    // Old labels must not outlive their result: with no operations, fit_axis_labels() returns
    // early and this empty ticker stays.
    yAxis->setTicker(QSharedPointer<QCPAxisTickerText>::create());
    // With 5 operations the range is -0.6 to 4.6; a bar reaches 0.35 to either side of its key, so
    // 0.25 stays free at both ends. No operations count as one, which keeps the range from
    // collapsing.
    yAxis->setRange(-0.6, std::max(1, bar_count_) - 0.4);
    title_->setText(title);
    setAccessibleDescription(description);
    replot();
}

void StatesChart::updateLayout() {
    QCustomPlot::updateLayout();
    // The first pass supplies the height to fit against. A second is needed only after a ticker
    // change, as the new labels may need another margin.
    if (fit_axis_labels()) {
        QCustomPlot::updateLayout(); // the ticks are set up during the layout
    }
}

bool StatesChart::fit_axis_labels() {
    const auto n = static_cast<int>(labels_.size());
    const double height = axisRect()->height();
    if (n == 0 || height <= 0) {
        return false;
    }
    // For example, 40 operations span 40.2 units; on 260 pixels that is about 6.5 per bar. Labels
    // needing 16 pixels then give 16 / 6.5, rounded up to 3, so every third one fits.
    const double per_bar = height / yAxis->range().size();
    const double needed = QFontMetrics(yAxis->tickLabelFont()).height() + LABEL_GAP;
    const int every = std::max(1, static_cast<int>(std::ceil(needed / per_bar)));
    // The ticker in place already has this spacing, and returning false spares the second layout.
    if (every == label_every_) {
        return false;
    }
    label_every_ = every;
    auto ticker = QSharedPointer<QCPAxisTickerText>::create();
    for (int j = 0; j < n; ++j) {
        // The bottleneck is always named; its neighbours give way to it.
        const bool near_marked = marked_ >= 0 && j != marked_ && std::abs(j - marked_) < every;
        if (j == marked_ || (j % every == 0 && !near_marked)) {
            ticker->addTick(j, labels_[j]);
        }
    }
    yAxis->setTicker(ticker);
    return true;
}

QStringList StatesChart::axis_labels() const {
    QStringList out;
    // Reads the labels now on the axis, not all of labels_. The ticks are a map sorted by
    // position, which gives the order from the top.
    if (const auto t = yAxis->ticker().dynamicCast<QCPAxisTickerText>()) {
        for (auto it = t->ticks().cbegin(); it != t->ticks().cend(); ++it) {
            out << it.value();
        }
    }
    return out;
}

QString StatesChart::title_text() const {
    return title_->text();
}

} // namespace zal::dynamics
