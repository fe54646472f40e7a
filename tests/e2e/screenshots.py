#!/usr/bin/env python3
"""Takes the pictures of the viewer that the documentation shows, in a private Xvfb under Wine with
the end-to-end harness: each by a fresh viewer whose windows Wine decorates itself (without a
window manager nothing else draws a caption), cropped to the window shown, and written only when
every one asked for was taken. Prints each path written.
  viewer=OUT.png      the viewer with a sample picture open at zoom 2; with --picture FILE, that
                      file opened from the command line at zoom 1 (or its error box)
  aspect=OUT.png      a hires picture (pixels half as wide as high, 22:44) shown corrected with
                      --aspect: its rings come out round, twice as tall as stored
  properties=OUT.png  the properties dialog over the first picture of the dialog tests
  about=OUT.png       the About box
Usage: screenshots.py BUILD_DIR SHOT=OUT.png... [--picture FILE] [--converter PATH]
                      [--wine-prefix DIR]"""
import argparse
import shutil
import sys
import tempfile
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path[:0] = [str(HERE), str(HERE.parents[1] / "tests" / "support")]

from harness.checks import check, poll  # noqa: E402
from harness.driver import VK_PRIOR  # noqa: E402
from harness.oracle import Pictures  # noqa: E402
from harness.viewer import CMD_ABOUT, CMD_PROPERTIES, TITLE, Viewer  # noqa: E402
from harness.wine import Wine  # noqa: E402
from test_dialogs import (ABOUT_CAPTION, PROPERTIES_CAPTION, PROPERTIES_CASES,  # noqa: E402
                          logo_shown)


def start_decorated(viewer, *arguments):
    """The setting is dropped again at once: Wine reads it when a process starts."""
    viewer.wine.set_decorated(True)
    try:
        viewer.start_viewer(*arguments)
    finally:
        viewer.wine.set_decorated(False)


def viewer_shot(viewer, options):
    """The main window, with the picture given or a sample; returns the window to take."""
    if options.picture:
        # As brackwen.exe PICTURE opens it: a file it cannot read shows its error box, and so
        # the picture does too.
        given = Path(options.picture).resolve()
        start_decorated(viewer, str(given))
        viewer.wait_title(given.name + " - " + TITLE, f"after starting with {given}")
    else:
        start_decorated(viewer)
        picture = Pictures(viewer.work, options.converter).sample("palette-byterun1.iff")
        viewer.open_picture(picture.path)
        viewer.driver.cmd("key", viewer.hwnd, VK_PRIOR)
        viewer.check_client_shows(picture, 2, "screenshot picture")
    return viewer.hwnd


def hires_rings():
    """A 640 x 200 hires picture of 16 colours whose rings are round only when each pixel is shown
    twice as tall as wide, as the Amiga's hires display showed it."""
    from ilbm_writer import ilbm
    colours = [(8 + 15 * i, 40 + 12 * i, 120 + 8 * i) if i % 2 else (240 - 14 * i, 90 + 9 * i, 30 + 5 * i)
               for i in range(16)]
    rows = []
    for y in range(200):
        shown_y = 2 * y + 1
        rows.append([int(((x - 320) ** 2 + (shown_y - 200) ** 2) ** 0.5) // 24 % 16 for x in range(640)])
    return ilbm(640, 200, 4, rows, colours, camg_word=0x8000, compression=1, aspect=(22, 44))


def aspect_shot(viewer, options):
    path = viewer.work / "hires-rings.iff"
    path.write_bytes(hires_rings())
    start_decorated(viewer, "--aspect", str(path))
    viewer.wait_title(path.name + " - " + TITLE, "the hires picture shown corrected")
    viewer.check_window(viewer.fitted_window(640, 400, 1), "the corrected hires window")
    return viewer.hwnd


def properties_shot(viewer, options):
    start_decorated(viewer)
    name, data, _ = PROPERTIES_CASES[0]
    path = viewer.work / name
    path.write_bytes(data)
    viewer.open_picture(path)
    viewer.command(CMD_PROPERTIES)
    return viewer.wait_dialog(PROPERTIES_CAPTION, "the properties dialog")


def about_shot(viewer, options):
    start_decorated(viewer)
    viewer.command(CMD_ABOUT)
    dialog = viewer.wait_dialog(ABOUT_CAPTION, "the About box")
    check(poll(lambda: logo_shown(viewer, dialog)), "the About box's logo is not shown")
    return dialog


SHOTS = {"viewer": viewer_shot, "aspect": aspect_shot, "properties": properties_shot, "about": about_shot}


def shot_argument(text):
    name, _, path = text.partition("=")
    if name not in SHOTS or not path:
        raise argparse.ArgumentTypeError(f"{text!r}: not SHOT=OUT.png with SHOT one of "
                                         f"{', '.join(SHOTS)}")
    return name, path


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build_dir")
    parser.add_argument("shots", nargs="+", type=shot_argument, metavar="SHOT=OUT.png")
    parser.add_argument("--picture", help="the viewer shot: this picture instead of a sample")
    parser.add_argument("--converter", help="the native brackwen-convert, which says what the "
                                            "sample must show")
    parser.add_argument("--wine-prefix")
    options = parser.parse_args()
    work = Path(tempfile.mkdtemp(prefix="brackwen-screenshots-"))
    taken = []
    wine = Wine(options.build_dir, options.wine_prefix)
    try:
        viewer = Viewer(wine, work)
        for number, (name, out) in enumerate(options.shots):
            window = SHOTS[name](viewer, options)
            region = viewer.window_rect(window)
            viewer.region_painted(region)  # the caption too
            shot = work / f"shot-{number}.png"
            viewer.save_screenshot(shot, region)
            taken.append((shot, out))
            viewer.stop_viewer()
        for shot, out in taken:
            Path(out).resolve().parent.mkdir(parents=True, exist_ok=True)
            shutil.copyfile(shot, out)
            print(out)
    finally:
        wine.stop()
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
