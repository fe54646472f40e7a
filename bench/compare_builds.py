#!/usr/bin/env python3
"""The first loadFile in a fresh process, native build against the Windows build under Wine.

Each picture is loaded by brackwen-first-load in fresh processes (best of --runs), on the viewer's
memory: the native build on 4 KiB pages (transparent huge pages off for the process) and the Windows
build under Wine (4 KiB pages: Windows gives large pages only with a special privilege).
The time is taken inside the process around loadFile, so Wine's start-up is not in it; the file is
in the page cache and the trace goes to a regular file on both sides. Wine's null device is a
wineserver object, one round trip for every line written (2 to 3 ms a load here, where the Windows
null device is a plain system call), so the Windows build's time with the trace to NUL stands
beside the ratio and not in it. The last columns give the least of further loads in one process of
each build (4 KiB pages) and one memcpy of the finished picture into reused pages.
"""
import argparse
import os
import subprocess
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "tests" / "e2e"))

from compare_tools import PICTURES  # noqa: E402
from harness.wine import windows_path, wine_environment  # noqa: E402  (as the e2e tests run Wine)

RATIO_GOAL = 1.15


def measure(argv, env=None):
    """Runs one brackwen-first-load; returns its figures by name (milliseconds)."""
    result = subprocess.run(argv, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    figures = {}
    for line in result.stderr.splitlines():
        words = line.split()
        if len(words) == 2 and words[0] in ("first", "again", "memcpy"):
            figures[words[0]] = float(words[1])
    if result.returncode != 0 or "first" not in figures:
        sys.exit(f"bench: {' '.join(argv)} failed: {result.stderr.strip()}")
    return figures


def best_first(argv, runs, env=None):
    return min(measure(argv, env)["first"] for _ in range(runs))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--native", required=True, help="the native brackwen-first-load")
    parser.add_argument("--windows", required=True, help="the Windows brackwen-first-load.exe")
    parser.add_argument("--wineprefix", required=True)
    parser.add_argument("--pictures", required=True)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--again", type=int, default=7, help="loads in one process for the in-process columns")
    parser.add_argument("--work", help="where the trace files go (default: a temporary folder)")
    args = parser.parse_args()
    work = Path(args.work or tempfile.mkdtemp(prefix="brackwen-first-load-"))
    work.mkdir(parents=True, exist_ok=True)
    native_trace = ["--trace", str(work / "trace-native.txt")]
    windows_trace = ["--trace", windows_path(work / "trace-windows.txt")]

    env = wine_environment(args.wineprefix)
    wine = ["wine", args.windows]
    # The first Wine start in a prefix sets the prefix up; keep that out of the timings.
    subprocess.run(wine, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    print(f"{'picture (first load, fresh process)':36} {'native 4K':>10} {'Windows':>10} {'ratio':>6} "
          f"{'to NUL':>9} | {'again native':>12} {'again Windows':>13} {'memcpy':>7}")
    misses = 0
    for name, _, _, _, label in PICTURES:
        path = os.path.join(args.pictures, name + ".iff")
        native_small = best_first([args.native, path, "--small-pages"] + native_trace, args.runs)
        windows = best_first(wine + [windows_path(path)] + windows_trace, args.runs, env)
        windows_null = best_first(wine + [windows_path(path)], args.runs, env)
        warm_native = measure([args.native, path, "--small-pages", "--again", str(args.again)] + native_trace)
        warm_windows = measure(wine + [windows_path(path), "--again", str(args.again)] + windows_trace, env)
        ratio = windows / native_small
        met = ratio <= RATIO_GOAL
        misses += 0 if met else 1
        print(f"{label:36} {native_small:8.1f}ms {windows:8.1f}ms {ratio:5.2f}x{' ' if met else '!'} "
              f"{windows_null:7.1f}ms | {warm_native['again']:10.2f}ms {warm_windows['again']:11.2f}ms "
              f"{warm_native['memcpy']:5.2f}ms")
    print(f"best of {args.runs} fresh processes each; ratio: Windows under Wine over native on 4 KiB pages "
          f"(goal <= {RATIO_GOAL}x, ! where missed); to NUL: the Windows build with the trace to Wine's null device; again: least of {args.again} further loads in the "
          "same process; memcpy: the finished picture into reused pages (native)")
    return 1 if misses else 0


if __name__ == "__main__":
    sys.exit(main())
