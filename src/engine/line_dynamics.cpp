/*
 * Simulates a serial production line over many replications and reports throughput, lead time,
 * work in process, buffer use and the bottleneck, next to the static capacity figure for the same
 * line. Parameters are read from JSON, checked and resolved per operation, then combined with the
 * operation records into station models. Worker threads take replications from a shared counter,
 * and their figures are averaged into one result. When asked, a greedy search then adds buffer
 * slots one at a time and records each one that raises throughput beyond the noise. Input that
 * cannot be used throws DynamicsError, while a cancelled run returns an empty optional.
 */
#include "engine/line_dynamics.h"

#include "engine/dynamics_replication.h"
#include "engine/json_writer.h"
#include "engine/line_computation.h"
#include "engine/operation_fields.h"

#include <boost/json/serialize.hpp>
#include <boost/json/string.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <thread>

namespace zal::dynamics {

namespace {

// Bounds that keep a run's clock exact enough and its numbers finite: a repair longer than
// this, or a run longer than this, is no question a line engineer asks.
constexpr double MAX_MTTR_MIN = 10'000'000.0;
// These limits are also written out as text in the messages of read_values, read_line and
// check_options, so a changed limit needs its message changed too.
constexpr double MAX_CV = 10.0;
constexpr double MAX_RUN_DAYS = 36'500.0;
constexpr int MAX_REPLICATIONS = 10'000;
// Each slot of the plan reruns all replications once per finite buffer: with 5 finite buffers and
// 10 replications, one slot costs 50 runs.
constexpr int MAX_PLAN_SLOTS = 1'000;
constexpr int MAX_THREADS = 1'024;
// Events name their server in 24 bits.
constexpr long long MAX_LINE_SERVERS = 16'000'000;

// The text quoted in error messages. It is cut after 40 bytes plus three dots, so a large object
// pasted in the wrong place does not flood the message.
std::string value_text(const boost::json::value& v) {
    // Numbers and texts as the workbook writes them, the rest compact.
    std::string text = v.is_structured() ? boost::json::serialize(v) : write_json(v, "\n");
    constexpr std::size_t longest = 40;
    if (text.size() > longest) {
        text = text.substr(0, longest) + "...";
    }
    return text;
}

// Accepts the three numeric kinds of JSON. A number held as text, a boolean or a null gives
// nullopt, which the callers turn into an error.
std::optional<double> read_number(const boost::json::value& v) {
    switch (v.kind()) {
    case boost::json::kind::int64:
        return static_cast<double>(v.get_int64());
    case boost::json::kind::uint64:
        return static_cast<double>(v.get_uint64());
    case boost::json::kind::double_:
        return v.get_double();
    default:
        return std::nullopt;
    }
}

// The members of one object of the stored form: the line-wide values or one operation's.
struct StoredValues {
    // An empty member means the stored object says nothing about that value, so the wider setting
    // or the default applies.
    std::optional<double> mttr_min;
    std::optional<double> cv;
    std::optional<BufferCapacity> buffer;
};

// Reads the three values that the line-wide object and an operation's object share. `where` is put
// in front of each message, empty for the line and "operation 10: " for an operation. Absent
// members stay empty, and the first value out of range throws.
StoredValues read_values(const boost::json::object& o, const std::string& where) {
    StoredValues out;
    if (const auto* v = o.if_contains("mttr_min"); v && !v->is_null()) {
        const auto d = read_number(*v);
        if (!d || !valid_mttr(*d)) {
            throw DynamicsError(where +
                                "mttr_min must be a number of minutes above 0 and at most "
                                "10,000,000, not " +
                                value_text(*v));
        }
        out.mttr_min = *d;
    }
    if (const auto* v = o.if_contains("cv"); v && !v->is_null()) {
        const auto d = read_number(*v);
        if (!d || !valid_cv(*d)) {
            throw DynamicsError(where + "cv must be a number from 0 to 10, not " + value_text(*v));
        }
        out.cv = *d;
    }
    // Null has a different meaning here than for the two values above: it is an explicit choice of
    // an unlimited buffer, which can override a finite line-wide one. Only an absent member leaves
    // the value unset.
    if (const auto* v = o.if_contains("buffer")) {
        if (v->is_null()) {
            out.buffer = BufferCapacity{};
        } else {
            const auto d = read_number(*v);
            // The negated comparison also rejects not-a-number. Up to 1e15 a double holds whole
            // numbers exactly and the cast to long long stays in range; infinity equals its own
            // floor, so it is this upper bound that stops it.
            if (!d || !(*d >= 0.0) || *d != std::floor(*d) || *d > 1e15) {
                throw DynamicsError(where +
                                    "buffer must be null (unlimited) or a whole number of pieces "
                                    "of at least 0, not " +
                                    value_text(*v));
            }
            out.buffer = BufferCapacity{false, static_cast<long long>(*d)};
        }
    }
    return out;
}

// The inverse of how read_values reads a buffer: null for unlimited, otherwise the number of
// slots.
boost::json::value buffer_json(const BufferCapacity& b) {
    return b.unlimited ? boost::json::value(nullptr) : boost::json::value(b.slots);
}

// Student t quantile at 97.5 % for `df` degrees of freedom: the table below 31, then the
// Cornish-Fisher series in 1 / df, which is within 1e-6 there.
double t975(int df) {
    static constexpr double TABLE[] = {
        12.706204736, 4.302652730, 3.182446305, 2.776445105, 2.570581836, 2.446911851,
        2.364624252,  2.306004135, 2.262157163, 2.228138852, 2.200985160, 2.178812830,
        2.160368656,  2.144786688, 2.131449546, 2.119905299, 2.109815578, 2.100922040,
        2.093024054,  2.085963447, 2.079613845, 2.073873068, 2.068657610, 2.063898562,
        2.059538553,  2.055529439, 2.051830516, 2.048407142, 2.045229642, 2.042272456};
    // The table starts at 1 degree of freedom, hence the shift by one: 10 replications have df 9
    // and read TABLE[8], 2.262. The series divides by df, so 0 must not reach it; estimate calls
    // this with at least two values.
    if (df >= 1 && df <= 30) {
        return TABLE[df - 1];
    }
    // The normal quantile at 97.5 %, which the series approaches as df grows.
    const double z = 1.959963984540054;
    const double n = df;
    const double z2 = z * z;
    const double z3 = z2 * z;
    const double z5 = z3 * z2;
    const double z7 = z5 * z2;
    const double z9 = z7 * z2;
    return z + (z3 + z) / (4.0 * n) + (5.0 * z5 + 16.0 * z3 + 3.0 * z) / (96.0 * n * n) +
           (3.0 * z7 + 19.0 * z5 + 17.0 * z3 - 15.0 * z) / (384.0 * n * n * n) +
           (79.0 * z9 + 776.0 * z7 + 1482.0 * z5 - 1920.0 * z3 - 945.0 * z) /
               (92160.0 * n * n * n * n);
}

// Mean and 95 % confidence half-width of independent values. No values give a default Estimate,
// and a single one gives a mean without a half-width, since one value shows no spread. For 100 and
// 110 the mean is 105, the deviation 7.071 and the half-width 12.706 x 7.071 / sqrt(2), about
// 63.5.
Estimate estimate(const std::vector<double>& xs) {
    Estimate e;
    if (xs.empty()) {
        return e;
    }
    double sum = 0.0;
    for (const double x : xs) {
        sum += x;
    }
    const double n = static_cast<double>(xs.size());
    e.mean = sum / n;
    if (xs.size() >= 2) {
        double sq = 0.0;
        for (const double x : xs) {
            sq += (x - e.mean) * (x - e.mean);
        }
        // Dividing by n - 1 gives the sample deviation, which belongs with n - 1 degrees of
        // freedom in t975.
        const double sd = std::sqrt(sq / (n - 1.0));
        e.half_width = t975(static_cast<int>(xs.size()) - 1) * sd / std::sqrt(n);
    }
    return e;
}

// The line as the simulation runs it, with what the results name.
struct Line {
    std::vector<OperationInput> inputs;
    std::vector<StationModel> stations;
    // A value below 0 stands for an unlimited buffer; summarise and the buffer plan both test for
    // that sign. Entry i is the buffer between operations i and i + 1.
    std::vector<long long> capacities; // one per operation but the last
    double static_per_day = 0.0;
    double scheduled_hours = 0.0;
};

// Turns the stored records into station models, in list order, so that index i means the same
// operation in inputs, stations and the results. Throws when the static figures overflow or the
// server counts pass their limits.
Line read_line(const boost::json::array& operations, const DynamicsParameters& params) {
    Line line;
    line.inputs.reserve(operations.size());
    for (const auto& record : operations) {
        line.inputs.push_back(read_operation(record));
    }
    // A horizon of one day makes the throughput over the horizon a daily figure, comparable with
    // the simulated one.
    const LineResult figures = compute_serial_line(line.inputs, 1.0);
    if (!all_finite(figures)) {
        throw DynamicsError("the line's figures are too large to simulate");
    }
    line.static_per_day = figures.line_throughput_horizon;
    line.scheduled_hours = figures.hours_per_day;
    double total_servers = 0.0;
    for (std::size_t i = 0; i < line.inputs.size(); ++i) {
        const OperationInput& op = line.inputs[i];
        const ResolvedOperation values = resolve(params, op.op_num);
        StationModel st;
        const double E = op.equipment_available;
        // Servers are whole, so fractional equipment is rounded up here and the cycle is
        // lengthened below to make up for it.
        const double n = E > 0.0 ? std::ceil(E) : 0.0;
        if (n > static_cast<double>(MAX_SERVERS)) {
            // The cap of 1e18 keeps the cast to long long in range when the equipment count is
            // enormous; it affects nothing but the number shown in the message.
            throw DynamicsError("operation " + std::to_string(op.op_num) + ": " +
                                std::to_string(static_cast<long long>(std::min(n, 1e18))) +
                                " servers are more than the simulation runs (10,000 at most)");
        }
        st.servers = static_cast<int>(n);
        const double D = operation_capacity(op, 1.0).per_day;
        // Setups are taken out of the working day instead of being simulated one by one: 16
        // available hours with 4 setups of 30 minutes leave a window of 14 hours, 50,400 seconds.
        const double setup_hours = op.setups_per_day * op.minutes_per_setup / 60.0;
        const double W = std::min(24.0, std::max(0.0, op.availability_hours_per_day - setup_hours));
        // A full day takes the constant itself rather than a product, so the window equals
        // SECONDS_PER_DAY exactly.
        st.window = W >= 24.0 ? SECONDS_PER_DAY : W * 3600.0;
        st.uptime = op.uptime;
        // A station that can make nothing is marked dead. The conditions are written as negated
        // comparisons so that not-a-number also counts as dead.
        st.dead = !(D > 0.0) || st.servers == 0 || !(op.uptime > 0.0) || !(W > 0.0);
        if (!st.dead) {
            // A positive D means that the cycle time, the pieces per cycle and E are all nonzero,
            // so these divisions are defined. The factor n / E keeps the total rate: equipment of
            // 2.5 gives 3 servers, each 1.2 times slower, and 3 / 1.2 is 2.5 again.
            st.mean_time = op.cycle_time_sec / op.pieces_per_cycle * (n / E);
            st.dead = !(st.mean_time > 0.0) || !std::isfinite(st.mean_time);
        }
        st.cv = values.cv;
        st.mttr = values.mttr_min * 60.0;
        // Chosen so that mtbf / (mtbf + mttr) equals the uptime: an uptime of 0.9 with repairs of
        // 1,800 s gives 16,200 s between failures. At an uptime of 1 the formula would divide by
        // zero, so the value is 0.
        st.mtbf = op.uptime < 1.0 ? st.mttr * op.uptime / (1.0 - op.uptime) : 0.0;
        st.scrap = op.scrap;
        st.rework = op.rework;
        total_servers += n;
        // Checked inside the loop, so an oversized line is refused as soon as its running total
        // passes the limit.
        if (total_servers > static_cast<double>(MAX_LINE_SERVERS)) {
            throw DynamicsError("the line has more servers than the simulation runs (16,000,000 "
                                "at most)");
        }
        line.stations.push_back(st);
        // No buffer follows the last operation, so a buffer value set for it has no effect.
        if (i + 1 < line.inputs.size()) {
            line.capacities.push_back(values.buffer_after.unlimited ? UNLIMITED_BUFFER
                                                                    : values.buffer_after.slots);
        }
    }
    return line;
}

// Tells the caller's progress over a share [base, base + span] of the whole run, from every
// worker thread, one call at a time and never falling.
class ProgressMeter {
public:
    // Keeps a reference, so the Progress object must outlive the meter and the worker threads
    // using it.
    explicit ProgressMeter(const Progress& p) : progress_(p) {}

    // Relaxed order is enough because the flag stands alone: no other data is read on the strength
    // of it.
    bool cancelled() const {
        return progress_.cancel && progress_.cancel->load(std::memory_order_relaxed);
    }
    // Must run before the first tick of a phase, since tick indexes done_ by job number. The last
    // reported value is kept, so progress does not fall back between phases.
    void begin_phase(double base, double span, std::size_t jobs) {
        const std::lock_guard lock(mutex_);
        base_ = base;
        span_ = span;
        done_.assign(jobs, 0.0);
    }
    // Stores the job's own fraction and reports the average over all jobs: with base 0.5, span
    // 0.25 and 2 of 4 jobs done, that is 0.5 + 0.25 x 2 / 4 = 0.625. Returns false once the caller
    // has cancelled, which tells the worker to stop.
    bool tick(std::size_t job, double fraction) {
        if (progress_.report) {
            const std::lock_guard lock(mutex_);
            done_[job] = fraction;
            double sum = 0.0;
            for (const double d : done_) {
                sum += d;
            }
            const double at = base_ + span_ * sum / static_cast<double>(done_.size());
            // Steps below a thousandth are swallowed, which bounds the number of calls. The
            // callback runs with the mutex held, so it must not call back into the meter, and a
            // slow one delays the workers.
            if (at >= reported_ + 0.001) {
                reported_ = at;
                progress_.report(at);
            }
        }
        return !cancelled();
    }
    // Reports completion explicitly, because a buffer plan that stops early never reaches its
    // later phases.
    void finish() {
        if (progress_.report) {
            const std::lock_guard lock(mutex_);
            reported_ = 1.0;
            progress_.report(1.0);
        }
    }

private:
    const Progress& progress_;
    std::mutex mutex_;
    std::vector<double> done_;
    double base_ = 0.0;
    double span_ = 1.0;
    double reported_ = 0.0;
};

// Zero or less means every core; hardware_concurrency may return 0 when the count is unknown,
// which becomes 1. More threads than jobs would have nothing to do.
int thread_count(const RunOptions& o, std::size_t jobs) {
    int n = o.threads;
    if (n <= 0) {
        n = static_cast<int>(std::max(1U, std::thread::hardware_concurrency()));
    }
    return static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(n), jobs));
}

// Runs every replication of every buffer configuration; figures[c][k] is replication k of
// configuration c, whichever thread ran it. False when cancelled.
bool run_configurations(const Line& line, const std::vector<std::vector<long long>>& configs,
                        const RunOptions& o, ProgressMeter& meter,
                        std::vector<std::vector<ReplicationFigures>>& figures) {
    const auto reps = static_cast<std::size_t>(o.replications);
    const std::size_t jobs = configs.size() * reps;
    figures.assign(configs.size(), std::vector<ReplicationFigures>(reps));
    std::atomic<std::size_t> next{0};
    std::atomic<bool> stopped{false};
    const double warmup = o.warmup_days * SECONDS_PER_DAY;
    const double measured = o.days * SECONDS_PER_DAY;
    auto work = [&] {
        for (;;) {
            // The atomic counter hands each job to exactly one thread, so every thread writes its
            // own element of figures and no lock is needed there.
            const std::size_t job = next.fetch_add(1);
            if (job >= jobs || stopped.load()) {
                return;
            }
            // Jobs run through all replications of one configuration before the next: with 10
            // replications, job 23 is replication 3 of configuration 2.
            const std::size_t c = job / reps;
            const std::size_t k = job % reps;
            const ReplicationTick tick = [&meter, job](double f) {
                return meter.tick(job, f);
            };
            // Replication k receives the same seed and the same k in every configuration; the
            // thread number is not passed on, so it cannot enter the figures.
            if (!run_replication(line.stations, configs[c], warmup, measured, o.seed, k, tick,
                                 figures[c][k]) ||
                !meter.tick(job, 1.0)) {
                // Makes the other workers leave before they take another job; a replication
                // already under way ends through its own tick.
                stopped.store(true);
                return;
            }
        }
    };
    const int threads = thread_count(o, jobs);
    if (threads <= 1) {
        work();
    } else {
        // The jthreads join when the pool goes out of scope, so all work has ended before the
        // return below reads the flag and the caller reads the figures.
        std::vector<std::jthread> pool;
        pool.reserve(static_cast<std::size_t>(threads));
        for (int t = 0; t < threads; ++t) {
            pool.emplace_back(work);
        }
    }
    return !stopped.load() && !meter.cancelled();
}

// Each replication counts as one observation, its good pieces per measured day, so the interval
// reflects the spread between replications.
Estimate throughput(const std::vector<ReplicationFigures>& reps, double days) {
    std::vector<double> per_day;
    per_day.reserve(reps.size());
    for (const auto& r : reps) {
        per_day.push_back(r.good / days);
    }
    return estimate(per_day);
}

// Averages the replications into `out`, which must arrive with its sums at zero because the
// figures are added onto it. Events are the exception: they are a total over all replications.
void summarise(const Line& line, const std::vector<ReplicationFigures>& reps, const RunOptions& o,
               SimulationResult& out) {
    const double n = static_cast<double>(reps.size());
    out.throughput_per_day = throughput(reps, o.days);
    double lead_sum = 0.0;
    double lead_count = 0.0;
    for (const auto& r : reps) {
        out.wip += r.wip / n;
        lead_sum += r.lead_sum;
        lead_count += r.lead_count;
        out.events += r.events;
    }
    // Pooled over all pieces, so a replication that finished more of them weighs more. The sums
    // are in seconds, the result in minutes, and 0 is given when nothing was finished.
    out.lead_time_min = lead_count > 0.0 ? lead_sum / lead_count / 60.0 : 0.0;
    out.operations.resize(line.inputs.size());
    for (std::size_t i = 0; i < line.inputs.size(); ++i) {
        auto& op = out.operations[i];
        op.op_num = line.inputs[i].op_num;
        op.op_name = line.inputs[i].op_name;
        op.servers = line.stations[i].servers;
        op.working_hours = line.stations[i].window / 3600.0;
        for (const auto& r : reps) {
            op.working += r.states[i][WORKING] / n;
            op.blocked += r.states[i][BLOCKED] / n;
            op.starved += r.states[i][STARVED] / n;
            op.down += r.states[i][DOWN] / n;
            op.output_per_day += r.output[i] / n / o.days;
        }
    }
    out.buffers.resize(line.capacities.size());
    for (std::size_t i = 0; i < line.capacities.size(); ++i) {
        auto& b = out.buffers[i];
        b.after_op_num = line.inputs[i].op_num;
        b.after_index = i;
        b.capacity =
            line.capacities[i] < 0 ? BufferCapacity{} : BufferCapacity{false, line.capacities[i]};
        for (const auto& r : reps) {
            b.mean_content += r.buffer_mean[i] / n;
            b.full += r.buffer_full[i] / n;
            b.empty += r.buffer_empty[i] / n;
        }
    }
    // The bottleneck is the operation with the largest share of working plus down time. Starting
    // below 0 lets an operation with no busy time qualify, and the strict comparison gives a tie
    // to the earlier operation. A line without operations leaves it unset.
    double worst = -1.0;
    for (std::size_t i = 0; i < out.operations.size(); ++i) {
        const double busy = out.operations[i].working + out.operations[i].down;
        if (busy > worst) {
            worst = busy;
            out.bottleneck = i;
        }
    }
}

} // namespace

// Not-a-number fails both comparisons and is refused; so are 0 and infinity.
bool valid_mttr(double minutes) {
    return minutes > 0.0 && minutes <= MAX_MTTR_MIN;
}

bool valid_cv(double cv) {
    return cv >= 0.0 && cv <= MAX_CV;
}

// Builds the parameters from their stored form, keeping the default of each value that is absent.
// Throws DynamicsError, naming the operation where there is one, on the first value that cannot be
// used.
DynamicsParameters parameters_from_json(const boost::json::value& v) {
    if (!v.is_object()) {
        throw DynamicsError("the parameters must be an object, not " + value_text(v));
    }
    const auto& o = v.get_object();
    DynamicsParameters p;
    const StoredValues line = read_values(o, "");
    p.mttr_min = line.mttr_min.value_or(p.mttr_min);
    p.cv = line.cv.value_or(p.cv);
    p.buffer = line.buffer.value_or(p.buffer);
    if (const auto* ops = o.if_contains("operations"); ops && !ops->is_null()) {
        if (!ops->is_object()) {
            throw DynamicsError("operations must be an object keyed by Num, not " +
                                value_text(*ops));
        }
        for (const auto& kv : ops->get_object()) {
            const std::string where = "operation " + std::string(kv.key()) + ": ";
            if (!kv.value().is_object()) {
                throw DynamicsError(where + "the values must be an object, not " +
                                    value_text(kv.value()));
            }
            const StoredValues own = read_values(kv.value().get_object(), where);
            OperationOverrides over{own.mttr_min, own.cv, own.buffer};
            // An entry that sets nothing is dropped, so an empty object and a missing one read the
            // same.
            if (over != OperationOverrides{}) {
                // The key is kept as written, while resolve looks up the plain decimal number: an
                // entry under "010" is not found for operation 10.
                p.operations[std::string(kv.key())] = over;
            }
        }
    }
    return p;
}

// Writes the form parameters_from_json reads. Unset overrides are left out instead of written as
// null, because a null buffer would read back as an unlimited one.
boost::json::value parameters_to_json(const DynamicsParameters& p) {
    boost::json::object o;
    o.emplace("mttr_min", p.mttr_min);
    o.emplace("cv", p.cv);
    o.emplace("buffer", buffer_json(p.buffer));
    boost::json::object ops;
    for (const auto& [key, over] : p.operations) {
        boost::json::object one;
        if (over.mttr_min) {
            one.emplace("mttr_min", *over.mttr_min);
        }
        if (over.cv) {
            one.emplace("cv", *over.cv);
        }
        if (over.buffer_after) {
            one.emplace("buffer", buffer_json(*over.buffer_after));
        }
        if (!one.empty()) {
            ops.emplace(key, std::move(one));
        }
    }
    o.emplace("operations", std::move(ops));
    return o;
}

// A workbook without the section, or a model without an entry, gives the defaults. An entry that
// exists but cannot be read throws, with the model's name put in front of the message.
DynamicsParameters stored_parameters(const boost::json::object& workbook, std::string_view model) {
    const auto* all = workbook.if_contains(WORKBOOK_KEY);
    if (!all || !all->is_object()) {
        return {};
    }
    const auto* entry = all->get_object().if_contains(model);
    if (!entry || entry->is_null()) {
        return {};
    }
    try {
        return parameters_from_json(*entry);
    } catch (const DynamicsError& e) {
        throw DynamicsError("The Line Dynamics parameters of '" + std::string(model) +
                            "': " + e.what());
    }
}

StoreResult save_parameters(WorkbookStore& store, std::string_view model,
                            const DynamicsParameters& p) {
    return store.save_line_dynamics(model, parameters_to_json(p));
}

std::string operation_key(long long op_num) {
    return std::to_string(op_num);
}

// A replacement holds for the whole line, so it also clears that value from each operation, where
// an override would otherwise win. Replacing the MTTR by 45 turns an override of MTTR 20 and cv 1
// into one of cv 1 alone.
DynamicsParameters with_replacements(DynamicsParameters p, const ParameterReplacements& r) {
    if (r.mttr_min) {
        p.mttr_min = *r.mttr_min;
    }
    if (r.cv) {
        p.cv = *r.cv;
    }
    if (r.buffer) {
        p.buffer = *r.buffer;
    }
    for (auto it = p.operations.begin(); it != p.operations.end();) {
        auto& over = it->second;
        if (r.mttr_min) {
            over.mttr_min.reset();
        }
        if (r.cv) {
            over.cv.reset();
        }
        if (r.buffer) {
            over.buffer_after.reset();
        }
        // Overrides left with nothing are removed; erase returns the next iterator, so the loop
        // does not advance a second time.
        it = over == OperationOverrides{} ? p.operations.erase(it) : std::next(it);
    }
    return p;
}

// Each value is settled separately: the operation's own where set, the line-wide one otherwise.
ResolvedOperation resolve(const DynamicsParameters& p, long long op_num) {
    ResolvedOperation r{p.mttr_min, p.cv, p.buffer};
    const auto it = p.operations.find(operation_key(op_num));
    if (it != p.operations.end()) {
        r.mttr_min = it->second.mttr_min.value_or(r.mttr_min);
        r.cv = it->second.cv.value_or(r.cv);
        r.buffer_after = it->second.buffer_after.value_or(r.buffer_after);
    }
    return r;
}

// The negated comparisons refuse not-a-number, and isfinite refuses infinity before the two
// lengths are added.
void check_options(const RunOptions& o) {
    if (!(o.days > 0.0) || !std::isfinite(o.days)) {
        throw DynamicsError("the measured days must be a number above 0");
    }
    if (!(o.warmup_days >= 0.0) || !std::isfinite(o.warmup_days)) {
        throw DynamicsError("the warm-up days must be a number of at least 0");
    }
    if (o.days + o.warmup_days > MAX_RUN_DAYS) {
        throw DynamicsError("the warm-up and measured days together must be at most 36,500");
    }
    if (o.replications < 1 || o.replications > MAX_REPLICATIONS) {
        throw DynamicsError("the replications must be a whole number from 1 to 10,000");
    }
    if (o.threads < 0 || o.threads > MAX_THREADS) {
        throw DynamicsError("the threads must be a whole number from 0 (every core) to 1,024");
    }
    if (o.buffer_plan_slots &&
        (*o.buffer_plan_slots < 0 || *o.buffer_plan_slots > MAX_PLAN_SLOTS)) {
        throw DynamicsError("the buffer plan's slots must be a whole number from 0 to 1,000");
    }
}

// Runs the line as given, then the optional buffer plan. Returns nullopt when cancelled at either
// stage, without handing out partial figures.
std::optional<SimulationResult> simulate(const boost::json::array& operations,
                                         const DynamicsParameters& params,
                                         const RunOptions& options, const Progress& progress) {
    check_options(options);
    // Parameters can also be built in code without passing through parameters_from_json, so their
    // ranges are checked here again.
    if (!valid_mttr(params.mttr_min) || !valid_cv(params.cv)) {
        throw DynamicsError("the line-wide MTTR or cv cannot be used");
    }
    for (const auto& [key, over] : params.operations) {
        if ((over.mttr_min && !valid_mttr(*over.mttr_min)) || (over.cv && !valid_cv(*over.cv))) {
            throw DynamicsError("operation " + key + ": the MTTR or cv cannot be used");
        }
    }
    const Line line = read_line(operations, params);
    ProgressMeter meter(progress);
    const int plan_slots = options.buffer_plan_slots.value_or(0);
    // Progress is split evenly between the base run and each possible slot: a plan of 4 slots
    // makes 5 phases, and its first step covers 0.2 to 0.4.
    const double phases = 1.0 + plan_slots;

    SimulationResult result;
    result.static_throughput_per_day = line.static_per_day;
    result.scheduled_hours = line.scheduled_hours;
    std::vector<std::vector<ReplicationFigures>> figures;
    meter.begin_phase(0.0, 1.0 / phases, static_cast<std::size_t>(options.replications));
    if (!run_configurations(line, {line.capacities}, options, meter, figures)) {
        return std::nullopt;
    }
    summarise(line, figures.front(), options, result);
    result.throughput_per_hour = result.throughput_per_day.mean / line.scheduled_hours;
    // The loss needs a static figure to compare with and stays unset without one. A static 400 and
    // a simulated 360 pieces per day give 10 %.
    if (line.static_per_day > 0.0) {
        result.loss_pct =
            (line.static_per_day - result.throughput_per_day.mean) / line.static_per_day * 100.0;
    }

    if (options.buffer_plan_slots) {
        std::vector<BufferPlanStep> plan;
        std::vector<long long> caps = line.capacities;
        Estimate current = result.throughput_per_day;
        std::vector<std::size_t> candidates;
        for (std::size_t i = 0; i < caps.size(); ++i) {
            // Unlimited buffers have nothing to gain from another slot, and adding 1 to their
            // negative marker would corrupt it.
            if (caps[i] >= 0) {
                candidates.push_back(i);
            }
        }
        // A greedy search: each step tries one extra slot at every finite buffer in turn, keeps
        // the best and builds the next step on it. Combinations that pay off only together are not
        // tried.
        for (int step = 0; step < plan_slots && !candidates.empty(); ++step) {
            std::vector<std::vector<long long>> configs;
            for (const std::size_t i : candidates) {
                configs.push_back(caps);
                ++configs.back()[i];
            }
            meter.begin_phase((1.0 + step) / phases, 1.0 / phases,
                              configs.size() * static_cast<std::size_t>(options.replications));
            if (!run_configurations(line, configs, options, meter, figures)) {
                return std::nullopt;
            }
            std::size_t best = 0;
            Estimate best_estimate;
            for (std::size_t c = 0; c < configs.size(); ++c) {
                const Estimate e = throughput(figures[c], options.days);
                // The first configuration is taken unconditionally, because best_estimate holds no
                // real figure yet. After that a tie keeps the earlier buffer.
                if (c == 0 || e.mean > best_estimate.mean) {
                    best = c;
                    best_estimate = e;
                }
            }
            // A slot that gains no more than the noise of the figure is no gain to report.
            if (best_estimate.mean - current.mean <= current.half_width.value_or(0.0)) {
                break;
            }
            const std::size_t at = candidates[best];
            caps = configs[best];
            current = best_estimate;
            plan.push_back(
                BufferPlanStep{line.inputs[at].op_num, at, caps[at], best_estimate.mean});
        }
        // Set even when no slot helped, so an empty plan means the search found no gain and an
        // unset one that it was not requested.
        result.buffer_plan = std::move(plan);
    }
    meter.finish();
    return result;
}

// Writes the result together with the options that produced it. Figures that do not exist become
// null instead of being left out, so the keys are the same for every run.
boost::json::object result_to_json(const SimulationResult& r, const RunOptions& options) {
    boost::json::object o;
    o.emplace("static_throughput_per_day", r.static_throughput_per_day);
    boost::json::object tp;
    tp.emplace("mean", r.throughput_per_day.mean);
    // Both interval ends are null when there is no half-width, as after a single replication.
    tp.emplace("ci_low", r.throughput_per_day.half_width
                             ? boost::json::value(r.throughput_per_day.ci_low())
                             : boost::json::value(nullptr));
    tp.emplace("ci_high", r.throughput_per_day.half_width
                              ? boost::json::value(r.throughput_per_day.ci_high())
                              : boost::json::value(nullptr));
    o.emplace("throughput_per_day", std::move(tp));
    o.emplace("throughput_per_hour", r.throughput_per_hour);
    o.emplace("loss_pct",
              r.loss_pct ? boost::json::value(*r.loss_pct) : boost::json::value(nullptr));
    o.emplace("wip", r.wip);
    o.emplace("lead_time_min", r.lead_time_min);
    if (r.bottleneck) {
        // The bottleneck is stored as a place in the operations and written as a pair of number
        // and name.
        const auto& op = r.operations[*r.bottleneck];
        o.emplace("bottleneck", boost::json::array{op.op_num, boost::json::string(op.op_name)});
    } else {
        o.emplace("bottleneck", nullptr);
    }
    o.emplace("bottleneck_criterion", boost::json::string(BOTTLENECK_CRITERION));
    boost::json::array ops;
    for (const auto& op : r.operations) {
        boost::json::object one;
        one.emplace("op_num", op.op_num);
        one.emplace("op_name", op.op_name);
        one.emplace("working", op.working);
        one.emplace("blocked", op.blocked);
        one.emplace("starved", op.starved);
        one.emplace("down", op.down);
        one.emplace("output_per_day", op.output_per_day);
        ops.emplace_back(std::move(one));
    }
    o.emplace("operations", std::move(ops));
    boost::json::array buffers;
    for (const auto& b : r.buffers) {
        boost::json::object one;
        one.emplace("after_op_num", b.after_op_num);
        one.emplace("capacity", buffer_json(b.capacity));
        one.emplace("mean_content", b.mean_content);
        one.emplace("full", b.full);
        one.emplace("empty", b.empty);
        buffers.emplace_back(std::move(one));
    }
    o.emplace("buffers", std::move(buffers));
    if (r.buffer_plan) {
        boost::json::array plan;
        for (const auto& step : *r.buffer_plan) {
            boost::json::object one;
            one.emplace("after_op_num", step.after_op_num);
            one.emplace("throughput_per_day", step.throughput_per_day);
            plan.emplace_back(std::move(one));
        }
        o.emplace("buffer_plan", std::move(plan));
    } else {
        o.emplace("buffer_plan", nullptr);
    }
    o.emplace("days", options.days);
    o.emplace("warmup_days", options.warmup_days);
    o.emplace("replications", options.replications);
    o.emplace("seed", options.seed);
    o.emplace("events", r.events);
    return o;
}

} // namespace zal::dynamics
