#!/usr/bin/python3
"""Times zalvenn-cli simulate beside the same line written for SimPy 3, one replication each.

Both models come from DESCRIPTION below: the script writes a workbook (operations and their
"line_dynamics" parameters) for zalvenn-cli and builds the SimPy processes from the same
numbers, then times the replications on both and prints the seconds and the ratio per
replication, with each side's good pieces per day so the two can be seen to describe one line.
Both sides run on one thread and are timed in processor seconds, which a busy machine
disturbs much less than the clock on the wall. Each side is timed per replication with its
program already started: SimPy inside this
interpreter, zalvenn-cli as the difference between a run of 1 + N replications and a run of
one; the ratio with zalvenn-cli's process start shared among its replications is printed
beside it.

    compare.py ZALVENN_CLI [--replications N] [--operations N]

SimPy 3 comes from Debian's python3-simpy3. Its model follows the same rules as far as SimPy
expresses them plainly: servers that need a piece, a process time drawn from a gamma
distribution, breakdowns on working-time clocks that interrupt the piece in process, finite
stores between the operations (a full store blocks the server's put), 8-hour days from 00:00.
"""

import argparse
import json
import math
import os
import random
import resource
import subprocess
import sys
import tempfile
import time

import simpy

DESCRIPTION = {
    "operations": 20,
    "servers": 2,
    "cycle_time_from": 40.0,
    "cycle_time_to": 60.0,
    "uptime": 0.9,
    "hours_per_day": 8.0,
    "mttr_min": 30.0,
    "cv": 0.5,
    "buffer": 5,
    "days": 20.0,
    "warmup_days": 1.0,
}

DAY = 86400.0


def cycle_times(d):
    n = d["operations"]
    lo, hi = d["cycle_time_from"], d["cycle_time_to"]
    return [lo + (hi - lo) * (i % 20) / 19.0 for i in range(n)]


def write_workbook(d, path):
    ops = []
    for i, ct in enumerate(cycle_times(d)):
        ops.append({
            "op_num": 10 * (i + 1),
            "op_name": "Op %d" % (i + 1),
            "equipment_available": float(d["servers"]),
            "cycle_time_sec": ct,
            "availability_hours_per_day": d["hours_per_day"],
            "uptime_pct": d["uptime"],
        })
    book = {
        "models": {"Reference": {"operations": ops}},
        "line_dynamics": {"Reference": {"mttr_min": d["mttr_min"], "cv": d["cv"],
                                        "buffer": d["buffer"]}},
    }
    with open(path, "w", encoding="utf-8") as f:
        json.dump(book, f, indent=2)


class Line:
    """The line in SimPy: one process per server and one per server's breakdown clock."""

    def __init__(self, d, seed):
        self.env = simpy.Environment()
        self.rng = random.Random(seed)
        self.window = d["hours_per_day"] * 3600.0
        self.mttr = d["mttr_min"] * 60.0
        u = d["uptime"]
        self.mtbf = self.mttr * u / (1.0 - u)
        self.cv = d["cv"]
        self.start = d["warmup_days"] * DAY
        self.end = self.start + d["days"] * DAY
        self.good = 0
        cts = cycle_times(d)
        n = len(cts)
        self.buffers = [simpy.Store(self.env, capacity=d["buffer"]) for _ in range(n - 1)]
        for i, ct in enumerate(cts):
            mean = ct  # E servers of ct each: the static rate E / ct
            for _ in range(d["servers"]):
                server = Server(self, i, n, mean)
                self.env.process(server.run())
                self.env.process(server.breakdowns())

    def in_window(self):
        return self.env.now % DAY < self.window

    def until_open(self):
        t = self.env.now % DAY
        return 0.0 if t < self.window else DAY - t

    def working_wait(self, seconds):
        """Waits `seconds` of working time (the windows only)."""
        left = seconds
        while left > 0:
            gap = self.until_open()
            if gap > 0:
                yield self.env.timeout(gap)
            room = self.window - self.env.now % DAY
            step = min(left, room)
            yield self.env.timeout(step)
            left -= step

    def process_time(self, mean):
        if self.cv <= 0:
            return mean
        shape = 1.0 / (self.cv * self.cv)
        return self.rng.gammavariate(shape, mean / shape)


class Server:
    def __init__(self, line, index, count, mean):
        self.line = line
        self.index = index
        self.last = index == count - 1
        self.mean = mean
        self.up = True
        self.repaired = line.env.event()
        self.busy = None

    def wait_usable(self):
        env = self.line.env
        while not self.up or not self.line.in_window():
            if not self.up:
                yield self.repaired
            gap = self.line.until_open()
            if gap > 0:
                yield env.timeout(gap)

    def run(self):
        line, env = self.line, self.line.env
        while True:
            yield from self.wait_usable()
            if self.index > 0:
                yield line.buffers[self.index - 1].get()
            left = line.process_time(self.mean)
            while left > 0:
                yield from self.wait_usable()
                started = env.now
                room = line.window - env.now % DAY
                step = min(left, room)
                self.busy = env.active_process
                try:
                    yield env.timeout(step)
                    left -= step
                except simpy.Interrupt:
                    left -= env.now - started
                self.busy = None
            if self.last:
                if line.start <= env.now < line.end:
                    line.good += 1
            else:
                yield line.buffers[self.index].put(1)

    def breakdowns(self):
        line, env = self.line, self.line.env
        while True:
            yield from line.working_wait(line.rng.expovariate(1.0 / line.mtbf))
            self.up = False
            if self.busy is not None and self.busy.is_alive:
                self.busy.interrupt()
            yield from line.working_wait(line.rng.expovariate(1.0 / line.mttr))
            self.up = True
            done, self.repaired = self.repaired, env.event()
            done.succeed()


def simpy_replication(d, seed):
    line = Line(d, seed)
    line.env.run(until=line.end)
    return line.good / d["days"]


def children_cpu_seconds():
    used = resource.getrusage(resource.RUSAGE_CHILDREN)
    return used.ru_utime + used.ru_stime


def zalvenn_run(cli, book, count):
    """Processor seconds of one zalvenn-cli process running `count` replications on one thread (the
    least of three runs, the machine's noise being all on one side), and its good pieces per
    day."""
    best = None
    for _ in range(3):
        t0 = children_cpu_seconds()
        out = subprocess.run([cli, "simulate", book, "--model", "Reference", "--replications",
                              str(count), "--threads", "1", "--seed", "1"],
                             check=True, capture_output=True, text=True).stdout
        seconds = children_cpu_seconds() - t0
        best = seconds if best is None else min(best, seconds)
    return best, json.loads(out)["throughput_per_day"]["mean"]


def zalvenn_replications(cli, book, count):
    """Seconds per replication of zalvenn-cli, with and without the process start, and the
    good pieces per day of `count` replications. The SimPy side is timed inside a running
    interpreter, so the figure set beside it leaves the start out as well: the difference
    between a run of 1 + count replications and a run of one, per replication."""
    one, _ = zalvenn_run(cli, book, 1)
    many, mean = zalvenn_run(cli, book, 1 + count)
    return (many - one) / count, many / (1 + count), mean


def geometric_mean(xs):
    return math.exp(sum(math.log(x) for x in xs) / len(xs))


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("cli", help="path of the built zalvenn-cli")
    ap.add_argument("--replications", type=int, default=3)
    ap.add_argument("--operations", type=int, default=DESCRIPTION["operations"])
    args = ap.parse_args()
    d = dict(DESCRIPTION, operations=args.operations)
    with tempfile.TemporaryDirectory() as tmp:
        book = os.path.join(tmp, "reference.zal")
        write_workbook(d, book)
        print("%d operations, %g + %g days, one replication each side, one thread"
              % (d["operations"], d["warmup_days"], d["days"]))
        print("%-4s %12s %12s %10s %14s %14s" % ("rep", "zalvenn s", "simpy s", "ratio",
                                                  "with start", "simpy pc/day"))
        # zalvenn-cli's replications are cheap: ten at least, for a difference well above the
        # noise of a process start.
        ours_s, ours_started_s, ours_mean = zalvenn_replications(args.cli, book,
                                                                 max(10, args.replications))
        ratios = []
        started_ratios = []
        simpy_means = []
        for k in range(1, args.replications + 1):
            t1 = time.process_time()
            theirs = simpy_replication(d, k)
            theirs_s = time.process_time() - t1
            simpy_means.append(theirs)
            ratios.append(theirs_s / ours_s)
            started_ratios.append(theirs_s / ours_started_s)
            print("%-4d %12.4f %12.3f %9.1fx %13.1fx %14.1f"
                  % (k, ours_s, theirs_s, ratios[-1], started_ratios[-1], theirs))
        print("mean good pieces per day: zalvenn %.1f, simpy %.1f"
              % (ours_mean, sum(simpy_means) / len(simpy_means)))
        print("geometric mean ratio %.1fx per replication (zalvenn-cli on one thread, the "
              "process start left out as on the SimPy side); %.1fx with the start of one "
              "process of %d replications shared among them"
              % (geometric_mean(ratios), geometric_mean(started_ratios),
                 1 + max(10, args.replications)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
