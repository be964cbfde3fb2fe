#pragma once

#include "engine/line_computation.h"
#include "reports/palette.h"

#include <QString>

#include <array>
#include <vector>

// What the throughput chart draws, worked out from a line result without any widget: the
// six stacked series, their segments and the y range.

namespace zal {

struct ChartSeries {
    const char* label;  // legend text and hover label
    const char* colour; // fill, "#rrggbb"
    double OperationResult::*field;
};

// Bottom to top.
inline constexpr std::array<ChartSeries, 6> CHART_SERIES = {{
    {"throughput", palette::THROUGHPUT_LILAC, &OperationResult::throughput},
    {"scrap", palette::LOSS_RED, &OperationResult::scrap},
    {"rework", palette::REWORK_BLUE, &OperationResult::rework},
    {"inefficiency", palette::INEFFICIENCY_YELLOW, &OperationResult::inefficiency_loss},
    {"availcapacity", palette::GAIN_GREEN, &OperationResult::availcapacity},
    {"setups", palette::SETUP_ORANGE, &OperationResult::setup_loss},
}};

// Half the width of a bar, in bar positions (bars stand at 0 .. n-1).
inline constexpr double CHART_BAR_HALF_WIDTH = 0.4;

// One drawn segment with a value above 0: bar `bar` of series `series`, from `bottom` to
// `bottom + value`.
struct ChartSegment {
    int bar = 0;
    int series = 0;
    long long op_num = 0;
    double bottom = 0.0;
    double value = 0.0;
    double top() const { return bottom + value; }
};

// The segments in drawing order: series by series, bars left to right within a series.
std::vector<ChartSegment> chart_segments(const LineResult& result);

// Height of every bar: the six series stacked.
std::vector<double> bar_totals(const LineResult& result);

// Upper end of the y range for a tallest stack of `m`: 1.0 for nothing, otherwise `m`
// rounded up to a step of 50 (up to 1000), 100 (up to 5000) or 500.
double _nice_ylim_top(double m);

// The top of the y range for a result: _nice_ylim_top of 1.05 times the tallest bar.
double chart_y_top(const LineResult& result);

// "Op 20\nrework: 68 pcs"
QString hover_note_text(long long op_num, const QString& series_label, double value);

} // namespace zal
