#!/usr/bin/env python3
"""Start-up time of the console: from process start to the main window's
first rendered frame and to the headset port (12345) listening.

Runs the console RUNS times and prints the median and the spread of both,
then one JSON line for scripts. With --reference PROGRAM, that program (the
smallest operator window, bench/startup_reference) runs in turn with the
console, run for run, and the ratio of their median times to the first
frame is printed too: a ratio holds where the machine's speed drifts. The first frame is taken from Qt's own
render-loop timing log (category qt.scenegraph.time.renderloop, the first
frame it reports as rendered), the listening port from /proc/net/tcp, so the console runs
unchanged. Must run inside a private network namespace (the console binds
wildcard addresses); bench/startup_time.sh does that.

Usage: startup_time.py CONSOLE [--runs N] [--platform offscreen|xvfb] [--reference PROGRAM]
"""
import argparse
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

HEADSET_PORT = 12345
LIMIT_S = 30.0
# "Frame rendered with 'software' renderloop in 18ms, ..., render=13, ..." or,
# from the threaded loop, "frame rendered in 5ms, sync=1, render=3, swap=1";
# render=-1 is a pass that skipped rendering (window not ready yet).
FRAME_MARK = re.compile(rb"[Ff]rame rendered.*\brender=\d")


def port_listening(port):
    """True when a TCP socket listens on port (IPv4 or IPv6)."""
    wanted = ":%04X" % port
    for table in ("/proc/net/tcp", "/proc/net/tcp6"):
        try:
            with open(table, encoding="ascii") as f:
                next(f)
                for line in f:
                    fields = line.split()
                    if fields[1].endswith(wanted) and fields[3] == "0A":
                        return True
        except OSError:
            pass
    return False


def start_xvfb():
    """Starts Xvfb on a display it picks itself; returns (process, display)."""
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1600x900x24", "-nolisten", "tcp"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, pass_fds=(write_end,))
    os.close(write_end)
    # Xvfb writes the display number once it accepts clients.
    with os.fdopen(read_end, "rb") as numbers:
        number = numbers.readline().strip()
    if not number:
        xvfb.kill()
        raise RuntimeError("could not start Xvfb")
    return xvfb, ":" + number.decode("ascii")


def one_run(console, env, folder, needs_port=True):
    """Returns (seconds to first frame, seconds to port listening or None)."""
    times = {}
    start = time.monotonic()
    # Runs in a scratch folder, where its run log lands.
    process = subprocess.Popen([console], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, cwd=folder)

    def watch_frames():
        for line in process.stderr:
            if "frame" not in times and FRAME_MARK.search(line):
                times["frame"] = time.monotonic() - start
        # Drains to the end so the console never blocks on a full pipe.

    reader = threading.Thread(target=watch_frames, daemon=True)
    reader.start()
    try:
        while time.monotonic() - start < LIMIT_S:
            if needs_port and "port" not in times and port_listening(HEADSET_PORT):
                times["port"] = time.monotonic() - start
            if "frame" in times and ("port" in times or not needs_port):
                break
            if process.poll() is not None:
                break
            time.sleep(0.001)
    finally:
        process.terminate()
        try:
            process.wait(5)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
        reader.join(5)
    wanted = ("frame", "port") if needs_port else ("frame",)
    if any(k not in times for k in wanted):
        raise RuntimeError("run ended without %s (exit %s)" %
                           (" and ".join(k for k in wanted if k not in times), process.returncode))
    return times["frame"], times.get("port")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("console")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--platform", choices=("offscreen", "xvfb"), default="offscreen")
    parser.add_argument("--reference", help="a program to time in turn with the console")
    args = parser.parse_args()
    console = os.path.abspath(args.console)

    env = dict(os.environ)
    env["QT_LOGGING_RULES"] = "qt.scenegraph.time.renderloop=true"
    xvfb = None
    if args.platform == "xvfb":
        if not shutil.which("Xvfb"):
            sys.exit("Xvfb is not installed")
        xvfb, env["DISPLAY"] = start_xvfb()
        env["QT_QPA_PLATFORM"] = "xcb"
    else:
        env["QT_QPA_PLATFORM"] = "offscreen"
    try:
        frames, ports, references = [], [], []
        reference = os.path.abspath(args.reference) if args.reference else None
        with tempfile.TemporaryDirectory() as folder:
            one_run(console, env, folder)  # warms the file cache; not counted
            if reference:
                one_run(reference, env, folder, needs_port=False)
            for _ in range(max(1, args.runs)):
                frame, port = one_run(console, env, folder)
                frames.append(frame * 1000)
                ports.append(port * 1000)
                if reference:
                    references.append(one_run(reference, env, folder, needs_port=False)[0] * 1000)
    finally:
        if xvfb:
            xvfb.terminate()
            xvfb.wait()

    def spread(values):
        return "median %.0f ms (min %.0f, max %.0f)" % (statistics.median(values), min(values), max(values))

    print("platform %s, %d runs" % (args.platform, len(frames)))
    print("process start to first frame of the main window: " + spread(frames))
    print("process start to headset port %d listening: %s" % (HEADSET_PORT, spread(ports)))
    result = {"platform": args.platform, "runs": len(frames),
              "first_frame_ms": round(statistics.median(frames), 1),
              "port_listening_ms": round(statistics.median(ports), 1)}
    if references:
        ratio = statistics.median(frames) / statistics.median(references)
        print("process start to first frame of the reference window: " + spread(references))
        print("console / reference, first frame: %.2f" % ratio)
        result["reference_first_frame_ms"] = round(statistics.median(references), 1)
        result["first_frame_ratio"] = round(ratio, 2)
    print(json.dumps(result))


if __name__ == "__main__":
    main()
