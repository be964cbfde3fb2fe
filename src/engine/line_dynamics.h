#pragma once

#include "engine/workbook_store.h"

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// Line dynamics: the serial line simulated piece by piece, with breakdowns, variable process
// times and finite buffers, to show what the static capacity hides (blocking and starving).
//
// The model, for each operation read as the computation reads it, in list order:
//   servers     n = ceil(E) when E > 0; one piece takes t = (CT / P) x (n / E) seconds on one
//               server, so the servers together run at the static rate E x P / CT
//   dead        an operation with no gross capacity, no uptime or no working window makes
//               nothing, and nothing passes it
//   process     t exactly when cv is 0, else gamma distributed with mean t and coefficient of
//               variation cv
//   window      every day from 00:00 for W = min(24, max(0, H - setups x minutes / 60)) hours;
//               outside it nothing happens at the operation, a piece in process resumes at the
//               next window
//   breakdowns  each server alternates up (exponential, mean MTTR x u / (1 - u)) and down
//               (exponential, mean MTTR); both clocks run only inside the working window; a
//               breakdown interrupts the piece in process, which resumes after the repair
//   quality     a finished piece is scrapped with probability sigma, else reworked with
//               probability rho (processed once more by the same server, then passed on)
//   buffers     after every operation but the last, B pieces (unlimited when not set); a server
//               whose finished piece finds the buffer full is blocked until there is room;
//               B = 0 hands a piece straight to an idle server of the next operation; blocked
//               servers are released longest-blocked first, buffers are first in, first out;
//               a server that is down or outside its window neither takes nor hands on; the
//               first operation is never starved, the last never blocked
//   time        warm-up days (not measured), then the measured days; replications each draw
//               from their own streams derived from (seed, replication), so a seed gives the
//               same figures whatever the number of threads

namespace zal::dynamics {

// A stored or given parameter that cannot be used; `what()` says which and why in one line.
class DynamicsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The capacity of one buffer: unlimited, or a number of pieces (0 included).
struct BufferCapacity {
    bool unlimited = true;
    long long slots = 0;
    bool operator==(const BufferCapacity&) const = default;
};

// What one operation sets for itself; each member left empty takes the line-wide value.
struct OperationOverrides {
    std::optional<double> mttr_min;
    std::optional<double> cv;
    std::optional<BufferCapacity> buffer_after; // the buffer after this operation
    bool operator==(const OperationOverrides&) const = default;
};

// A model's dynamics parameters: line-wide defaults and per-operation overrides.
struct DynamicsParameters {
    double mttr_min = 30.0; // mean time to repair, minutes
    double cv = 0.0;        // coefficient of variation of the process time
    BufferCapacity buffer;  // every buffer's capacity
    // Keyed by the operation number as text ("10"), the number read as the computation reads it.
    std::map<std::string, OperationOverrides> operations;
    bool operator==(const DynamicsParameters&) const = default;
};

// Whether a value may be used: an MTTR above 0 and at most 10,000,000 minutes, a cv from 0
// to 10 (the stored form and the command line hold these).
bool valid_mttr(double minutes);
bool valid_cv(double cv);

// The workbook's top-level key that holds every model's parameters, by model name.
inline constexpr std::string_view WORKBOOK_KEY = "line_dynamics";

// One model's parameters as stored:
//   {"mttr_min": 30.0, "cv": 0.0, "buffer": null | N,
//    "operations": {"10": {"mttr_min": ..., "cv": ..., "buffer": null | N}}}
// Every member may be absent (the default, or no override). Throws DynamicsError naming the
// member for a value that cannot be used: MTTR not a number above 0, cv not a number of at
// least 0, a buffer that is not null or a whole number of at least 0, a member of the wrong
// type.
DynamicsParameters parameters_from_json(const boost::json::value& v);
// The stored form above; an operation's member is written only when it overrides.
boost::json::value parameters_to_json(const DynamicsParameters& p);
// The stored parameters of `model` in a workbook's top-level object; the defaults when the
// workbook holds none for it. Throws DynamicsError as parameters_from_json does.
DynamicsParameters stored_parameters(const boost::json::object& workbook, std::string_view model);

// Stores `p` as the parameters of `model` through the store (WorkbookStore::save_line_dynamics).
StoreResult save_parameters(WorkbookStore& store, std::string_view model,
                            const DynamicsParameters& p);

// The key of an operation number in DynamicsParameters::operations.
std::string operation_key(long long op_num);

// A run's replacements of the stored values (the command line's --mttr, --cv, --buffer): each
// given one becomes the line-wide value and drops every operation's override of it.
struct ParameterReplacements {
    std::optional<double> mttr_min;
    std::optional<double> cv;
    std::optional<BufferCapacity> buffer;
};
DynamicsParameters with_replacements(DynamicsParameters p, const ParameterReplacements& r);

// The values one operation runs with, overrides applied.
struct ResolvedOperation {
    double mttr_min = 30.0;
    double cv = 0.0;
    BufferCapacity buffer_after; // meaningless for the last operation
};
ResolvedOperation resolve(const DynamicsParameters& p, long long op_num);

struct RunOptions {
    double days = 20.0;       // measured days, above 0
    double warmup_days = 1.0; // not measured, at least 0
    int replications = 10;    // at least 1
    std::uint64_t seed = 1;
    int threads = 0; // 0: every core of the machine
    // The buffer plan's budget of extra slots; no plan when empty.
    std::optional<int> buffer_plan_slots;
};

// Throws DynamicsError unless the options can run (days above 0, warm-up at least 0, both
// finite, at least one replication, threads and budget at least 0).
void check_options(const RunOptions& o);

// How a long run tells its progress and learns it should stop. `report` is called from the
// simulation's threads, one call at a time, with the share done (0-1, never falling); `cancel`
// is read now and then, and a run that finds it set stops soon and returns nothing.
struct Progress {
    std::function<void(double fraction)> report;
    const std::atomic<bool>* cancel = nullptr;
};

// A figure over replications: the mean and its 95 % confidence interval (Student t); no
// interval with a single replication.
struct Estimate {
    double mean = 0.0;
    std::optional<double> half_width;
    double ci_low() const { return half_width ? mean - *half_width : mean; }
    double ci_high() const { return half_width ? mean + *half_width : mean; }
};

// One operation's states, each the share of its working time averaged over its servers
// (working includes rework), and the good pieces it passed on per measured day.
struct OperationDynamics {
    long long op_num = 0;
    std::string op_name;
    double working = 0.0;
    double blocked = 0.0;
    double starved = 0.0;
    double down = 0.0;
    double output_per_day = 0.0;
    int servers = 0;
    double working_hours = 0.0; // W, the working window per day
};

// One buffer: the one after the operation `after_op_num`, over the measured calendar time. A
// buffer of 0 pieces has no room and holds nothing, so it is both full and empty all the time.
struct BufferDynamics {
    long long after_op_num = 0;
    std::size_t after_index = 0; // the place of that operation in the line
    BufferCapacity capacity;
    double mean_content = 0.0;
    double full = 0.0;  // share of time full (0 for an unlimited buffer)
    double empty = 0.0; // share of time empty
};

// One step of the buffer plan: one slot added to the buffer after `after_op_num`, which then
// holds `capacity` pieces, and the simulated good pieces per day that gives.
struct BufferPlanStep {
    long long after_op_num = 0;
    std::size_t after_index = 0;
    long long capacity = 0;
    double throughput_per_day = 0.0;
};

// How the dynamic bottleneck is chosen, as every place that shows it words it.
inline constexpr std::string_view BOTTLENECK_CRITERION =
    "largest share of working time working or down";

struct SimulationResult {
    double static_throughput_per_day = 0.0; // the computation's line throughput, one day
    double scheduled_hours = 0.0;           // the computation's scheduled hours per day
    Estimate throughput_per_day;            // good pieces leaving the line per measured day
    double throughput_per_hour = 0.0;       // the mean per scheduled hour
    std::optional<double> loss_pct;         // below the static throughput, %; none when it is 0
    double wip = 0.0;                       // mean pieces on servers and in buffers
    double lead_time_min = 0.0;             // mean calendar minutes from first start to last finish
    // The place of the dynamic bottleneck (BOTTLENECK_CRITERION; ties: first in line order);
    // none for a line without operations.
    std::optional<std::size_t> bottleneck;
    std::vector<OperationDynamics> operations;
    std::vector<BufferDynamics> buffers;
    std::optional<std::vector<BufferPlanStep>> buffer_plan;
    std::uint64_t events = 0; // events simulated over every replication of the main run
};

// Most servers one operation may have; more is refused with a DynamicsError, since each server
// is simulated on its own.
inline constexpr long long MAX_SERVERS = 10000;

// Simulates the line `operations` (operation records, read as the computation reads them) with
// the parameters and options. Nothing when the run was cancelled. Throws DynamicsError for
// options that cannot run, or an operation with more than MAX_SERVERS servers;
// std::invalid_argument for an entry that is not an operation record.
std::optional<SimulationResult> simulate(const boost::json::array& operations,
                                         const DynamicsParameters& params,
                                         const RunOptions& options, const Progress& progress = {});

// The command line's JSON object: static_throughput_per_day, throughput_per_day {mean, ci_low,
// ci_high}, throughput_per_hour, loss_pct, wip, lead_time_min, bottleneck ([op_num, op_name] or
// null), bottleneck_criterion, operations, buffers, buffer_plan, days, warmup_days,
// replications, seed, events.
boost::json::object result_to_json(const SimulationResult& r, const RunOptions& options);

} // namespace zal::dynamics
