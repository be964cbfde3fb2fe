#include "engine/dynamics_replication.h"

#include "engine/dynamics_random.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>

namespace zal::dynamics {

namespace {

constexpr double INV_DAY = 1.0 / SECONDS_PER_DAY;

// What a stream serves; part of its derivation.
enum StreamPurpose : std::uint64_t { PROCESS = 1, QUALITY = 2, BREAKDOWN = 3 };

enum EventKind : std::uint8_t { COMPLETE, FAIL, REPAIR, OPEN, MEASURE };

// 16 bytes: the time, then the order of scheduling (equal times run first come, first served),
// the kind and the target (a server, or a station for OPEN) packed in one word.
constexpr unsigned TARGET_BITS = 24;
constexpr unsigned KIND_BITS = 3;

struct Event {
    double time;
    std::uint64_t key;

    EventKind kind() const {
        return static_cast<EventKind>((key >> TARGET_BITS) & ((1U << KIND_BITS) - 1U));
    }
    std::uint32_t target() const {
        return static_cast<std::uint32_t>(key & ((1U << TARGET_BITS) - 1U));
    }
};

// Every pending event has a slot of its own: a server's completion, a server's breakdown clock
// (its failure or its repair), a station's next opening, the start of measuring. A slot holds
// one event at most, so a set of pending events is a winner tree over the slots: the next
// event is the root's, and a change walks up one path only as far as the winners change.
// Events leave in the order of time, then of scheduling.
class EventSet {
public:
    // An event as one number: the time's bits over the key, so that one unsigned comparison
    // orders by time, then by the order of scheduling, without a branch.
    __extension__ using Rank = unsigned __int128;

    explicit EventSet(std::size_t slots) {
        while (leaves_ < slots) {
            leaves_ *= 2;
        }
        nodes_.assign(2 * leaves_, EMPTY);
    }

    // The next event; an empty set's has the time NaN, which is no time to run.
    Event next() const {
        const Rank r = nodes_[1];
        return Event{std::bit_cast<double>(static_cast<std::uint64_t>(r >> 64U)),
                     static_cast<std::uint64_t>(r)};
    }

    void set(std::uint32_t slot, const Event& e) {
        // A time of 0 or more orders as its bits do; + 0.0 makes a -0 the 0 it equals.
        nodes_[leaves_ + slot] =
            (static_cast<Rank>(std::bit_cast<std::uint64_t>(e.time + 0.0)) << 64U) | e.key;
        if (slot == taken_) {
            taken_ = NO_SLOT;
        }
        climb(slot);
    }
    void clear(std::uint32_t slot) {
        nodes_[leaves_ + slot] = EMPTY;
        if (slot == taken_) {
            taken_ = NO_SLOT;
        }
        climb(slot);
    }

    // Empties the slot of the next event. The walk up waits for settle(): the event's handler
    // mostly fills the slot again, and one walk does for both.
    void take(std::uint32_t slot) {
        nodes_[leaves_ + slot] = EMPTY;
        taken_ = slot;
    }
    void settle() {
        if (taken_ != NO_SLOT) {
            climb(taken_);
            taken_ = NO_SLOT;
        }
    }

    Rank next_rank() const { return nodes_[1]; }

private:
    static constexpr Rank EMPTY = ~Rank{0};
    static constexpr std::uint32_t NO_SLOT = 0xFFFFFFFFU;

    // Each node holds the earliest event under it. Until settle() the nodes above a taken slot
    // still hold its event; a walk that meets it stops there, and settle() walks that path.
    void climb(std::uint32_t slot) {
        std::size_t at = leaves_ + slot;
        Rank e = nodes_[at];
        for (; at > 1; at >>= 1U) {
            const Rank other = nodes_[at ^ 1U];
            e = other < e ? other : e;
            Rank& parent = nodes_[at >> 1U];
            // The node keeps the event it had: nothing above it changes.
            if (parent == e) {
                return;
            }
            parent = e;
        }
    }

    std::size_t leaves_ = 1;
    std::vector<Rank> nodes_;
    std::uint32_t taken_ = NO_SLOT;
};

enum Holding : std::uint8_t { NOTHING, PROCESSING, FINISHED };

struct Server {
    double remaining = 0.0;   // working seconds left on the piece in process
    double resume_w = 0.0;    // working time at which the current stretch of processing began
    double piece_start = 0.0; // calendar time the held piece first started on the line
    double clock_w = 0.0;     // working time of the pending breakdown or repair
    double since_w = 0.0;     // working time of the last change of state
    double due = -1.0;        // calendar time of the piece's pending completion
    std::array<double, STATE_COUNT> time{};
    std::uint32_t station = 0;
    bool up = true;
    Holding holding = NOTHING;
    bool reworked = false;
    ServerState state = STARVED;
};

// First in, first out queue of the start times of the pieces a buffer holds; it grows only when
// full, so a steady line allocates nothing.
class PieceQueue {
public:
    std::size_t size() const { return size_; }
    void push(double start) {
        if (size_ == slots_.size()) {
            grow();
        }
        slots_[(head_ + size_) & (slots_.size() - 1)] = start;
        ++size_;
    }
    double pop() {
        const double start = slots_[head_];
        head_ = (head_ + 1) & (slots_.size() - 1);
        --size_;
        return start;
    }

private:
    void grow() {
        std::vector<double> bigger(std::max<std::size_t>(16, slots_.size() * 2));
        for (std::size_t i = 0; i < size_; ++i) {
            bigger[i] = slots_[(head_ + i) & (slots_.size() - 1)];
        }
        slots_ = std::move(bigger);
        head_ = 0;
    }

    std::vector<double> slots_;
    std::size_t head_ = 0;
    std::size_t size_ = 0;
};

struct Buffer {
    PieceQueue pieces;
    std::size_t full_at = SIZE_MAX; // the capacity; SIZE_MAX for no limit
    double since = 0.0;
    double content_time = 0.0; // integral of the content over time
    double full_time = 0.0;
    double empty_time = 0.0;

    bool has_room() const { return pieces.size() < full_at; }
    // Adds a share of 0 rather than branching: which way a buffer stands is a coin toss to the
    // predictor, and x + 0 is x.
    void account(double now) {
        const double dt = now - since;
        const auto n = pieces.size();
        content_time += static_cast<double>(n) * dt;
        empty_time += n == 0 ? dt : 0.0;
        full_time += n >= full_at ? dt : 0.0;
        since = now;
    }
};

// A station's list of servers in one stretch of a pool the replication holds for all the
// stations side by side: a server is on a list once at most, so the stretch is the station's
// server count long and never moves.
class ServerList {
public:
    void place(std::uint32_t* items) { items_ = items; }
    bool empty() const { return size_ == 0; }
    std::uint32_t back() const { return items_[size_ - 1]; }
    void pop_back() { --size_; }
    void push_back(std::uint32_t id) { items_[size_++] = id; }
    const std::uint32_t* begin() const { return items_; }
    const std::uint32_t* end() const { return items_ + size_; }
    // Takes `id` off, keeping the order of the rest.
    void erase(std::uint32_t id) {
        std::uint32_t* at = std::find(items_, items_ + size_, id);
        std::copy(at + 1, items_ + size_, at);
        --size_;
    }

private:
    std::uint32_t* items_ = nullptr;
    std::uint32_t size_ = 0;
};

// Laid out by use, a cache line for each of: the servers waiting and today's window; the
// window's clock and the model's values the busy paths read; the process times; then what
// the rarer events and the figures read.
struct alignas(64) Station {
    ServerList idle;    // idle servers that are up
    ServerList blocked; // blocked servers, longest blocked first
    // Today's window, moved on by each opening: when it closes, the calendar time it opened
    // and the working clock then.
    double open_until = 0.0;
    bool always_open = true;
    bool random_time = false;
    double day_start = 0.0;
    double w_base = 0.0;
    double window = 0.0;
    double mean_time = 0.0;
    double gamma_scale = 0.0;
    double scrap = 0.0;
    double rework = 0.0;
    double output = 0.0;
    RandomStream process;
    GammaSampler gamma;
    double inv_window = 0.0;
    RandomStream quality;
    const StationModel* model = nullptr;
    double days_opened = 0.0;
    std::uint32_t first = 0;
    std::uint32_t count = 0;
};

class Replication {
public:
    Replication(std::span<const StationModel> line, std::span<const long long> capacities,
                double warmup, double measured, std::uint64_t seed, std::uint64_t replication)
        : t_start_(warmup), t_end_(warmup + measured), completions_(server_count(line)),
          clocks_(server_count(line) + line.size() + 1) {
        stations_.resize(line.size());
        buffers_.resize(line.empty() ? 0 : line.size() - 1);
        std::uint32_t servers = 0;
        for (std::size_t i = 0; i < line.size(); ++i) {
            auto& st = stations_[i];
            const StationModel& m = line[i];
            st.model = &m;
            st.window = m.window;
            st.mean_time = m.mean_time;
            st.scrap = m.scrap;
            st.rework = m.rework;
            st.random_time = m.cv > 0.0;
            st.first = servers;
            st.count = m.dead ? 0U : static_cast<std::uint32_t>(std::max(0, m.servers));
            st.always_open = m.window >= SECONDS_PER_DAY;
            st.inv_window = m.window > 0.0 ? 1.0 / m.window : 0.0;
            st.open_until = m.window;
            st.process = RandomStream::derive(seed, replication, i, 0, PROCESS);
            st.quality = RandomStream::derive(seed, replication, i, 0, QUALITY);
            if (m.cv > 0.0) {
                const double shape = 1.0 / (m.cv * m.cv);
                st.gamma = GammaSampler(shape);
                st.gamma_scale = m.mean_time / shape;
            }
            servers += st.count;
        }
        for (std::size_t i = 0; i < buffers_.size(); ++i) {
            const long long capacity = i < capacities.size() ? capacities[i] : UNLIMITED_BUFFER;
            buffers_[i].full_at = capacity < 0 ? SIZE_MAX : static_cast<std::size_t>(capacity);
        }
        servers_.resize(servers);
        lists_.resize(2 * static_cast<std::size_t>(servers));
        for (auto& st : stations_) {
            st.idle.place(lists_.data() + 2 * static_cast<std::size_t>(st.first));
            st.blocked.place(lists_.data() + 2 * static_cast<std::size_t>(st.first) + st.count);
        }
        breakdowns_.resize(servers);
        measure_slot_ = static_cast<std::uint32_t>(line.size());
        for (std::size_t i = 0; i < stations_.size(); ++i) {
            const auto& st = stations_[i];
            for (std::uint32_t k = 0; k < st.count; ++k) {
                const std::uint32_t id = st.first + k;
                servers_[id].station = static_cast<std::uint32_t>(i);
                breakdowns_[id] = RandomStream::derive(seed, replication, i, k + 1, BREAKDOWN);
            }
        }
    }

    bool run(const ReplicationTick& tick, ReplicationFigures& out) {
        now_ = 0.0;
        if (t_start_ > 0.0) {
            schedule(t_start_, MEASURE, 0);
        }
        for (std::size_t i = 0; i < stations_.size(); ++i) {
            auto& st = stations_[i];
            for (std::uint32_t k = st.count; k-- > 0;) {
                const std::uint32_t id = st.first + k;
                st.idle.push_back(id);
                if (st.model->uptime < 1.0) {
                    Server& s = servers_[id];
                    s.clock_w = breakdowns_[id].exponential(st.model->mtbf);
                    schedule(calendar(st, s.clock_w), FAIL, id);
                }
            }
            if (!st.always_open && st.count > 0 && st.model->window > 0.0) {
                schedule(SECONDS_PER_DAY, OPEN, static_cast<std::uint32_t>(i));
            }
        }
        if (!stations_.empty()) {
            feed(0);
        }
        std::uint64_t events = 0;
        for (;;) {
            // Completions wait in a set of their own, breakdowns, repairs and openings (far
            // apart, and many fewer) in another: the busy set stays shallow.
            EventSet& from =
                clocks_.next_rank() < completions_.next_rank() ? clocks_ : completions_;
            const Event e = from.next();
            if (!(e.time < t_end_)) {
                break;
            }
            from.take(slot_of(e.kind(), e.target()));
            now_ = e.time;
            const std::uint32_t target = e.target();
            switch (e.kind()) {
            case COMPLETE: {
                // A breakdown moved the completion on; the event left behind is stale.
                const Server& s = servers_[target];
                if (s.holding != PROCESSING || !s.up || s.due != e.time) {
                    from.settle();
                    continue;
                }
                complete(target);
                break;
            }
            case FAIL:
                fail(target);
                break;
            case REPAIR:
                repair(target);
                break;
            case OPEN:
                open(target);
                break;
            case MEASURE:
                start_measuring();
                break;
            }
            from.settle();
            if ((++events & 0xFFFU) == 0 && tick && !tick(now_ / t_end_)) {
                return false;
            }
        }
        now_ = t_end_;
        finish(out);
        out.events = events;
        return true;
    }

private:
    // Working seconds of the station elapsed at calendar time t (its windows only).
    static double working(const Station& st, double t) {
        if (st.always_open) {
            return t;
        }
        const double w = st.window;
        double day = 0.0;
        const double into = time_of_day(t, day);
        return day * w + std::min(into, w);
    }
    // floor(x) for the clock's x >= 0, as a truncation: the baseline instruction set has no
    // rounding instruction, and floor costs a call there.
    static double whole_part(double x) { return static_cast<double>(static_cast<long long>(x)); }
    // The day of calendar time t (in `day`) and the seconds since its midnight; a product by
    // the reciprocal, put right where it rounds across a midnight.
    static double time_of_day(double t, double& day) {
        day = whole_part(t * INV_DAY);
        double into = t - day * SECONDS_PER_DAY;
        if (into < 0.0) {
            day -= 1.0;
            into += SECONDS_PER_DAY;
        } else if (into >= SECONDS_PER_DAY) {
            day += 1.0;
            into -= SECONDS_PER_DAY;
        }
        return into;
    }
    // The calendar time at which the station's working clock reads w.
    static double calendar(const Station& st, double w) {
        if (st.always_open) {
            return w;
        }
        // A piece that ends exactly with the window ends at that day's close, not at the next
        // day's start.
        if (w <= 0.0) {
            return 0.0;
        }
        const double window = st.window;
        double day = whole_part(w * st.inv_window);
        double into = w - day * window;
        if (into < 0.0) {
            day -= 1.0;
            into += window;
        } else if (into >= window) {
            day += 1.0;
            into -= window;
        }
        if (into <= 0.0) {
            day -= 1.0;
            into = window;
        }
        return day * SECONDS_PER_DAY + into;
    }
    bool in_window(const Station& st) const { return st.always_open || now_ < st.open_until; }

    // The station's working clock now, from today's window.
    double working_now(const Station& st) const {
        if (st.always_open) {
            return now_;
        }
        return st.w_base + std::min(now_ - st.day_start, st.window);
    }
    // The calendar time at which the station's working clock reads w >= the clock now: within
    // today's window straight from it, else as calendar() works it out.
    double calendar_ahead(const Station& st, double w) const {
        if (st.always_open) {
            return w;
        }
        const double into = w - st.w_base;
        if (into <= st.window) {
            return st.day_start + std::max(0.0, into);
        }
        return calendar(st, w);
    }

    // Returns the time the event was given: a process time of 0 at a window's opening maps
    // back to the close before it, and the event is due now.
    double schedule(double time, EventKind kind, std::uint32_t target) {
        const double at = std::max(time, now_);
        (kind == COMPLETE ? completions_ : clocks_)
            .set(slot_of(kind, target),
                 Event{at, (seq_++ << (TARGET_BITS + KIND_BITS)) |
                               (static_cast<std::uint64_t>(kind) << TARGET_BITS) | target});
        return at;
    }
    // The slot of an event in its set: completions by server; openings by station, the start
    // of measuring, then breakdown clocks by server.
    std::uint32_t slot_of(EventKind kind, std::uint32_t target) const {
        switch (kind) {
        case COMPLETE:
        case OPEN:
            return target;
        case FAIL:
        case REPAIR:
            return measure_slot_ + 1 + target;
        case MEASURE:
            break;
        }
        return measure_slot_;
    }
    static std::size_t server_count(std::span<const StationModel> line) {
        std::size_t servers = 0;
        for (const StationModel& m : line) {
            servers += m.dead ? 0U : static_cast<std::size_t>(std::max(0, m.servers));
        }
        return servers;
    }

    // Books the time since the server's last change under its old state, then takes the state
    // its flags now give.
    void restate(Server& s, double w) {
        const ServerState next = !s.up                     ? DOWN
                                 : s.holding == PROCESSING ? WORKING
                                 : s.holding == FINISHED   ? BLOCKED
                                                           : STARVED;
        // A change found at another station's event reads this clock from the calendar, a
        // rounding away from the exact time of the change before it; time never runs back.
        const double at = std::max(w, s.since_w);
        s.time[s.state] += at - s.since_w;
        s.since_w = at;
        s.state = next;
    }

    double draw_time(Station& st) {
        if (st.random_time) {
            return st.gamma.draw(st.process) * st.gamma_scale;
        }
        return st.mean_time;
    }

    void begin(Server& s, std::uint32_t id, double piece_start) {
        Station& st = stations_[s.station];
        const double w = std::max(working_now(st), s.since_w);
        s.holding = PROCESSING;
        s.reworked = false;
        s.piece_start = piece_start;
        s.remaining = draw_time(st);
        s.resume_w = w;
        restate(s, w);
        s.due = schedule(calendar_ahead(st, w + s.remaining), COMPLETE, id);
    }

    // The station's idle servers take pieces while there are any to take.
    void feed(std::size_t i) {
        Station& st = stations_[i];
        while (!st.idle.empty() && in_window(st)) {
            double piece = now_;
            std::uint32_t released = 0;
            bool from_upstream_server = false;
            if (i == 0) {
                account_wip();
                ++wip_;
            } else if (buffers_[i - 1].pieces.size() > 0) {
                Buffer& b = buffers_[i - 1];
                b.account(now_);
                piece = b.pieces.pop();
            } else if (const auto from = eligible_blocked(i - 1)) {
                released = *from;
                from_upstream_server = true;
                piece = servers_[released].piece_start;
            } else {
                break;
            }
            const std::uint32_t id = st.idle.back();
            st.idle.pop_back();
            begin(servers_[id], id, piece);
            if (from_upstream_server) {
                take_from_blocked(i - 1, released);
                feed(i - 1);
            } else if (i > 0) {
                release(i - 1);
            }
        }
    }

    // The longest-blocked server of station i that may hand its piece on now.
    std::optional<std::uint32_t> eligible_blocked(std::size_t i) const {
        const Station& st = stations_[i];
        if (st.blocked.empty() || !in_window(st)) {
            return std::nullopt;
        }
        for (const std::uint32_t id : st.blocked) {
            if (servers_[id].up) {
                return id;
            }
        }
        return std::nullopt;
    }

    // The blocked server `id` of station i gave its piece away and is idle.
    void take_from_blocked(std::size_t i, std::uint32_t id) {
        Station& st = stations_[i];
        st.blocked.erase(id);
        Server& s = servers_[id];
        s.holding = NOTHING;
        restate(s, working_now(st));
        st.idle.push_back(id);
    }

    // Blocked servers of station i move their pieces into the buffer after it while it has room.
    void release(std::size_t i) {
        Buffer& b = buffers_[i];
        while (b.has_room()) {
            const auto id = eligible_blocked(i);
            if (!id) {
                return;
            }
            b.account(now_);
            b.pieces.push(servers_[*id].piece_start);
            take_from_blocked(i, *id);
            feed(i);
        }
    }

    void complete(std::uint32_t id) {
        Server& s = servers_[id];
        Station& st = stations_[s.station];
        const std::size_t i = s.station;
        const double w = s.resume_w + s.remaining;
        if (!s.reworked) {
            if (st.scrap > 0.0 && st.quality.uniform() < st.scrap) {
                s.holding = NOTHING;
                restate(s, w);
                account_wip();
                --wip_;
                st.idle.push_back(id);
                feed(i);
                return;
            }
            if (st.rework > 0.0 && st.quality.uniform() < st.rework) {
                s.reworked = true;
                s.remaining = draw_time(st);
                s.resume_w = w;
                s.due = schedule(calendar_ahead(st, w + s.remaining), COMPLETE, id);
                return;
            }
        }
        st.output += 1.0;
        if (i + 1 == stations_.size()) {
            account_wip();
            --wip_;
            good_ += 1.0;
            lead_sum_ += now_ - s.piece_start;
            s.holding = NOTHING;
            restate(s, w);
            st.idle.push_back(id);
            feed(i);
            return;
        }
        Buffer& b = buffers_[i];
        Station& next = stations_[i + 1];
        if (b.has_room()) {
            b.account(now_);
            b.pieces.push(s.piece_start);
            s.holding = NOTHING;
            restate(s, w);
            st.idle.push_back(id);
            feed(i + 1);
            feed(i);
            return;
        }
        if (b.pieces.size() == 0 && !next.idle.empty() && in_window(next)) {
            const std::uint32_t taker = next.idle.back();
            next.idle.pop_back();
            begin(servers_[taker], taker, s.piece_start);
            s.holding = NOTHING;
            restate(s, w);
            st.idle.push_back(id);
            feed(i);
            return;
        }
        s.holding = FINISHED;
        restate(s, w);
        st.blocked.push_back(id);
    }

    void fail(std::uint32_t id) {
        Server& s = servers_[id];
        Station& st = stations_[s.station];
        const double w = s.clock_w;
        s.up = false;
        if (s.holding == PROCESSING) {
            s.remaining = std::max(0.0, s.remaining - (w - s.resume_w));
            completions_.clear(id); // the repair schedules the rest
        } else if (s.holding == NOTHING) {
            st.idle.erase(id);
        }
        restate(s, w);
        s.clock_w = w + breakdowns_[id].exponential(st.model->mttr);
        schedule(calendar(st, s.clock_w), REPAIR, id);
    }

    void repair(std::uint32_t id) {
        Server& s = servers_[id];
        Station& st = stations_[s.station];
        const std::size_t i = s.station;
        const double w = s.clock_w;
        s.up = true;
        restate(s, w);
        s.clock_w = w + breakdowns_[id].exponential(st.model->mtbf);
        schedule(calendar(st, s.clock_w), FAIL, id);
        if (s.holding == PROCESSING) {
            s.resume_w = w;
            s.due = schedule(calendar_ahead(st, w + s.remaining), COMPLETE, id);
        } else if (s.holding == FINISHED) {
            release(i);
            feed(i + 1);
        } else {
            st.idle.push_back(id);
            feed(i);
        }
    }

    // A new working day of station i: its blocked servers hand on, the next station may take
    // from them, and its idle servers take work.
    void open(std::uint32_t station) {
        const std::size_t i = station;
        Station& st = stations_[i];
        st.days_opened += 1.0;
        st.day_start = st.days_opened * SECONDS_PER_DAY;
        st.w_base = st.days_opened * st.model->window;
        st.open_until = st.day_start + st.model->window;
        schedule(now_ + SECONDS_PER_DAY, OPEN, station);
        if (i + 1 < stations_.size()) {
            release(i);
            feed(i + 1);
        }
        feed(i);
    }

    void account_wip() {
        wip_time_ += static_cast<double>(wip_) * (now_ - wip_since_);
        wip_since_ = now_;
    }

    void start_measuring() {
        for (auto& st : stations_) {
            const double w = working(st, now_);
            for (std::uint32_t k = 0; k < st.count; ++k) {
                Server& s = servers_[st.first + k];
                s.since_w = w;
                s.time = {};
            }
            st.output = 0.0;
        }
        for (auto& b : buffers_) {
            b.since = now_;
            b.content_time = b.full_time = b.empty_time = 0.0;
        }
        wip_since_ = now_;
        wip_time_ = 0.0;
        good_ = 0.0;
        lead_sum_ = 0.0;
    }

    void finish(ReplicationFigures& out) {
        const double span = t_end_ - t_start_;
        account_wip();
        out.good = good_;
        out.wip = span > 0.0 ? wip_time_ / span : 0.0;
        out.lead_sum = lead_sum_;
        out.lead_count = good_;
        out.states.assign(stations_.size(), {});
        out.output.assign(stations_.size(), 0.0);
        for (std::size_t i = 0; i < stations_.size(); ++i) {
            auto& st = stations_[i];
            out.output[i] = st.output;
            const double w_end = working(st, t_end_);
            const double w_span = w_end - working(st, t_start_);
            auto& shares = out.states[i];
            if (st.count == 0 || w_span <= 0.0) {
                // A station that makes nothing is down for all its working time when it never
                // is up, and has no states to show otherwise.
                if (st.model->uptime <= 0.0 && st.model->window > 0.0 && st.model->servers > 0) {
                    shares[DOWN] = 1.0;
                }
                continue;
            }
            for (std::uint32_t k = 0; k < st.count; ++k) {
                Server& s = servers_[st.first + k];
                s.time[s.state] += w_end - s.since_w;
                for (std::size_t x = 0; x < STATE_COUNT; ++x) {
                    shares[x] += s.time[x];
                }
            }
            for (auto& x : shares) {
                x /= w_span * static_cast<double>(st.count);
            }
        }
        out.buffer_mean.assign(buffers_.size(), 0.0);
        out.buffer_full.assign(buffers_.size(), 0.0);
        out.buffer_empty.assign(buffers_.size(), 0.0);
        for (std::size_t i = 0; i < buffers_.size(); ++i) {
            Buffer& b = buffers_[i];
            b.account(t_end_);
            if (span > 0.0) {
                out.buffer_mean[i] = b.content_time / span;
                out.buffer_full[i] = b.full_time / span;
                out.buffer_empty[i] = b.empty_time / span;
            }
        }
    }

    std::vector<Station> stations_;
    std::vector<Buffer> buffers_;
    std::vector<Server> servers_;
    std::vector<std::uint32_t> lists_; // the stations' idle and blocked lists
    std::vector<RandomStream> breakdowns_;
    std::uint64_t seq_ = 0;
    double now_ = 0.0;
    double t_start_;
    double t_end_;
    EventSet completions_;
    EventSet clocks_;
    std::uint32_t measure_slot_ = 0;
    long long wip_ = 0;
    double wip_since_ = 0.0;
    double wip_time_ = 0.0;
    double good_ = 0.0;
    double lead_sum_ = 0.0;
};

} // namespace

bool run_replication(std::span<const StationModel> line, std::span<const long long> capacities,
                     double warmup, double measured, std::uint64_t seed, std::uint64_t replication,
                     const ReplicationTick& tick, ReplicationFigures& out) {
    Replication r(line, capacities, warmup, measured, seed, replication);
    return r.run(tick, out);
}

} // namespace zal::dynamics
