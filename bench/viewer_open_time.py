#!/usr/bin/env python3
"""The viewer's open-to-painted time: from confirming the open dialog to the picture on the screen.

Each picture is opened in a fresh brackwen.exe under Wine in a private Xvfb (best of --runs viewers),
through the real File > Open dialog, by the end-to-end driver (tests/e2e/harness/). The driver posts the
dialog's OK click, starts its clock and then reads the screen at a few points of the viewer's client
area until every one shows the colour the picture puts there (from brackwen-convert's output and the
window's fitted size). The screen is what the user sees: a paint counts once it has reached it, and
the points are chosen where the picture is not black, so the empty window never passes for it.
Reading a pixel takes well under a millisecond, which bounds the resolution.

The bench's Wine prefix treats every window as unmanaged: with no window manager on the Xvfb, Wine
would otherwise wait 2 s for a window manager's answer when the dialog closes, which a user's desktop
gives at once.
"""
import argparse
import sys
import tempfile
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent / "tests" / "e2e"))
sys.path.insert(0, str(HERE))

# The e2e tests' Xvfb, Wine prefix, driver, viewer and converter oracle.
from harness.checks import check  # noqa: E402
from harness.driver import FILE_NAME_BOX, IDOK  # noqa: E402
from harness.oracle import Conversion, read_ppm  # noqa: E402
from harness.viewer import Viewer  # noqa: E402
from harness.wine import Wine, windows_path  # noqa: E402
from compare_tools import PICTURES  # noqa: E402

GRID = 5  # probes on a GRID x GRID lattice of the visible client area


def read_picture(converter, path, work):
    """(width, height, rgb bytes top row first) of the picture as brackwen-convert decodes it."""
    conversion = Conversion(converter, path, Path(work) / (Path(path).stem + ".ppm"))
    check(conversion.ppm, f"brackwen-convert {path}: {conversion.failure!r}")
    return read_ppm(conversion.ppm.read_bytes())


def probes(viewer, width, height, pixels):
    """Client points and the colours the picture shows there at zoom 1 in its fitted window: the
    picture is centred in the client area and drawn from its lower-left corner."""
    _, _, window_width, window_height = viewer.fitted_window(width, height, 1)
    client_width = min(window_width, viewer.max_track[0]) - viewer.frame_width
    client_height = min(window_height, viewer.max_track[1]) - viewer.frame_height
    x0 = (client_width - width) >> 1
    y0 = (client_height - height) >> 1  # from the bottom
    found = []
    for i in range(GRID):
        for j in range(GRID):
            cx = (2 * i + 1) * client_width // (2 * GRID)
            cy = (2 * j + 1) * client_height // (2 * GRID)
            px, row_from_bottom = cx - x0, client_height - 1 - cy - y0
            if not (0 <= px < width and 0 <= row_from_bottom < height):
                continue
            start = ((height - 1 - row_from_bottom) * width + px) * 3
            rgb = pixels[start:start + 3]
            if rgb != b"\0\0\0":
                found.append((cx, cy, rgb.hex()))
    check(len(found) >= 3, "too few probe points show a colour other than black")
    return found


def open_time(viewer, picture, points):
    viewer.start_viewer()
    dialog = viewer.open_dialog()
    viewer.driver.cmd("set-text", dialog, FILE_NAME_BOX, windows_path(picture))
    words = ["click-until-shown", dialog, IDOK, viewer.hwnd, 20000]
    for x, y, rgb in points:
        words += [x, y, rgb]
    milliseconds = float(viewer.driver.cmd(*words))
    viewer.stop_viewer()
    return milliseconds


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--build", required=True, help="the Windows build (viewer/brackwen.exe, tests/e2e/driver.exe)")
    parser.add_argument("--convert", required=True, help="the native brackwen-convert")
    parser.add_argument("--pictures", required=True)
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()

    with tempfile.TemporaryDirectory(prefix="brackwen-open-time-") as work:
        wine = Wine(args.build)
        try:
            wine.set_managed(False)
            viewer = Viewer(wine, work)
            print(f"{'picture (viewer, open to painted)':36} {'best':>9} {'median':>9}")
            for name, _, _, _, label in PICTURES:
                path = Path(args.pictures) / (name + ".iff")
                width, height, pixels = read_picture(args.convert, path, work)
                points = probes(viewer, width, height, pixels)
                times = sorted(open_time(viewer, path, points) for _ in range(args.runs))
                print(f"{label:36} {times[0]:7.1f}ms {times[len(times) // 2]:7.1f}ms")
        finally:
            wine.stop()
    print(f"fresh brackwen.exe each time, {args.runs} runs; from the posted OK click of the open dialog to the "
          "picture's colours on the screen at every probe point")
    return 0


if __name__ == "__main__":
    sys.exit(main())
