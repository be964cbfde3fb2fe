/*
 * Turns a line result into the stacked segments, bar heights, y range and hover text of the
 * throughput chart. chart_segments and bar_totals both walk CHART_SERIES, so the order of that
 * table is the stacking order, and a segment's series number is an index into it. chart_y_top
 * takes its range from the same totals.
 */
#include "model_tab/logic/chart_data.h"

#include "model_tab/logic/sheet_format.h"

#include <algorithm>
#include <cmath>

namespace zal {

std::vector<ChartSegment> chart_segments(const LineResult& result) {
    const auto& rows = result.op_rows;
    // One running height per bar, because the outer loop goes by series and comes back to every
    // bar for each of them.
    std::vector<double> base(rows.size(), 0.0);
    std::vector<ChartSegment> out;
    out.reserve(rows.size() * CHART_SERIES.size());
    for (std::size_t s = 0; s < CHART_SERIES.size(); ++s) {
        const auto field = CHART_SERIES[s].field;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const double v = rows[i].*field;
            if (v > 0.0) {
                out.push_back(ChartSegment{static_cast<int>(i), static_cast<int>(s), rows[i].op_num,
                                           base[i], v});
            }
            base[i] += v;
        }
    }
    return out;
}

std::vector<double> bar_totals(const LineResult& result) {
    std::vector<double> totals;
    totals.reserve(result.op_rows.size());
    for (const auto& row : result.op_rows) {
        double t = 0.0;
        for (const auto& s : CHART_SERIES) {
            t += row.*s.field;
        }
        totals.push_back(t);
    }
    return totals;
}

double _nice_ylim_top(double m) {
    m = std::max(0.0, m);
    if (m <= 0.0) {
        return 1.0;
    }
    // The step follows `m` with the 5 % already added: a tallest bar of 980 arrives as 1029, takes
    // the step of 100 and gives 1100.
    const double step = m <= 1000.0 ? 50.0 : (m <= 5000.0 ? 100.0 : 500.0);
    return std::ceil(m / step) * step;
}

double chart_y_top(const LineResult& result) {
    const auto totals = bar_totals(result);
    const double tallest = totals.empty() ? 0.0 : *std::max_element(totals.begin(), totals.end());
    return _nice_ylim_top(1.05 * tallest);
}

QString hover_note_text(long long op_num, const QString& series_label, double value) {
    return QStringLiteral("Op %1\n%2: %3 pcs")
        .arg(QString::number(op_num), series_label, format_grouped(value, 0));
}

} // namespace zal
