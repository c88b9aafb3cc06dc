#!/usr/bin/env python3
"""Builds the performance table of bench/report.sh from its result files.

Usage: report_table.py RESULT_DIR

RESULT_DIR holds bench_<program>.r<round>.p<pair>.json (Google Benchmark
--benchmark_out, JSON: the two cases of one pair, measured back to back),
flood.txt (headset_latency_under_flood.sh) with flood-parse-before.json and
flood-parse-after.json (plain bridge parsing right before and after it),
ceiling.txt (headset_ceiling.sh), fleet-<N>.txt (headset_port.sh fleet N),
map-players-<N>.txt (map_console.sh cpu), startup-<platform>.txt
(startup_time.sh) and map-venues.txt (map_venues.sh); missing files are
reported as rows that were not measured. Benchmark cases are paired by name:
<Name>_Ours[/<args>] with <Name>_Library[/<args>]; a pair's ratio is the
median of its rounds' ratios, shown with their range.
Prints one table; exits 1 when a goal is not met or a goal's pair is missing.
"""
import glob
import json
import math
import os
import re
import statistics
import sys

# Goal per pair name: what is compared and the bound on ours / library.
#   "throughput": items per second, ratio = ours / library
#   "time": time per iteration, ratio = ours / library
GOALS = {
    "BridgeSnapshot": ("throughput", ">=", 0.9),
    # A log call against spdlog's asynchronous call.
    "LogCall": ("time", "<=", 0.25),
    "ObjImport": ("time", "<", 1.0),
    # Objects of 1k to 1M members against the library's plain document.
    "JsonManyMembers": ("time", "<=", 1.2),
}
# Cases of ours alone with a floor on their rate (items per second) in every
# round: what no library stands beside, such as the log writer's pace.
FLOORS = {
    "LogWriter": 1_000_000,
}
# The headset answer time under a bridge flood, and the frames the console
# takes against plain parsing of the same snapshots right before and after.
FLOOD_P99_MS = 50.0
FLOOD_MIN_RATIO = 0.9
# The headsets' ceiling: reports per second end to end against pure parsing.
CEILING_MIN_RATIO = 0.25
CEILING_MIN_RATE = 100_000
CEILING_P99_MS = 50.0
# Headsets reporting once a second: CPU of the whole console, and linear in
# the headsets (per headset at most this much above the reference fleet's).
FLEET_CPU_PERCENT = {4000: 15.0}
FLEET_REFERENCE = 4000
FLEET_LINEAR = 1.25
# Moving players at 10 snapshots/s with the map on screen: CPU of the console.
MAP_PLAYERS_CPU_PERCENT = {1000: 8.0, 4000: 20.0}
# The live map with a large venue: what applying it may cost the UI thread,
# how soon a resize, a wheel step or a drag step is on screen (one frame at
# 60 Hz; the median of the run), and how much memory the venue may hold.
MAP_APPLY_MS = 300.0
MAP_FRAME_MS = 1000.0 / 60
MAP_MEMORY_MB = 300.0
MAP_SAMPLE = "sample.map"
PAIR = re.compile(r"^(?:BM_)?(?P<name>.+?)_(?P<side>Ours|Library)(?P<args>/.*)?$")
UNIT_NS = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}
OPS = {">=": lambda a, b: a >= b, "<=": lambda a, b: a <= b, "<": lambda a, b: a < b, ">": lambda a, b: a > b}


def last_json_line(path):
    try:
        with open(path, encoding="utf-8") as f:
            lines = [l.strip() for l in f if l.strip().startswith("{")]
        return json.loads(lines[-1]) if lines else None
    except (OSError, ValueError):
        return None


def benchmark_samples(result_dir):
    """(name, args) -> list of {"Ours": run, "Library": run}, one per round."""
    samples = {}
    for path in sorted(glob.glob(os.path.join(result_dir, "bench_*.json"))):
        try:
            with open(path, encoding="utf-8") as f:
                data = json.load(f)
        except (OSError, ValueError):
            continue
        rounds = {}
        for b in data.get("benchmarks", []):
            if b.get("error_occurred"):
                continue
            # A case that repeats itself reports its median; its single runs are left aside.
            aggregate = b.get("run_type") == "aggregate"
            if aggregate and b.get("aggregate_name") != "median":
                continue
            m = PAIR.match(b.get("run_name", b.get("name", "")))
            if m:
                sides = rounds.setdefault((m.group("name"), m.group("args") or ""), {})
                if aggregate or sides.get(m.group("side"), {}).get("run_type") != "aggregate":
                    sides[m.group("side")] = b
        for key, pair in rounds.items():
            samples.setdefault(key, []).append(pair)
    return samples


def median_run(path, name):
    """items_per_second of the named case (its median when repeated) in a result file."""
    try:
        with open(path, encoding="utf-8") as f:
            data = json.load(f)
    except (OSError, ValueError):
        return None
    rates = [b["items_per_second"] for b in data.get("benchmarks", [])
             if b.get("run_name", b.get("name")) == name and "items_per_second" in b
             and b.get("aggregate_name", "median") == "median"]
    return rates[0] if rates else None


def time_ns(b):
    return b["real_time"] * UNIT_NS.get(b.get("time_unit", "ns"), 1.0)


def format_time(ns):
    for unit, scale in (("s", 1e9), ("ms", 1e6), ("µs", 1e3)):
        if ns >= scale:
            return "%.3g %s" % (ns / scale, unit)
    return "%.3g ns" % ns


def format_rate(per_s):
    if per_s >= 1e6:
        return "%.3gM/s" % (per_s / 1e6)
    if per_s >= 1e3:
        return "%.3gk/s" % (per_s / 1e3)
    return "%.3g/s" % per_s


def pair_rows(samples):
    rows, found = [], set()

    def sort_key(key):
        # Sizes in numeric order: /10000 before /100000.
        numbers = [int(part) for part in key[1].split("/") if part.isdigit()]
        return (key[0], numbers, key[1])

    for key in sorted(samples, key=sort_key):
        name, args = key
        found.add(name)
        label = name + args
        pairs = samples[key]
        if name in FLOORS and all("Library" not in p for p in pairs):
            rates = [p["Ours"].get("items_per_second", 0) for p in pairs if "Ours" in p]
            floor = FLOORS[name]
            rows.append([label, "%s median, %s lowest of %d" % (format_rate(statistics.median(rates)),
                                                                 format_rate(min(rates)), len(rates)),
                         "-", "-", "rate >= %s in every round" % format_rate(floor),
                         "yes" if rates and min(rates) >= floor else "NO"])
            continue
        complete = [p for p in pairs if "Ours" in p and "Library" in p]
        if not complete:
            side = "Library" if any("Ours" in p for p in pairs) else "Ours"
            rows.append([label, "", "", "", "", "missing " + side])
            continue
        kind, op, bound = GOALS.get(name, ("time", None, None))
        ratios, ours_cells, lib_cells = [], [], []
        for p in complete:
            ours, lib = p["Ours"], p["Library"]
            if kind == "throughput" and "items_per_second" in ours and "items_per_second" in lib:
                o, l = ours["items_per_second"], lib["items_per_second"]
            else:
                o, l = time_ns(ours), time_ns(lib)
            ours_cells.append(o)
            lib_cells.append(l)
            ratios.append(o / l if l else math.inf)
        fmt = format_rate if kind == "throughput" and "items_per_second" in complete[0]["Ours"] else format_time
        what = "throughput ratio" if fmt is format_rate else "time ratio"
        ratio = statistics.median(ratios)
        goal = "%s %s %g" % (what, op, bound) if op else "(no goal)"
        met = ("yes" if OPS[op](ratio, bound) else "NO") if op else "-"
        rows.append([label, fmt(statistics.median(ours_cells)), fmt(statistics.median(lib_cells)),
                     "%.2f (%.2f-%.2f, %d)" % (ratio, min(ratios), max(ratios), len(ratios)), goal, met])
    for name in sorted(set(GOALS) - found):
        kind, op, bound = GOALS[name]
        rows.append([name, "", "", "", "%s ratio %s %g" % (kind, op, bound), "NOT RUN (no %s_Ours/_Library pair)" % name])
    return rows


def flood_rows(result_dir):
    """The flood row; its library column is plain protobuf parsing of the same
    snapshots (BridgeSnapshot_Library) right before and right after the
    flood: the rate a console that did nothing but parse could take them at."""
    goal = "p99 <= %g ms, frames >= %g x parsing" % (FLOOD_P99_MS, FLOOD_MIN_RATIO)
    s = last_json_line(os.path.join(result_dir, "flood.txt"))
    if not s:
        return [["Headset answer under bridge flood", "", "", "", goal, "NOT RUN"]]
    p99, frames = s.get("p99_ms", -1), s.get("frames_per_s", 0)
    ours = ("p99 %.1f ms, median %.2f ms, %s frames/s" % (p99, s.get("p50_ms", float("nan")), format(int(frames), ","))
            if p99 >= 0 else "%d reports unanswered" % s.get("unanswered", 0))
    parse = [r for r in (median_run(os.path.join(result_dir, "flood-parse-%s.json" % when), "BM_BridgeSnapshot_Library")
                         for when in ("before", "after")) if r]
    if not parse:
        return [["Headset answer under bridge flood", ours, "-", "-", goal, "NO (no parse rate)"]]
    library = statistics.mean(parse)
    ratio = frames / library
    met = "yes" if 0 <= p99 <= FLOOD_P99_MS and ratio >= FLOOD_MIN_RATIO else "NO"
    return [["Headset answer under bridge flood", ours, "parse alone %s frames/s" % format(int(library), ","),
             "%.2f" % ratio, goal, met]]


def ceiling_rows(result_dir):
    """Headset state reports per second end to end against pure parsing."""
    goal = "ratio >= %g, >= %s, p99 < %g ms" % (CEILING_MIN_RATIO, format_rate(CEILING_MIN_RATE), CEILING_P99_MS)
    s = last_json_line(os.path.join(result_dir, "ceiling.txt"))
    if not s or "reports_per_s" not in s:
        return [["Headset reports, ceiling", "", "", "", goal, "NOT RUN"]]
    rate, p99, ratio = s["reports_per_s"], s.get("flood_p99_ms", -1), s.get("ratio", 0)
    met = "yes" if ratio >= CEILING_MIN_RATIO and rate >= CEILING_MIN_RATE and 0 <= p99 < CEILING_P99_MS else "NO"
    return [["Headset reports, ceiling", "%s, answers p99 %.1f ms" % (format_rate(rate), p99),
             "parse alone %s" % format_rate(s.get("parse_per_s", 0)), "%.2f" % ratio, goal, met]]


CPU_LINE = re.compile(r"CPU[^:]*: ([0-9.]+)% of one core")


def cpu_percent(path, prefix):
    try:
        with open(path, encoding="utf-8") as f:
            for line in f:
                if line.startswith(prefix):
                    m = CPU_LINE.search(line)
                    if m:
                        return float(m.group(1))
    except OSError:
        pass
    return None


def fleet_rows(result_dir):
    """The console's CPU with N headsets reporting once a second."""
    fleets = {}
    for path in glob.glob(os.path.join(result_dir, "fleet-*.txt")):
        n = int(re.search(r"fleet-(\d+)", path).group(1))
        fleets[n] = cpu_percent(path, "console CPU")
    rows = []
    reference = fleets.get(FLEET_REFERENCE)
    for n in sorted(fleets):
        cpu = fleets[n]
        label = "Headsets, %s reporting once a second" % format(n, ",")
        if cpu is None:
            rows.append([label, "failed", "-", "-", "measured", "NO"])
            continue
        if n in FLEET_CPU_PERCENT:
            bound = FLEET_CPU_PERCENT[n]
            rows.append([label, "%.1f %% of a core" % cpu, "-", "-", "< %g %% of a core" % bound,
                         "yes" if cpu < bound else "NO"])
        elif reference:
            per = (cpu / n) / (reference / FLEET_REFERENCE)
            rows.append([label, "%.1f %% of a core" % cpu, "%s: %.1f %%" % (format(FLEET_REFERENCE, ","), reference),
                         "%.2f per headset" % per, "linear: per headset <= %g x" % FLEET_LINEAR,
                         "yes" if per <= FLEET_LINEAR else "NO"])
        else:
            rows.append([label, "%.1f %% of a core" % cpu, "-", "-", "measured", "-"])
    return rows


def map_player_rows(result_dir):
    """Moving players at 10 snapshots/s with the map on screen: CPU and players per core."""
    rows = []
    found = {}
    for path in glob.glob(os.path.join(result_dir, "map-players-*.txt")):
        found[int(re.search(r"map-players-(\d+)", path).group(1))] = cpu_percent(path, "console CPU")
    for n in sorted(found):
        cpu = found[n]
        label = "Map, %s moving players" % format(n, ",")
        bound = MAP_PLAYERS_CPU_PERCENT.get(n)
        goal = "< %g %% of a core" % bound if bound else "measured"
        if cpu is None:
            rows.append([label, "failed", "-", "-", goal, "NO"])
            continue
        per_core = n / (cpu / 100) if cpu > 0 else math.inf
        met = ("yes" if cpu < bound else "NO") if bound else "-"
        rows.append([label, "%.1f %% of a core, %s players per core" % (cpu, format(int(per_core), ",")),
                     "-", "-", goal, met])
    return rows


# The console's first frame against the smallest operator window's, run in turn.
STARTUP_RATIO = 1.1


def startup_rows(result_dir):
    rows = []
    for path in sorted(glob.glob(os.path.join(result_dir, "startup-*.txt"))):
        platform = os.path.basename(path)[len("startup-"): -len(".txt")]
        s = last_json_line(path)
        if not s:
            rows.append(["Start-up (%s)" % platform, "failed", "-", "-", "measured", "NO"])
            continue
        if "first_frame_ratio" in s:
            ratio = s["first_frame_ratio"]
            rows.append(["Start-up to first frame (%s)" % platform, "%.0f ms" % s["first_frame_ms"],
                         "%.0f ms (smallest window)" % s["reference_first_frame_ms"], "%.2f" % ratio,
                         "time ratio <= %.1f" % STARTUP_RATIO, "yes" if ratio <= STARTUP_RATIO else "NO"])
        else:
            rows.append(["Start-up to first frame (%s)" % platform, "%.0f ms" % s["first_frame_ms"], "-", "-",
                         "measured (median of %d)" % s["runs"], "-"])
        rows.append(["Start-up to headset port listening (%s)" % platform, "%.0f ms" % s["port_listening_ms"],
                     "-", "-", "measured (median of %d)" % s["runs"], "-"])
    return rows or [["Start-up", "", "", "", "measured", "NOT RUN"]]


def map_rows(result_dir):
    """One row per large venue and measure, the sample venue beside it."""
    venues = {}
    try:
        with open(os.path.join(result_dir, "map-venues.txt"), encoding="utf-8") as f:
            for line in f:
                line = line.strip()
                if line.startswith("{"):
                    try:
                        v = json.loads(line)
                    except ValueError:
                        continue
                    venues[v.get("map", "?")] = v
    except OSError:
        pass
    if not venues:
        return [["Map venues", "", "", "", "measured", "NOT RUN"]]
    sample = venues.get(MAP_SAMPLE, {})
    rows = []

    def cell(v, key, fmt):
        return fmt % v[key] if key in v and not v.get("failed") else "-"

    measures = [
        ("apply, UI thread lost", "ui_lost_ms", "%.0f ms", MAP_APPLY_MS, "<= %g ms" % MAP_APPLY_MS),
        ("resize to frame, median", "resize_frame_ms", "%.1f ms", MAP_FRAME_MS, "<= %.1f ms (a frame)" % MAP_FRAME_MS),
        ("wheel step to frame, median", "wheel_frame_ms", "%.1f ms", MAP_FRAME_MS, "<= %.1f ms (a frame)" % MAP_FRAME_MS),
        ("drag step to frame, median", "drag_frame_ms", "%.1f ms", MAP_FRAME_MS, "<= %.1f ms (a frame)" % MAP_FRAME_MS),
        # Painted off the UI thread: until then the last picture is shown stretched.
        ("resize to its sharp picture, median", "resize_picture_ms", "%.0f ms", None, "measured"),
        ("wheel step to its sharp picture, median", "wheel_picture_ms", "%.0f ms", None, "measured"),
    ]
    for name in sorted(venues, key=lambda n: (n != MAP_SAMPLE, n)):
        v = venues[name]
        if v.get("failed"):
            rows.append(["Map %s" % name, "failed", "-", "-", "measured", "NO"])
            continue
        for label, key, fmt, bound, goal in measures:
            ours = v.get(key, float("inf"))
            beside = cell(sample, key, fmt) if name != MAP_SAMPLE else "-"
            ratio = "%.2f" % (ours / sample[key]) if name != MAP_SAMPLE and sample.get(key) else "-"
            met = "-" if bound is None else ("yes" if ours <= bound else "NO")
            rows.append(["Map %s: %s" % (name, label), fmt % ours, "sample venue " + beside if beside != "-" else "-",
                         ratio, goal, met])
        grown = v.get("rss_after_mb", 0) - v.get("rss_before_mb", 0)
        sample_grown = sample.get("rss_after_mb", 0) - sample.get("rss_before_mb", 0)
        rows.append(["Map %s: memory held" % name, "+%.0f MB (RSS %.0f MB)" % (grown, v.get("rss_after_mb", 0)),
                     "sample venue +%.0f MB" % sample_grown if name != MAP_SAMPLE and sample else "-", "-",
                     "<= %g MB" % MAP_MEMORY_MB, "yes" if grown <= MAP_MEMORY_MB else "NO"])
    return rows


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    result_dir = sys.argv[1]
    header = ["hot path", "ours", "beside it (back to back)", "ratio", "goal", "met"]
    rows = (pair_rows(benchmark_samples(result_dir)) + flood_rows(result_dir) + ceiling_rows(result_dir)
            + fleet_rows(result_dir) + map_player_rows(result_dir) + startup_rows(result_dir) + map_rows(result_dir))
    widths = [max(len(str(r[i])) for r in [header] + rows) for i in range(len(header))]

    def line(cells):
        return "| " + " | ".join(str(c).ljust(w) for c, w in zip(cells, widths)) + " |"

    print(line(header))
    print("|" + "|".join("-" * (w + 2) for w in widths) + "|")
    for r in rows:
        print(line(r))
    return 1 if any(r[5] not in ("yes", "-") for r in rows) else 0


if __name__ == "__main__":
    sys.exit(main())
