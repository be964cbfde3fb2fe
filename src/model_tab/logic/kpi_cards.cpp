/*
 * Reads the two entry fields, forms the card texts and marks how a run's figures moved. The
 * reading functions replace unusable text by a number the calculation can work with, so no input
 * error is reported from here. KpiTrends holds the only state: the first figures after a reset,
 * which later updates are compared with.
 */
#include "model_tab/logic/kpi_cards.h"

#include "engine/coerce.h"
#include "model_tab/logic/sheet_format.h"

#include <algorithm>
#include <cmath>

namespace zal {

double read_days(const QString& text) {
    const double d = _f(text.toStdString(), 1.0);
    return d <= 0.0 ? 1.0 : d;
}

double read_indirect_labor(const QString& text) {
    return std::max(0.0, _f(text.toStdString(), 0.0));
}

double productivity(const LineResult& result, double indirect_labor) {
    // Negative indirect labor is cut to 0 here too, so the result does not depend on the caller
    // having used read_indirect_labor.
    const double labor = std::max(0.0, result.operators_required + std::max(0.0, indirect_labor));
    return labor > 0.0 ? result.line_throughput_phour / labor : 0.0;
}

KpiTexts kpi_texts(const LineResult& result, double indirect_labor) {
    KpiTexts t;
    t.scheduled_hours = format_grouped(result.hours_per_day, 2);
    t.throughput = format_grouped(result.line_throughput_horizon, 0) + QStringLiteral(" pcs");
    t.per_hour = format_grouped(result.line_throughput_phour, 0) + QStringLiteral(" pcs/hour");
    t.operators = format_grouped(result.operators_required, 2);
    t.productivity = format_grouped(productivity(result, indirect_labor), 4);
    t.bottleneck = result.bottleneck
                       ? QStringLiteral("Operation # %1").arg(result.bottleneck->op_num)
                       : QStringLiteral("-");
    return t;
}

QString trend_mark(Trend t) {
    switch (t) {
    case Trend::up:
        return QStringLiteral("\u25B2");
    case Trend::down:
        return QStringLiteral("\u25BC");
    case Trend::none:
        break;
    }
    return {};
}

QString trend_colour(Trend t) {
    switch (t) {
    case Trend::up:
        return QString::fromLatin1(palette::GAIN_GREEN);
    case Trend::down:
        return QString::fromLatin1(palette::LOSS_RED);
    case Trend::none:
        break;
    }
    return QString::fromLatin1(palette::TREND_NEUTRAL);
}

Trend compare_to_baseline(double value, double base) {
    // The fixed minimum keeps a band around a base of 0, where the relative part vanishes. A base
    // of 1000 has a band of 0.1: 1000.05 gives none, 1000.2 gives up.
    const double tol = std::max(0.000001, std::fabs(base) * 0.0001);
    if (value > base + tol) {
        return Trend::up;
    }
    if (value < base - tol) {
        return Trend::down;
    }
    return Trend::none;
}

std::array<Trend, 4> KpiTrends::update(const KpiFigures& now) {
    // The first run has nothing to compare with. Since the baseline then stays put, small changes
    // over several runs add up instead of being lost in the tolerance.
    if (!baseline_) {
        baseline_ = now;
        return {Trend::none, Trend::none, Trend::none, Trend::none};
    }
    const KpiFigures& b = *baseline_;
    return {compare_to_baseline(now.throughput, b.throughput), compare_to_baseline(now.tph, b.tph),
            compare_to_baseline(now.operators, b.operators),
            compare_to_baseline(now.productivity, b.productivity)};
}

} // namespace zal
