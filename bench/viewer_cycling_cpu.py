#!/usr/bin/env python3
"""The viewer's CPU share while it cycles colours: a 5-plane picture whose 32 registers all cycle
at 60 steps a second (two CRNG ranges of rate 16384, one forward, one reverse), so every row
changes at every step, opened with --cycle in a fresh brackwen.exe under Wine in a private Xvfb;
the process's user and system time from /proc over --seconds, after --settle seconds, as a share
of one core. The same picture without --cycle is measured beside it.
"""
import argparse
import os
import struct
import sys
import tempfile
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent / "tests" / "e2e"))
sys.path.insert(0, str(HERE.parent / "tests" / "support"))

from harness.viewer import TITLE, Viewer  # noqa: E402
from harness.wine import Wine, windows_path  # noqa: E402
from ilbm_writer import chunk, ilbm  # noqa: E402

SIZES = [(320, 256), (2048, 2048)]


def cycling_picture(width, height):
    colours = [((8 * i) & 0xFF, (255 - 8 * i) & 0xFF, (40 + 6 * i) & 0xFF) for i in range(32)]
    rows = [[(x // 7 + y // 5) & 31 for x in range(width)] for y in range(height)]
    ranges = [chunk(b"CRNG", struct.pack(">hhhBB", 0, 16384, 1, 0, 15)),
              chunk(b"CRNG", struct.pack(">hhhBB", 0, 16384, 3, 16, 31))]
    return ilbm(width, height, 5, rows, colours, compression=1, aspect=(44, 44), extra=ranges)


def cpu_seconds(pid):
    fields = (Path("/proc") / str(pid) / "stat").read_text().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def share(viewer, seconds):
    pid = viewer.viewer.pid
    before, start = cpu_seconds(pid), time.monotonic()
    time.sleep(seconds)
    return 100 * (cpu_seconds(pid) - before) / (time.monotonic() - start)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--build", required=True, help="the Windows build (viewer/brackwen.exe, tests/e2e/driver.exe)")
    parser.add_argument("--seconds", type=float, default=10)
    parser.add_argument("--settle", type=float, default=5)
    parser.add_argument("--wine-prefix", help="the Wine prefix (default BUILD/wineprefix)")
    args = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="brackwen-cycling-cpu-") as work:
        wine = Wine(args.build, args.wine_prefix)
        try:
            viewer = Viewer(wine, work)
            print(f"{'picture':12} {'cycling':>9} {'not cycling':>12}")
            for width, height in SIZES:
                path = Path(work) / f"cycling-{width}x{height}.iff"
                path.write_bytes(cycling_picture(width, height))
                shares = []
                for switches in (["--cycle"], []):
                    viewer.start_viewer(*switches, windows_path(path))
                    viewer.wait_title(path.name + " - " + TITLE, "the picture opened")
                    time.sleep(args.settle)
                    shares.append(share(viewer, args.seconds))
                    viewer.stop_viewer()
                print(f"{width}x{height:<7} {shares[0]:8.1f}% {shares[1]:11.1f}%", flush=True)
        finally:
            wine.stop()


if __name__ == "__main__":
    sys.exit(main())
