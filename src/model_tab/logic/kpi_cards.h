#pragma once

#include "engine/line_computation.h"
#include "reports/palette.h"

#include <QString>

#include <array>
#include <optional>

// The figures of the model tab's KPI strip: how the two entry fields are read, the card
// texts, and the trend marks that compare a run with the first run after a reset.

namespace zal {

// NUMBER OF DAYS: read like a cell (comma as point, "50%" is half a day); unreadable,
// zero or negative text counts one day.
double read_days(const QString& text);
// INDIRECT LABOR: unreadable text counts 0 people, negative counts 0.
double read_indirect_labor(const QString& text);

// Pieces per hour per person, direct and indirect labour together; 0 without labour.
double productivity(const LineResult& result, double indirect_labor);

struct KpiTexts {
    QString scheduled_hours; // "8.00"
    QString throughput;      // "1,287 pcs"
    QString per_hour;        // "161 pcs/hour"
    QString operators;       // "6.00"
    QString productivity;    // "20.1032"
    QString bottleneck;      // "Operation # 20" or "-"
};

KpiTexts kpi_texts(const LineResult& result, double indirect_labor);

// The four traced figures, unrounded, in card order.
struct KpiFigures {
    double throughput = 0.0;
    double tph = 0.0;
    double operators = 0.0;
    double productivity = 0.0;
};

enum class Trend { none, up, down };

// "▲", "▼" or empty, and the colour a mark is shown in.
QString trend_mark(Trend t);
QString trend_colour(Trend t);

// `value` against `base`, with a tolerance of 0.01 % of the base (at least 0.000001).
Trend compare_to_baseline(double value, double base);

// The trend baseline: empty after a reset, set by the next update, compared against by
// every later one without moving.
class KpiTrends {
public:
    void reset() { baseline_.reset(); }
    // Marks for throughput, per hour, operators and productivity.
    std::array<Trend, 4> update(const KpiFigures& now);
    const std::optional<KpiFigures>& baseline() const { return baseline_; }

private:
    std::optional<KpiFigures> baseline_;
};

} // namespace zal
