#!/usr/bin/env python3
"""Builds the performance table of bench/report.sh from its result files.

Usage: report_table.py RESULT_DIR

RESULT_DIR holds bench_*.json (Google Benchmark --benchmark_out, JSON),
flood.txt (the output of headset_latency_under_flood.sh) and
startup-<platform>.txt (the output of startup_time.sh) and map-venues.txt
(the output of map_venues.sh); missing files are reported as rows that were
not measured. Benchmark cases are paired by
name: <Name>_Ours[/<args>] with <Name>_Library[/<args>] from the same run.
Prints one table; exits 1 when a goal is not met or a goal's pair is missing.
"""
import glob
import json
import math
import os
import re
import sys

# Goal per pair name: what is compared and the bound on ours / library.
#   "throughput": items per second, ratio = ours / library
#   "time": time per iteration, ratio = ours / library
GOALS = {
    "BridgeSnapshot": ("throughput", ">=", 0.9),
    "LogCall": ("time", "<=", 1.0),
    "ObjImport": ("time", "<", 1.0),
}
# Cases of ours alone with a floor on their rate (items per second): what no
# library stands beside, such as the log writer's pace.
FLOORS = {
    "LogWriter": 1_000_000,
}
FLOOD_P99_MS = 50.0
FLOOD_MIN_FRAMES = 20000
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


def benchmark_runs(result_dir):
    """(file, run_name) -> the run's figures: the median when repeated."""
    runs = {}
    for path in sorted(glob.glob(os.path.join(result_dir, "bench_*.json"))):
        try:
            with open(path, encoding="utf-8") as f:
                data = json.load(f)
        except (OSError, ValueError):
            continue
        program = os.path.basename(path)[: -len(".json")]
        for b in data.get("benchmarks", []):
            if b.get("error_occurred"):
                continue
            name = b.get("run_name", b.get("name", ""))
            if b.get("run_type") == "aggregate":
                if b.get("aggregate_name") != "median":
                    continue
            elif (program, name) in runs and runs[(program, name)].get("run_type") == "aggregate":
                continue
            runs[(program, name)] = b
    return runs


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


def pair_rows(runs):
    sides = {}
    for (program, name), b in runs.items():
        m = PAIR.match(name)
        if m:
            key = (m.group("name"), m.group("args") or "")
            sides.setdefault(key, {})[m.group("side")] = b
    rows, found = [], set()

    def sort_key(key):
        # Sizes in numeric order: /10000 before /100000.
        numbers = [int(part) for part in key[1].split("/") if part.isdigit()]
        return (key[0], numbers, key[1])

    for key in sorted(sides, key=sort_key):
        name, args = key
        found.add(name)
        pair = sides[key]
        label = name + args
        if name in FLOORS and "Ours" in pair and "Library" not in pair:
            rate = pair["Ours"].get("items_per_second", 0)
            floor = FLOORS[name]
            rows.append([label, format_rate(rate), "-", "-", "rate >= %s" % format_rate(floor),
                         "yes" if rate >= floor else "NO"])
            continue
        if "Ours" not in pair or "Library" not in pair:
            rows.append([label, "", "", "", "", "missing " + ("Library" if "Ours" in pair else "Ours")])
            continue
        ours, lib = pair["Ours"], pair["Library"]
        kind, op, bound = GOALS.get(name, ("time", None, None))
        if kind == "throughput" and "items_per_second" in ours and "items_per_second" in lib:
            o, l = ours["items_per_second"], lib["items_per_second"]
            cells = (format_rate(o), format_rate(l))
            what = "throughput ratio"
        else:
            o, l = time_ns(ours), time_ns(lib)
            cells = (format_time(o), format_time(l))
            what = "time ratio"
        ratio = o / l if l else math.inf
        goal = "%s %s %g" % (what, op, bound) if op else "(no goal)"
        met = ("yes" if OPS[op](ratio, bound) else "NO") if op else "-"
        rows.append([label, cells[0], cells[1], "%.2f" % ratio, goal, met])
    for name in sorted(set(GOALS) - found):
        kind, op, bound = GOALS[name]
        rows.append([name, "", "", "", "%s ratio %s %g" % (kind, op, bound), "NOT RUN (no %s_Ours/_Library pair)" % name])
    return rows


def flood_rows(result_dir, runs):
    """The flood row; its library column is plain protobuf parsing of the same
    snapshots in this run (BridgeSnapshot_Library), the rate a console that
    did nothing but parse could take them at on this machine right now."""
    goal = "p99 <= %g ms at >= %s frames/s" % (FLOOD_P99_MS, format(FLOOD_MIN_FRAMES, ","))
    s = last_json_line(os.path.join(result_dir, "flood.txt"))
    if not s:
        return [["Headset answer under bridge flood", "", "", "", goal, "NOT RUN"]]
    p99, frames = s.get("p99_ms", -1), s.get("frames_per_s", 0)
    ours = ("p99 %.1f ms, median %.2f ms, %s frames/s" % (p99, s.get("p50_ms", float("nan")), format(int(frames), ","))
            if p99 >= 0 else "%d reports unanswered" % s.get("unanswered", 0))
    library = [b["items_per_second"] for (_, name), b in runs.items()
               if name in ("BM_BridgeSnapshot_Library", "BridgeSnapshot_Library") and "items_per_second" in b]
    lib_cell, ratio = "-", "-"
    if library:
        lib_cell = "parse alone %s frames/s" % format(int(library[0]), ",")
        ratio = "%.2f" % (frames / library[0])
    met = "yes" if 0 <= p99 <= FLOOD_P99_MS and frames >= FLOOD_MIN_FRAMES else "NO"
    return [["Headset answer under bridge flood", ours, lib_cell, ratio, goal, met]]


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
    header = ["hot path", "ours", "library (same run)", "ratio", "goal", "met"]
    runs = benchmark_runs(result_dir)
    rows = pair_rows(runs) + flood_rows(result_dir, runs) + startup_rows(result_dir) + map_rows(result_dir)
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
