"""End-to-end tests of View > "Amiga Pixel Aspect": a 320 x 200 picture whose pixels are twice as
wide as high (44:22), and one whose pixels are half as wide (22:44), shown corrected (the window's
size and every client pixel against the converter's --aspect output), at a second zoom, panned and
zoomed about a moved point, stepped to through the folder, turned off again (today's window and
pixels), and started with --aspect on the command line."""
import subprocess

import pytest

from harness.checks import check
from harness.driver import VK_DOWN, VK_NEXT, VK_PRIOR, VK_RIGHT, VK_SPACE
from harness.oracle import converted_picture
from harness.viewer import CMD_PIXEL_ASPECT, MENU_AT_START, VIEW_ITEMS, VIEW_MENU
from harness.wine import windows_path
from ilbm_writer import ilbm
from sample_pictures import palette_rgb
from test_panning import Pan

# 16 colours, each component apart from the others, so a wrong column or row shows.
COLOURS = [((17 * i) & 0xFF, (97 * i + 40) & 0xFF, (53 * i + 200) & 0xFF) for i in range(16)]


def made_picture(pictures, name, aspect):
    """A 320 x 200, 4-plane picture with that aspect, as the viewer shows it today and as the
    converter's --aspect writes it (the oracle of the corrected view)."""
    rows = [[(x * 3 + y * 5 + (x >> 4)) & 15 for x in range(320)] for y in range(200)]
    plain = pictures.make(name, ilbm(320, 200, 4, rows, COLOURS, compression=1, aspect=aspect),
                          palette_rgb(rows, COLOURS))
    converter = pictures.converter
    if converter is None:
        pytest.skip("the corrected picture comes from the converter's --aspect (give --converter)")
    ppm = plain.path.with_name(name + ".aspect.ppm")
    result = subprocess.run([str(converter), "-q", "--aspect", str(plain.path), str(ppm)],
                            capture_output=True)
    check(result.returncode == 0, f"brackwen-convert --aspect {name}: {result.stderr!r}")
    return plain, converted_picture(plain.path, ppm.read_bytes())


def check_shown(viewer, shown, zoom, what):
    viewer.check_window(viewer.fitted_window(shown.width, shown.height, zoom), what)
    viewer.check_client_shows(shown, zoom, what)


def choose_view_item(viewer, item="Amiga Pixel Aspect"):
    """Clicks the View title, then the item of that name in its popup, as a user does."""
    viewer.choose_menu_item(VIEW_MENU, VIEW_ITEMS.index(item), len(MENU_AT_START[VIEW_MENU]))


@pytest.mark.parametrize("name, aspect, corrected_size", [
    ("wide-pixels.iff", (44, 22), (640, 200)),
    ("tall-pixels.iff", (22, 44), (320, 400)),
])
def test_pixel_aspect_on_and_off(viewer, pictures, name, aspect, corrected_size):
    plain, corrected = made_picture(pictures, name, aspect)
    check((corrected.width, corrected.height) == corrected_size,
          f"the converter's --aspect gives {corrected.width} x {corrected.height}")
    viewer.start_viewer()
    got = viewer.menu_states(VIEW_MENU, MENU_AT_START[VIEW_MENU])
    check(got == MENU_AT_START[VIEW_MENU], f"View menu {got}")
    viewer.open_picture(plain.path)
    check_shown(viewer, plain, 1, "off at start: today's window and pixels")

    choose_view_item(viewer)
    check_shown(viewer, corrected, 1, "on through the menu")
    viewer.driver.cmd("key", viewer.hwnd, VK_PRIOR)
    check_shown(viewer, corrected, 2, "on at zoom 2")

    viewer.command(CMD_PIXEL_ASPECT)
    check_shown(viewer, plain, 2, "off again at zoom 2")
    viewer.driver.cmd("key", viewer.hwnd, VK_NEXT)
    check_shown(viewer, plain, 1, "off again at zoom 1")


def test_pan_and_zoom_on_the_corrected_picture(viewer, pictures):
    """At zoom 4 the corrected 640 x 200 picture (2560 x 800) overflows the screen both ways: the
    arrows move it by an eighth of the window, and a zoom keeps the point at the centre, all on
    the corrected picture's pixels."""
    plain, corrected = made_picture(pictures, "wide-pan.iff", (44, 22))
    viewer.start_viewer("--aspect", windows_path(plain.path))
    viewer.wait_title(plain.path.name + " - Brackwen", "the picture opened")
    for _ in range(3):  # zoom 2, 3, 4
        viewer.driver.cmd("key", viewer.hwnd, VK_PRIOR)
    viewer.check_window(viewer.fitted_window(corrected.width, corrected.height, 4), "zoom 4")
    pan = Pan(viewer, corrected, 4)
    pan.check("zoom 4 centred")
    for key in (VK_RIGHT, VK_RIGHT, VK_DOWN):
        pan.key(key)
        pan.check(f"after key {key:#x}")
    viewer.driver.cmd("key", viewer.hwnd, VK_PRIOR)
    viewer.check_window(viewer.fitted_window(corrected.width, corrected.height, 5), "zoom 5")
    pan.zoomed(5)
    pan.check("zoom 5 about the moved point")


def test_aspect_on_the_command_line(viewer, pictures):
    plain, corrected = made_picture(pictures, "wide-start.iff", (44, 22))
    viewer.start_viewer("--aspect", windows_path(plain.path))
    viewer.wait_title(plain.path.name + " - Brackwen", "the picture named after --aspect")
    check_shown(viewer, corrected, 1, "--aspect at start")
    # Another picture opened keeps the mode; one with square pixels is shown as ever.
    square, square_corrected = made_picture(pictures, "square.iff", (10, 11))
    check((square_corrected.width, square_corrected.height) == (320, 200), "10:11 is square")
    viewer.open_picture(square.path)
    check_shown(viewer, square, 1, "a square-pixel picture with the mode on")
    # Space steps on, round the folder's end, to the wide picture: corrected as it opens.
    viewer.press(VK_SPACE)
    viewer.wait_title(plain.path.name + " - Brackwen", "Space to the wide picture")
    check_shown(viewer, corrected, 1, "stepped to with the mode on")
    viewer.command(CMD_PIXEL_ASPECT)
    check_shown(viewer, plain, 1, "and with it off")
