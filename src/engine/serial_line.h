#pragma once

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Capacity of a serial line: operations are visited in list order, the first one is fed at its
// own capacity and every later one receives what the one before it passed on.

namespace zal {

// One operation's fields after coercion, as the computation reads them.
struct OperationInput {
    long long op_num = 0;
    std::string op_name;
    double equipment_available = 1.0;
    double operators_per_equipment = 1.0;
    double pieces_per_cycle = 1.0;
    double cycle_time_sec = 10.0;
    double availability_hours_per_day = 8.0;
    double shifts_per_day = 1.0;
    double setups_per_day = 0.0;    // floored at 0
    double minutes_per_setup = 0.0; // floored at 0
    double uptime = 1.0;            // fraction 0-1
    double scrap = 0.0;             // fraction 0-1
    double rework = 0.0;            // fraction, at least 0
};

struct OperationResult {
    long long op_num = 0;
    std::string op_name;
    double installed_capacity = 0.0;
    double setup_loss = 0.0;
    double inefficiency_loss = 0.0;
    double scrap = 0.0;
    double rework = 0.0;
    double availcapacity = 0.0;
    double throughput = 0.0;
    double received = 0.0;
    double utilization = 0.0;
    double uptime = 0.0;
    int bn_flag = 0;
};

struct Bottleneck {
    long long op_num = 0;
    std::string op_name;
    bool operator==(const Bottleneck&) const = default;
};

// One operation's figures as plain numbers: the operation is the one at the same place in the
// input, whose number and name the caller already holds.
struct OperationFigures {
    double installed_capacity = 0.0;
    double setup_loss = 0.0;
    double inefficiency_loss = 0.0;
    double scrap = 0.0;
    double rework = 0.0;
    double availcapacity = 0.0;
    double throughput = 0.0;
    double received = 0.0;
    double utilization = 0.0;
    double uptime = 0.0;
    int bn_flag = 0;
};

struct LineFigures {
    double hours_per_day = 0.0;
    double days = 1.0;
    double operators_required = 0.0;
    double line_throughput_horizon = 0.0;
    double line_throughput_phour = 0.0;
    std::optional<std::size_t> bottleneck; // the place of the bottleneck operation in the input
    std::vector<OperationFigures> ops;
};

struct LineResult {
    double hours_per_day = 0.0;
    double days = 1.0;
    double operators_required = 0.0;
    double line_throughput_horizon = 0.0;
    double line_throughput_phour = 0.0;
    std::optional<Bottleneck> bottleneck;
    std::vector<OperationResult> op_rows;
};

// Sets the field named `key` as read_operation reads it from a JSON value, or from the text
// of a JSON string; other keys change nothing.
void assign_operation_field(OperationInput& op, std::string_view key, const boost::json::value& x);
void assign_operation_field(OperationInput& op, std::string_view key, std::string_view text);

// Reads one operation record with the coercions and defaults of the computation.
// Throws std::invalid_argument when `op` is not an object.
OperationInput read_operation(const boost::json::value& op);

// 0 (or absent) means one day; anything else below 0.0001 is raised to 0.0001.
double normalize_days(double days);

// round(x, ndigits) with exact halves going to the even neighbour, on the exact binary value.
double round_half_even(double x, int ndigits);

double installed_capacity_pday(const OperationInput& op);
double installed_capacity_pday(const boost::json::value& op);
double setup_loss_week(const OperationInput& op, double days);
double setup_loss_week(const boost::json::value& op, double days);
double installed_capacity_week(const OperationInput& op, double days);
double installed_capacity_week(const boost::json::value& op, double days);

LineResult compute_serial_line(std::span<const OperationInput> ops, double days = 1.0);
// The same into a held result, whose room is reused: a caller that runs a line again and again
// allocates nothing per run once the result has grown to the line's length.
void compute_serial_line(std::span<const OperationInput> ops, double days, LineResult& into);
// The same line totals (hours, operators, throughput) without per-operation rows or bottleneck,
// for callers that recompute one line many times in a row.
LineResult compute_serial_line_totals(std::span<const OperationInput> ops, double days = 1.0);
// The same figures as compute_serial_line, per operation as plain numbers: nothing is copied
// from the input, and a held result's room is reused.
void compute_serial_line_figures(std::span<const OperationInput> ops, double days,
                                 LineFigures& into);
// Reads the model's "operations" (absent or null: none). Throws std::invalid_argument for a
// model that is not an object or operations that are not a list of objects.
LineResult compute_serial_line(const boost::json::value& model, double days = 1.0);

// Whether every figure of the result is a finite number. A horizon or a stored value so large
// that a product overflows gives infinities and not-a-numbers, which the floors at 0 partly
// hide (a throughput of 0, no bottleneck): such a result answers nothing.
bool all_finite(const LineFigures& r);
bool all_finite(const LineResult& r);

// Whether the model's operations, as stored, already stand in op_num order: each number, read
// as the computation reads it, at least the one before, leaving out what the MODEL tab leaves
// out (records that are not objects, and those whose number reads 0 with a blank name). The
// MODEL tab computes a model in op_num order and the reports in stored order, so only then do
// the two readings run the operations in the same order. A model without a list of operations
// is in order.
bool operations_in_num_order(const boost::json::value& model);

// The line result as JSON, keys in their documented order; the bottleneck as
// [op_num, op_name] or null.
boost::json::object to_json(const LineResult& r);
boost::json::object to_json(const OperationResult& r);
// Appends the text write_json(to_json(r), eol) gives, without building the tree; `indent`
// is the indentation of the line the result starts on.
void append_json(std::string& out, const LineResult& r, std::string_view eol,
                 std::size_t indent = 0);
// The same text for figures by place, each operation's number and name read from `ops`, the
// line the figures were computed on. With `drain`, the text is handed to it whenever it passes
// a megabyte (drain consumes and clears it), so a long line's text is never held whole.
void append_json(std::string& out, const LineFigures& r, std::span<const OperationInput> ops,
                 std::string_view eol, std::size_t indent = 0,
                 const std::function<void(std::string&)>& drain = {});

} // namespace zal
