#!/usr/bin/env python3
"""The viewer's View > "Whole Picture" time on the largest pictures: from the command sent to the
reduced picture painted.

Each picture (a block picture of tests/e2e/large_pictures.py, a few MB of ByteRun1) is opened in a
fresh brackwen.exe under Wine in a private Xvfb through the real open dialog. Then the driver sends
the command (SendMessage returns once the reduced copy is made and the window refitted) and fences
(returns once the window has painted); the pair is timed here, less the same pair with a command
that does nothing, and the best and median of --runs are printed. Page Down brings the picture back
at its size between runs, so each run reduces it anew.
"""
import argparse
import sys
import tempfile
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent / "tests" / "e2e"))
sys.path.insert(0, str(HERE.parent / "tests" / "support"))

from harness.driver import VK_NEXT, WM_COMMAND  # noqa: E402
from harness.viewer import CMD_WHOLE_PICTURE, Viewer  # noqa: E402
from harness.wine import Wine  # noqa: E402
from large_pictures import two_colour_blocks  # noqa: E402

SIZES = [(16384, 16384), (16384, 26624)]  # 768 MiB and 1248 MiB of RGB
NO_COMMAND = 0  # a WM_COMMAND the viewer ignores: the driver's and the paint's own cost


def sent_and_painted(viewer, command):
    start = time.monotonic()
    viewer.driver.cmd("send", viewer.hwnd, WM_COMMAND, command)
    viewer.driver.cmd("fence", viewer.hwnd, 120000)
    return 1000 * (time.monotonic() - start)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--build", required=True, help="the Windows build (viewer/brackwen.exe, tests/e2e/driver.exe)")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--wine-prefix", help="the Wine prefix (default BUILD/wineprefix)")
    args = parser.parse_args()

    with tempfile.TemporaryDirectory(prefix="brackwen-whole-time-") as work:
        wine = Wine(args.build, args.wine_prefix)
        try:
            viewer = Viewer(wine, work)
            print(f"{'picture':24} {'factor':>6} {'best':>9} {'median':>9}")
            for width, height in SIZES:
                path = Path(work) / f"blocks-{width}x{height}.iff"
                path.write_bytes(two_colour_blocks(width, height)[0])
                viewer.start_viewer()
                viewer.open_picture(path)
                room = (viewer.maximised[0] - viewer.frame_width, viewer.maximised[1] - viewer.frame_height)
                factor = max(-(-width // room[0]), -(-height // room[1]))
                times, overheads = [], []
                for _ in range(args.runs):
                    overheads.append(sent_and_painted(viewer, NO_COMMAND))
                    times.append(sent_and_painted(viewer, CMD_WHOLE_PICTURE) - overheads[-1])
                    # Timed only when it was reduced.
                    viewer.check_window(viewer.fitted_window(-(-width // factor), -(-height // factor), 1),
                                        "the reduced picture")
                    viewer.driver.cmd("key", viewer.hwnd, VK_NEXT)
                    viewer.driver.cmd("fence", viewer.hwnd, 120000)
                times.sort()
                overheads.sort()
                print(f"{width} x {height:<16} {factor:>6} {times[0]:7.1f}ms {times[len(times) // 2]:7.1f}ms"
                      f"   (the empty command {overheads[len(overheads) // 2]:.1f}ms)")
                viewer.stop_viewer()
                path.unlink()
        finally:
            wine.stop()
    print(f"{args.runs} runs each; from the command sent to the reduced picture painted, less the "
          "same for a command that does nothing")
    return 0


if __name__ == "__main__":
    sys.exit(main())
