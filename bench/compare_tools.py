#!/usr/bin/env python3
"""Whole-process comparison, file in to PPM out: brackwen-convert against netpbm's ilbmtoppm and ffmpeg.

Each command runs a few times after one warm-up run (so every input is in the page cache); the table shows
the median wall time, the peak RSS (from /usr/bin/time), the speed-up over the faster peer and the peak memory against
16 MiB, whatever the picture's size: the converter streams, holding neither the body nor the picture. Every output is also checked against brackwen-convert's pixels.
"""
import argparse
import os
import shutil
import statistics
import sys
import time

# name, width, height, planes, label: the pictures tests/support/bench_pictures.cpp writes.
PICTURES = [
    ("deep24-2048", 2048, 2048, 24, "24-plane ByteRun1 2048x2048"),
    ("palette8-2048", 2048, 2048, 8, "8-plane ByteRun1 2048x2048"),
    ("ham6-2048", 2048, 2048, 6, "HAM6 ByteRun1 2048x2048"),
    ("ham8-2048", 2048, 2048, 8, "HAM8 ByteRun1 2048x2048"),
    ("plain5-4096", 4096, 4096, 5, "5-plane plain 4096x4096"),
]
MIB = 1024 * 1024
SPEED_GOAL = 8.0
MEMORY_GOAL = 16 * MIB


def run_once(argv, stdout_path):
    """Runs argv with stdout to stdout_path; returns (seconds, exit code)."""
    out = os.open(stdout_path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
    null = os.open(os.devnull, os.O_WRONLY)
    try:
        start = time.perf_counter()
        pid = os.posix_spawn(argv[0], argv, os.environ,
                             file_actions=[(os.POSIX_SPAWN_DUP2, out, 1), (os.POSIX_SPAWN_DUP2, null, 2)])
        _, status = os.waitpid(pid, 0)
        seconds = time.perf_counter() - start
    finally:
        os.close(out)
        os.close(null)
    return seconds, os.waitstatus_to_exitcode(status)


def peak_rss(argv, stdout_path, work):
    """Peak RSS in bytes, from /usr/bin/time: a child spawned by this Python process would report the
    parent's own resident size, since the kernel carries the high-water mark across exec."""
    report = os.path.join(work, "peak-rss.txt")
    _, code = run_once(["/usr/bin/time", "-f", "%M", "-o", report] + argv, stdout_path)
    if code != 0:
        sys.exit(f"bench: {' '.join(argv)} exited with {code}")
    with open(report) as f:
        return int(f.read().split()[-1]) * 1024


def remove_output(output):
    """Every tool writes into a fresh path: replacing a file costs the file system more than writing it
    (ext4 writes a replaced file's blocks out at once), and that cost is not the converter's."""
    try:
        os.remove(output)
    except FileNotFoundError:
        pass


def measure(argv, stdout_path, runs, work, output):
    remove_output(output)
    run_once(argv, stdout_path)
    times = []
    for _ in range(runs):
        remove_output(output)
        seconds, code = run_once(argv, stdout_path)
        if code != 0:
            sys.exit(f"bench: {' '.join(argv)} exited with {code}")
        times.append(seconds)
    remove_output(output)
    return statistics.median(times), peak_rss(argv, stdout_path, work)


def ppm_pixels(path):
    """The pixel bytes of a binary PPM with maxval 255 (header fields separated by single whitespace)."""
    with open(path, "rb") as f:
        data = f.read()
    fields, at = [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        start = at
        while not data[at:at + 1].isspace():
            at += 1
        fields.append(data[start:at])
    if fields[0] != b"P6" or fields[3] != b"255":
        return None
    return data[at + 1:]


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--convert", required=True, help="the brackwen-convert binary")
    parser.add_argument("--pictures", required=True, help="folder of the benchmark pictures")
    parser.add_argument("--work", required=True, help="folder for the outputs")
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--floor", help="brackwen-io-floor: the same file and buffer work without decoding")
    args = parser.parse_args()

    peers = []
    ilbmtoppm = shutil.which("ilbmtoppm")
    ffmpeg = shutil.which("ffmpeg")
    if ilbmtoppm:
        peers.append(("ilbmtoppm", lambda src, dst: ([ilbmtoppm, src], dst)))
    if ffmpeg:
        peers.append(("ffmpeg", lambda src, dst: (
            [ffmpeg, "-nostdin", "-v", "error", "-y", "-i", src, "-f", "image2", "-c:v", "ppm", dst], os.devnull)))
    os.makedirs(args.work, exist_ok=True)

    rows = []
    for name, width, height, planes, label in PICTURES:
        source = os.path.join(args.pictures, name + ".iff")
        ours = os.path.join(args.work, name + ".brackwen.ppm")
        seconds, peak = measure([args.convert, source, ours], os.devnull, args.runs, args.work, ours)
        reference = ppm_pixels(ours)
        results = {"brackwen-convert": (seconds, peak, True)}
        if args.floor:
            floor_output = os.path.join(args.work, name + ".floor.ppm")
            floor_argv = [args.floor, source, floor_output, str(width), str(height), str(planes)]
            results["floor"] = measure(floor_argv, os.devnull, args.runs, args.work, floor_output) + (True,)
        for peer, command in peers:
            output = os.path.join(args.work, f"{name}.{peer}.ppm")
            argv, stdout_path = command(source, output)
            seconds, peak = measure(argv, stdout_path, args.runs, args.work, output)
            results[peer] = (seconds, peak, ppm_pixels(output) == reference)
        rows.append((label, width, height, planes, results))

    names = ["brackwen-convert"] + [peer for peer, _ in peers]
    short = {"brackwen-convert": "brackwen"}
    has_floor = bool(args.floor)
    print("Whole process, file in to PPM out: median wall time of %d runs, peak RSS from /usr/bin/time" % args.runs)
    header = f"{'picture':<28}" + "".join(f"{short.get(n, n) + ' ms':>14}" for n in names)
    header += f"{'speed-up':>10}{'':>6}"
    if has_floor:
        header += f"{'floor ms':>10}{'best':>7}"
    header += "".join(f"{short.get(n, n) + ' MiB':>15}" for n in names)
    header += f"{'goal MiB':>10}{'':>6}"
    print(header)
    all_met = True
    for label, width, height, planes, results in rows:
        line = f"{label:<28}"
        for n in names:
            seconds, _, same = results[n]
            line += f"{seconds * 1e3:>12.1f}{'  ' if same else ' *'}"
        fastest_peer = min((results[n][0] for n in names[1:]), default=None)
        speedup = fastest_peer / results["brackwen-convert"][0] if fastest_peer else float("nan")
        speed_met = speedup >= SPEED_GOAL
        line += f"{speedup:>9.1f}x{'met' if speed_met else 'MISS':>6}"
        if has_floor:
            floor_seconds = results["floor"][0]
            line += f"{floor_seconds * 1e3:>10.1f}{fastest_peer / floor_seconds:>6.1f}x"
        for n in names:
            line += f"{results[n][1] / MIB:>15.1f}"
        memory_met = results["brackwen-convert"][1] < MEMORY_GOAL
        line += f"{'< %d' % (MEMORY_GOAL // MIB):>10}{'met' if memory_met else 'MISS':>6}"
        all_met = all_met and speed_met and memory_met
        print(line)
    print("speed-up: the faster peer's time over brackwen-convert's (goal >= %.0fx). "
          "goal MiB: brackwen's peak memory under 16 MiB for any picture size.\n"
          "floor: brackwen-io-floor, the same reading, buffers and PPM writing without any decoding; "
          "best: the speed-up that floor would reach.\n"
          "*: pixels differ from brackwen-convert's (expected for HAM: the peers widen a 4- or 6-bit "
          "component instead of shifting it)." % SPEED_GOAL)
    return 0 if all_met else 1


if __name__ == "__main__":
    sys.exit(main())
