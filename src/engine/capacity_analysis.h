#pragma once

#include "engine/line_computation.h"

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Capacity against demand: where the line is held and will be held next, what one change at one
// operation brings, and the equipment that meets a demand. Every figure is what the serial line
// computation gives on a changed copy of the line, so it is what the model tab would show after
// that change: to the last bit where the change is at most 64 operations from the end of the
// line, and within a billionth of it further up, where the change is carried down the line by
// the slopes of the operations it passes (engine/line_transfer.h) instead of a rerun. Piece
// quantities cover the whole horizon, as the computation's do.

namespace zal {

// One change to one operation, tried alone.
enum class Lever { equipment, cycle_time, uptime, scrap, rework, setup_time };

inline constexpr std::array<Lever, 6> LEVERS = {Lever::equipment, Lever::cycle_time,
                                                Lever::uptime,    Lever::scrap,
                                                Lever::rework,    Lever::setup_time};

// "+1 equipment", "cycle time -10 %", "uptime +5 points", "scrap halved", "rework halved",
// "setup time halved".
std::string_view lever_text(Lever lever);

// The operation with the lever applied.
OperationInput apply_lever(OperationInput op, Lever lever);

// The horizon as the model tab reads its days field: 0, negative or not a number is one day.
double analysis_days(double days);

// What an operation passes on when it receives exactly its net capacity K:
// K x uptime x (1 - rework - scrap), at least 0.
double full_load_output(const OperationInput& op, double net_capacity);

// Operators an operation staffs, as the computation counts them:
// equipment x operators per equipment x shifts, at least 0.
double operators_of(const OperationInput& op);

struct OperationCapacity {
    long long op_num = 0;
    std::string op_name;
    double full_load_output = 0.0;
    double utilization = 0.0; // the load: (received + rework) / net capacity
    // What the operation must pass on for the line to keep today's throughput: today's
    // throughput divided by the yield (1 - scrap) of every later operation; none where a later
    // operation scraps everything.
    std::optional<double> required_output;
    // Full-load output / required output - 1; none without a required output or when the line
    // passes nothing.
    std::optional<double> headroom;
    int bn_flag = 0;
    int constraint_rank = 0; // 1 where the line is held, 2 where it is held next, ...
};

struct LeverOutcome {
    std::size_t op_index = 0; // position in the line
    Lever lever = Lever::equipment;
    double throughput = 0.0;      // the line's throughput with this change alone
    double gain = 0.0;            // against today's throughput
    double operators_added = 0.0; // operators the change adds to the line's staffing
    // The throughput with the change over the operators the line then needs; none without
    // operators.
    std::optional<double> throughput_per_operator;
};

struct EquipmentAddition {
    long long op_num = 0;
    std::string op_name;
    long long added = 0;
};

struct EquipmentPlan {
    std::vector<EquipmentAddition> additions; // operations that get equipment, in line order
    double throughput = 0.0;                  // one computation of the line with all of it
    bool met = false;
    // The operation that holds the line when the demand is not met: the one with the lowest
    // output at full load (first in line order); none when met or without operations.
    std::optional<Bottleneck> holding_operation;
    // Set when even equipment everywhere, until every operation's output at full load is ten
    // times the demand (at most MAX_ADDED_PER_OPERATION more each), falls short. The additions
    // are then those of that line that raise its throughput.
    bool equipment_cannot_meet = false;
};

struct CapacityAnalysis {
    double days = 1.0;
    double hours_per_day = 0.0;
    double line_throughput = 0.0;
    double operators_required = 0.0;
    std::optional<Bottleneck> bottleneck;
    std::optional<double> demand; // pieces per day; none for a demand of 0 or below
    std::optional<double> takt_time_sec;
    std::optional<bool> demand_met;
    std::optional<double> gap;                 // pieces short over the horizon
    std::vector<OperationCapacity> operations; // in line order
    std::vector<std::size_t> constraint_order; // positions in `operations`, held first
    std::vector<LeverOutcome> levers;          // every operation and lever, in line order
    // Gains of at least MIN_GAIN_PCS pieces and MIN_GAIN_PERCENT of today's throughput, so
    // that both show as non-zero at one decimal: best first.
    std::vector<LeverOutcome> improvements;
    std::vector<LeverOutcome> lowering_levers;   // losses as large, in line order
    std::optional<EquipmentPlan> equipment_plan; // with a demand only
};

// The smallest change of throughput that counts as a gain or a loss, in pieces and in percent of
// today's throughput: anything smaller shows as 0.0 pcs or 0.0 %.
inline constexpr double MIN_GAIN_PCS = 0.05;
inline constexpr double MIN_GAIN_PERCENT = 0.05;

// The most equipment the demand plan adds to one operation.
inline constexpr long long MAX_ADDED_PER_OPERATION = 100000;

// Equipment that meets `target` pieces over the horizon: none when the line meets it today.
// Otherwise every operation is sized at once so that its output at full load covers what it
// must pass on (the target divided by the yield of every later operation), and failing that
// until it is ten times the target; the plan is checked by one computation, and each addition
// is then taken back as far as the line still meets the target, so that removing any one more
// unit makes it fall short. A trial that comes within a ten-millionth of the target is decided
// on the line computed in full.
EquipmentPlan plan_equipment(std::span<const OperationInput> ops, double days, double target);

// Throws std::invalid_argument for a model that is not an object or whose operations are not a
// list of objects, as the computation does.
CapacityAnalysis analyse_capacity(const boost::json::value& model, double days,
                                  std::optional<double> demand);
CapacityAnalysis analyse_capacity(std::span<const OperationInput> ops, double days,
                                  std::optional<double> demand);

// Replaces the demand figures and the equipment plan of `a`, an analysis of the same line over
// the same horizon, keeping the rest: a new demand needs no new levers.
void set_demand(CapacityAnalysis& a, const boost::json::value& model, std::optional<double> demand);
void set_demand(CapacityAnalysis& a, std::span<const OperationInput> ops,
                std::optional<double> demand);

// The analysis as one JSON object with the first `top` improvements; figures that do not apply
// are null.
boost::json::object to_json(const CapacityAnalysis& a, std::size_t top);

} // namespace zal
