"""The zalvenn-cli subcommands the benchmarks time, done with Python's json module.

Same file reads and writes and the same rules, so the two can be timed side by side:
    same_work.py copy WORKBOOK SOURCE NEW
    same_work.py compute WORKBOOK [MODEL]
    same_work.py models WORKBOOK
"""

import json
import math
import os
import sys


def _text(x):
    if isinstance(x, bool) or x is None or isinstance(x, (list, dict)):
        return None
    return str(x).strip().replace(",", ".")


def _num(t):
    try:
        v = float(t)
    except ValueError:
        return None
    return v if math.isfinite(v) else None


def _f(x, d=0.0):
    t = _text(x)
    if t is None:
        return d
    if t.endswith("%"):
        v = _num(t[:-1].strip())
        return d if v is None else v / 100.0
    v = _num(t)
    return d if v is None else v


def _i(x, d=0):
    t = _text(x)
    v = None if t is None else _num(t)
    return d if v is None else int(v)


def _clamp01(x):
    return 0.0 if x < 0.0 else 1.0 if x > 1.0 else x


def _pct01(x, d=0.0):
    t = _text(x)
    if not t:
        return d
    if t.endswith("%"):
        v = _num(t[:-1].strip())
        return d if v is None else _clamp01(v / 100.0)
    v = _num(t)
    if v is None:
        return d
    return _clamp01(v / 100.0 if v > 1.0 else v)


def compute_serial_line(model, days=1.0):
    days = 1.0 if not days else max(0.0001, days)
    ops = model.get("operations") or []
    res = {"hours_per_day": 0.0, "days": days, "operators_required": 0.0,
           "line_throughput_horizon": 0.0, "line_throughput_phour": 0.0,
           "bottleneck": None, "op_rows": []}
    if not ops:
        return res
    counts = {}
    operators = 0.0
    prev = 0.0
    rows = []
    for idx, op in enumerate(ops):
        E = _f(op.get("equipment_available"), 1.0)
        P = _f(op.get("pieces_per_cycle"), 1.0)
        CT = _f(op.get("cycle_time_sec"), 10.0)
        H = _f(op.get("availability_hours_per_day"), 8.0)
        if H > 0:
            r = round(H, 2)
            counts[r] = counts.get(r, 0) + 1
        operators += max(0.0, E * _f(op.get("operators_per_equipment"), 1.0)
                         * _f(op.get("shifts_per_day"), 1.0))
        u = _clamp01(_pct01(op.get("uptime_pct"), 1.0))
        sigma = _clamp01(_pct01(op.get("scrap_pct"), 0.0))
        rho = max(0.0, _pct01(op.get("rework_pct"), 0.0))
        setups = max(0.0, _f(op.get("setups_per_day"), 0.0))
        minutes = max(0.0, _f(op.get("minutes_per_setup"), 0.0))
        D = S = 0.0
        if CT != 0 and P != 0 and CT / P != 0:
            s = CT / P
            D = max(0.0, 3600.0 / s * max(0.0, H) * max(0.0, E))
            S = max(0.0, (1.0 / s) * max(0.0, E) * setups * minutes * 60.0 * days)
        K = max(0.0, D * days - S)
        R = K if idx == 0 else max(0.0, prev)
        W = max(0.0, (K if R > K else R) * u * rho)
        U = 0.0 if K <= 0 else (R + W) / K
        A = 0.0 if R + W > K else (K - (R + W) if K - R > W else 0.0)
        I = 0.0 if U - u < 0 else ((1 - u) * K if U > 1 else (U - u) * K)
        Q = max(0.0, (K * u if R > K * u else R) * sigma)
        if R > K:
            T = K - (W + I + Q)
        elif A < W:
            T = K - (A + W + I + Q)
        else:
            T = R - (I + Q)
        T = max(0.0, T)
        rows.append({"op_num": _i(op.get("op_num"), 0),
                     "op_name": str(op.get("op_name") or "").strip(),
                     "installed_capacity": K, "setup_loss": S, "inefficiency_loss": I,
                     "scrap": Q, "rework": W, "availcapacity": max(0.0, A), "throughput": T,
                     "received": R, "utilization": U, "uptime": u,
                     "bn_flag": 1 if U >= u else 0})
        prev = T
    hours = 8.0
    if counts:
        hours = min(counts, key=lambda h: (-counts[h], h))
    hours = max(0.0001, hours)
    flagged = [r for r in rows if r["bn_flag"]]
    res.update(hours_per_day=hours, operators_required=operators,
               line_throughput_horizon=prev, line_throughput_phour=prev / (hours * days),
               bottleneck=[flagged[-1]["op_num"], flagged[-1]["op_name"]] if flagged else None,
               op_rows=rows)
    return res


def load(path):
    with open(path, "r", encoding="utf-8") as f:
        return json.load(f)


def main(argv):
    cmd, path = argv[1], argv[2]
    wb = load(path)
    models = wb.get("models", {})
    if cmd == "models":
        sys.stdout.write("".join(n + "\n" for n in sorted(models)))
    elif cmd == "compute":
        if len(argv) > 3:
            out = compute_serial_line(models[argv[3]])
        else:
            out = {name: compute_serial_line(m) for name, m in models.items()}
        sys.stdout.write(json.dumps(out, indent=2, ensure_ascii=False) + "\n")
    elif cmd == "copy":
        rec = json.loads(json.dumps(models[argv[3]]))
        rec["line_name"] = argv[4]
        models[argv[4]] = rec
        tmp = path + ".py.tmp"
        with open(tmp, "w", encoding="utf-8") as f:
            f.write(json.dumps(wb, indent=2, ensure_ascii=False))
            f.flush()
            os.fsync(f.fileno())
        os.replace(tmp, path)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
