#pragma once

#include "engine/line_computation.h"
#include "reports/phase/delta_change.h"

#include <boost/json/value.hpp>

#include <cstddef>
#include <memory>
#include <vector>

// Cumulative KPIs of the Phase Report: starting from a copy of the baseline model the changes
// are applied one at a time in list order, and after each one the line is computed with a
// one-day horizon. The KPIs stored on a change therefore describe the line with that change and
// every change above it applied. Phases play no part here; list order alone decides.

namespace zal::phase {

// The report's KPIs of one line. Productivity is pieces per operator-hour here (the model tab
// and the playbook define their own).
struct Kpis {
    double pcs_per_day = 0.0;  // line_throughput_horizon for the given horizon
    double pcs_per_hour = 0.0; // pcs_per_day / hours_per_day; 0 without hours
    double operators_required = 0.0;
    double productivity = 0.0;  // pcs_per_day / (operators x hours); 0 when not positive
    double hours_per_day = 0.0; // scheduled hours of the line result

    bool operator==(const Kpis&) const = default;
};

// KPIs of a line result: a missing or non-finite entry counts as 0, and pcs_per_hour and
// productivity are 0 when their divisor is not positive.
Kpis kpis_from_line(const LineResult& line);

// KPIs of a model record, computed by the engine's serial line computation on its
// "operations" (alias keys are not translated for it). A model the computation cannot read
// (not a record, or operations that are not a list of records) gives all zeros.
Kpis _compute_kpis(const boost::json::value& model, double days = 1.0);

// Applies one change to a model record in place: the first operation (located as
// _extract_operations does) whose number equals the change's op_num is removed for a removed
// operation, renamed for a rename, or gets `after` under the key the field's candidates find
// (the field key itself when none). An added operation's record is inserted at its number's
// place: before the first operation with a larger number, at the end when there is none (a
// model without an operations list gets one). A change whose operation is not found, or whose
// field is empty, changes nothing.
void _apply_change(boost::json::value& model, const DeltaChange& change);

// A working line that changes are applied to one after another, as _apply_change does to a
// copy of the snapshot, with the KPIs of the line as it stands at any point. A step costs one
// line computation: only the operation a change touches is read again. The snapshot is never
// modified and must outlive the line.
class CumulativeLine {
public:
    explicit CumulativeLine(const boost::json::value& snapshot);
    ~CumulativeLine();
    CumulativeLine(const CumulativeLine&) = delete;
    CumulativeLine& operator=(const CumulativeLine&) = delete;

    void apply(const DeltaChange& change);
    Kpis kpis() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Stores a KPI tuple in a change: throughput_hr and pcs_per_day get pcs_per_day.
void store_kpis(DeltaChange& change, const Kpis& k);
// Sets the six KPI fields to null, as on a change that carries no figures.
void clear_kpis(DeltaChange& change);

// The cumulative recomputation over the whole list, in list order: every change gets the KPIs
// of the line with it and all changes above it applied (an added operation with it inserted).
// Without a snapshot (a list read from a CSV file) the changes keep the KPIs they carry.
// The snapshot is never modified. Costs one line computation per change; see bench/reports.
void recompute_cumulative_kpis(const boost::json::value* baseline_snapshot,
                               std::vector<DeltaChange>& changes);

// One reorder step of a drag: moves the change at `from` to `to` (both clamped into the list),
// renumbers the list and recomputes the KPIs. Returns false (and does nothing) when the two
// positions are the same.
bool move_change(std::vector<DeltaChange>& changes, std::size_t from, std::size_t to,
                 const boost::json::value* baseline_snapshot);

} // namespace zal::phase
