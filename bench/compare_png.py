#!/usr/bin/env python3
"""PNG out, whole process: brackwen-convert's PNG against netpbm's pnmtopng from the same pixels (the
converter's own PPM) and against the pipe users write today, ilbmtoppm | pnmtopng.

Goals: every PNG no larger than pnmtopng's, and written at least 3 times faster than the pipe. Each command
runs a few times after one warm-up run, into a fresh output; the table shows the median wall time. Every PNG
of the converter is read back (pngtopnm) and must hold exactly the PPM's pixels.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import time

from compare_tools import PICTURES, ppm_pixels, remove_output, run_once

SPEED_GOAL = 3.0
KB = 1000


def median_time(command, runs, output):
    """command(): one run, returning its exit code; median seconds of runs after a warm-up."""
    remove_output(output)
    command()
    times = []
    for _ in range(runs):
        remove_output(output)
        start = time.perf_counter()
        code = command()
        times.append(time.perf_counter() - start)
        if code != 0:
            sys.exit(f"bench: a PNG command exited with {code}")
    return statistics.median(times)


def png_pixels(path, work):
    decoded = os.path.join(work, "readback.ppm")
    with open(decoded, "wb") as out:
        subprocess.run(["pngtopnm", path], stdout=out, stderr=subprocess.DEVNULL, check=True)
    pixels = ppm_pixels(decoded)
    os.remove(decoded)
    return pixels


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--convert", required=True, help="the brackwen-convert binary")
    parser.add_argument("--pictures", required=True, help="folder of the benchmark pictures")
    parser.add_argument("--work", required=True, help="folder for the outputs")
    parser.add_argument("--runs", type=int, default=7)
    args = parser.parse_args()
    pnmtopng, ilbmtoppm = shutil.which("pnmtopng"), shutil.which("ilbmtoppm")
    if not pnmtopng or not ilbmtoppm or not shutil.which("pngtopnm"):
        sys.exit("bench: the PNG table needs netpbm (pnmtopng, pngtopnm, ilbmtoppm)")
    work = os.path.abspath(args.work)
    os.makedirs(work, exist_ok=True)

    print("PNG out, whole process: median wall time of %d runs; sizes in kB; pnmtopng reads brackwen's own PPM"
          % args.runs)
    print(f"{'picture':<28}{'brackwen kB':>12}{'pnmtopng kB':>12}{'size':>7}{'':>5}"
          f"{'brackwen ms':>12}{'pnmtopng ms':>12}{'pipe ms':>10}{'speed-up':>10}{'':>5}  type")
    all_met = True
    for name, _, _, _, label in PICTURES:
        source = os.path.join(args.pictures, name + ".iff")
        ppm = os.path.join(work, name + ".ppm")
        ours = os.path.join(work, name + ".brackwen.png")
        theirs = os.path.join(work, name + ".pnmtopng.png")
        piped = os.path.join(work, name + ".pipe.png")
        if run_once([args.convert, "-q", source, ppm], os.devnull)[1] != 0:
            sys.exit(f"bench: brackwen-convert failed on {source}")

        ours_seconds = median_time(lambda: run_once([args.convert, "-q", source, ours], os.devnull)[1],
                                   args.runs, ours)
        run_once([args.convert, "-q", source, ours], os.devnull)
        theirs_seconds = median_time(lambda: run_once([pnmtopng, ppm], theirs)[1], args.runs, theirs)
        run_once([pnmtopng, ppm], theirs)

        def pipe():
            with open(piped, "wb") as out:
                first = subprocess.Popen([ilbmtoppm, source], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
                second = subprocess.Popen([pnmtopng], stdin=first.stdout, stdout=out, stderr=subprocess.DEVNULL)
                first.stdout.close()
                return second.wait() or first.wait()
        pipe_seconds = median_time(pipe, args.runs, piped)

        same = png_pixels(ours, work) == ppm_pixels(ppm)
        ours_size, theirs_size = os.path.getsize(ours), os.path.getsize(theirs)
        with open(ours, "rb") as f:
            head = f.read(26)
        kind = {3: "indexed", 2: "RGB"}.get(head[25], "?") + " %d-bit" % head[24]
        size_met = ours_size <= theirs_size
        speedup = pipe_seconds / ours_seconds
        speed_met = speedup >= SPEED_GOAL
        all_met = all_met and size_met and speed_met and same
        print(f"{label:<28}{ours_size / KB:>12.1f}{theirs_size / KB:>12.1f}{ours_size / theirs_size:>6.2f}x"
              f"{'met' if size_met else 'MISS':>5}{ours_seconds * 1e3:>12.1f}{theirs_seconds * 1e3:>12.1f}"
              f"{pipe_seconds * 1e3:>10.1f}{speedup:>9.1f}x{'met' if speed_met else 'MISS':>5}  {kind}"
              f"{'' if same else '  PIXELS DIFFER'}")
        for path in (ppm, ours, theirs, piped):
            remove_output(path)
    print("size: brackwen's PNG over pnmtopng's (goal <= 1.00x); speed-up: ilbmtoppm | pnmtopng over "
          "brackwen-convert (goal >= %.0fx). The pipe's HAM pixels differ from Brackwen's by design." % SPEED_GOAL)
    return 0 if all_met else 1


if __name__ == "__main__":
    sys.exit(main())
