#!/usr/bin/env python3
"""Writes a PNG of the viewer with a sample picture open at zoom 2, or with the picture given opened
from the command line at zoom 1, cropped to its window, taken in a private Xvfb under Wine with the
end-to-end harness. Without a window manager nothing draws a caption, so this viewer runs with Wine
decorating its windows itself.
Usage: viewer_screenshot.py BUILD_DIR OUT.png [--picture FILE] [--converter PATH] [--wine-prefix DIR]"""
import argparse
import shutil
import sys
import tempfile
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path[:0] = [str(HERE), str(HERE.parents[1] / "tests" / "support")]

from harness import TITLE, VK_PRIOR, Pictures, Viewer, Wine  # noqa: E402


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build_dir")
    parser.add_argument("out")
    parser.add_argument("--converter")
    parser.add_argument("--wine-prefix")
    parser.add_argument("--picture", help="open this picture instead of a sample")
    args = parser.parse_args()
    out = Path(args.out).resolve()
    work = Path(tempfile.mkdtemp(prefix="brackwen-screenshot-"))
    wine = Wine(args.build_dir, args.wine_prefix)
    try:
        viewer = Viewer(wine, work)
        given = Path(args.picture).resolve() if args.picture else None
        wine.set_decorated(True)
        try:
            # A picture given opens as brackwen.exe PICTURE opens it; a file it cannot read shows its
            # error box, which the screenshot then shows.
            viewer.start_viewer(*([str(given)] if given else []))
        finally:
            wine.set_decorated(False)
        if given:
            viewer.wait_title(given.name + " - " + TITLE, f"after starting with {given}")
        else:
            picture = Pictures(work, args.converter).sample("palette-byterun1.iff")
            viewer.open_picture(picture.path)
            viewer.driver.cmd("key", viewer.hwnd, VK_PRIOR)
            viewer.check_client_shows(picture, 2, "screenshot picture")
        region = viewer.window_rect()
        viewer.region_painted(region)  # the caption too
        viewer.save_screenshot(out, region)
        viewer.stop_viewer()
    finally:
        wine.stop()
        shutil.rmtree(work, ignore_errors=True)
    print(out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
