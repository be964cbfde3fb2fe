#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

// One replication of the line simulation: a discrete-event run over a binary heap of fixed-size
// events, with no allocation per event. The line arrives here already worked out (servers,
// mean times, windows, breakdown means in seconds); line_dynamics reads the workbook's
// records into it.

namespace zal::dynamics {

inline constexpr double SECONDS_PER_DAY = 86400.0;

// One operation as the simulation runs it; times are seconds.
struct StationModel {
    int servers = 0;
    double mean_time = 0.0; // per piece on one server
    double cv = 0.0;        // 0: every piece takes mean_time
    double window = 0.0;    // working seconds per day, from 00:00; SECONDS_PER_DAY: always
    double uptime = 1.0;
    double mtbf = 0.0; // mean up time, working seconds; used when uptime < 1
    double mttr = 0.0; // mean down time, working seconds
    double scrap = 0.0;
    double rework = 0.0;
    bool dead = false; // makes nothing: no capacity, no uptime or no window
};

// A buffer's capacity in pieces; UNLIMITED_BUFFER for no limit.
inline constexpr long long UNLIMITED_BUFFER = -1;

enum ServerState : unsigned char { WORKING, BLOCKED, STARVED, DOWN, STATE_COUNT };

// What one replication measured, over the measured period only.
struct ReplicationFigures {
    double good = 0.0;       // pieces that left the last operation good
    double wip = 0.0;        // time-average pieces on servers and in buffers
    double lead_sum = 0.0;   // calendar seconds, first start to last finish, summed
    double lead_count = 0.0; // pieces in lead_sum
    std::vector<std::array<double, STATE_COUNT>> states; // per operation, shares of working time
    std::vector<double> output;                          // per operation, good pieces passed on
    std::vector<double> buffer_mean;
    std::vector<double> buffer_full;
    std::vector<double> buffer_empty;
    std::uint64_t events = 0;
};

// Told the simulated share of a replication now and then (every few thousand events); returns
// false when the run should stop.
using ReplicationTick = std::function<bool(double fraction)>;

// Runs replication `replication` of `line` with the buffers `capacities` (one per operation but
// the last), from time 0 to `warmup + measured` seconds, measuring after `warmup`. Nothing
// when `tick` asked to stop.
bool run_replication(std::span<const StationModel> line, std::span<const long long> capacities,
                     double warmup, double measured, std::uint64_t seed, std::uint64_t replication,
                     const ReplicationTick& tick, ReplicationFigures& out);

} // namespace zal::dynamics
