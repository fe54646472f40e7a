"""End-to-end tests of View > "Whole Picture": pictures larger than the maximised window's client
area (across, down, and only once the pixel aspect corrects them) shown reduced by the smallest
whole factor that fits, every client pixel the top-left pixel of its block in the converter's
output; the reduction kept by a key that is no zoom step and ended by each zoom key, wheel notch,
the right button and an Open; a picture that fits shown as at zoom 1, and nothing without one."""
import subprocess

import pytest

from harness.checks import check
from harness.driver import VK_NEXT, VK_PRIOR, VK_RIGHT, WHEEL_IN, WHEEL_OUT
from harness.oracle import Picture, converted_picture
from harness.viewer import CMD_PIXEL_ASPECT, CMD_WHOLE_PICTURE, MENU_AT_START, VIEW_ITEMS
from ilbm_writer import ilbm
from sample_pictures import palette_rgb
from test_panning import coordinates_picture
from test_pixel_aspect import COLOURS, VIEW_MENU

WHOLE_PICTURE_ITEM = VIEW_ITEMS.index("Whole Picture")


def room(viewer):
    """The client area of a maximised window: the most a picture may take unreduced."""
    return (viewer.maximised[0] - viewer.frame_width, viewer.maximised[1] - viewer.frame_height)


def smallest_factor(width, height, room_size):
    k = 1
    while -(-width // k) > room_size[0] or -(-height // k) > room_size[1]:
        k += 1
    return k


def reduced(picture, k):
    """The picture as Whole Picture shows it: the top-left pixel of each k x k block, the blocks
    cut short at the right and bottom edges included."""
    rows = [row[::k] for row in picture.rgb_rows[::k]]
    return Picture(picture.path, rows, f"every {k}th pixel of {picture.source}")


def aspect_picture(pictures, name, width, height, aspect):
    """A 4-plane picture with that aspect, as the viewer shows it without the pixel aspect and as
    the converter's --aspect writes it."""
    rows = [[(x * 3 + y * 5 + (x >> 4)) & 15 for x in range(width)] for y in range(height)]
    plain = pictures.make(name, ilbm(width, height, 4, rows, COLOURS, compression=1, aspect=aspect),
                          palette_rgb(rows, COLOURS))
    if pictures.converter is None:
        pytest.skip("the corrected picture comes from the converter's --aspect (give --converter)")
    ppm = plain.path.with_name(name + ".aspect.ppm")
    result = subprocess.run([str(pictures.converter), "-q", "--aspect", str(plain.path), str(ppm)],
                            capture_output=True)
    check(result.returncode == 0, f"brackwen-convert --aspect {name}: {result.stderr!r}")
    return plain, converted_picture(plain.path, ppm.read_bytes())


def check_fits(viewer, picture, what):
    viewer.check_window(viewer.fitted_window(picture.width, picture.height, 1), what)
    viewer.check_client_shows(picture, 1, what)


def check_whole(viewer, picture, room_size, what):
    k = smallest_factor(picture.width, picture.height, room_size)
    check(k > 1, f"{what}: the picture fits the room {room_size} as it is")
    small = reduced(picture, k)
    viewer.check_window(viewer.fitted_window(small.width, small.height, 1), f"{what}: reduced by {k}")
    viewer.check_client_shows(small, 1, f"{what}: reduced by {k}")
    return k


def test_larger_pictures_reduced(viewer, pictures):
    """Twice the room across and a column more (reduced by 3), and twice the room down and a
    row more: every pixel of each picture names its place, so a block's wrong pixel shows."""
    viewer.start_viewer()
    size = room(viewer)
    for name, width, height in (("wide-whole.iff", 2 * size[0] + 1, 240),
                                ("tall-whole.iff", 300, 2 * size[1] + 1)):
        picture = coordinates_picture(pictures, name, width, height)
        viewer.open_picture(picture.path)
        viewer.check_window(viewer.fitted_window(width, height, 1), f"{name} at zoom 1")
        viewer.command(CMD_WHOLE_PICTURE)
        check(check_whole(viewer, picture, size, name) == 3, f"{name}: not reduced by 3")


@pytest.mark.parametrize("name, aspect", [("wide-pixels-whole.iff", (44, 22)),
                                          ("tall-pixels-whole.iff", (22, 44))])
def test_reduced_with_the_pixel_aspect(viewer, pictures, name, aspect):
    """A 320 x 200 picture, corrected to 640 x 200 or 320 x 400, fits; one of 960 x 600, corrected
    to 1920 x 600 or 960 x 1200, does not: reduced from the corrected picture (the converter's
    --aspect output), and taken anew when the aspect is turned off while it is shown."""
    viewer.start_viewer()
    size = room(viewer)
    viewer.command(CMD_PIXEL_ASPECT)
    for prefix, width, height in (("", 320, 200), ("big-", 960, 600)):
        plain, corrected = aspect_picture(pictures, prefix + name, width, height, aspect)
        viewer.open_picture(plain.path)
        viewer.command(CMD_WHOLE_PICTURE)
        if smallest_factor(corrected.width, corrected.height, size) == 1:
            check_fits(viewer, corrected, f"{prefix}{name}: fits as corrected")
        else:
            check_whole(viewer, corrected, size, f"{prefix}{name} corrected")
    viewer.command(CMD_PIXEL_ASPECT)
    if smallest_factor(plain.width, plain.height, size) == 1:
        check_fits(viewer, plain, f"big-{name}: fits with the aspect turned off")
    else:
        check_whole(viewer, plain, size, f"big-{name} with the aspect turned off")


def test_what_ends_the_whole_picture(viewer, pictures):
    """An arrow key leaves the reduced picture as it is; each zoom key, wheel notch, the right
    button and an Open bring the picture back at its size, centred, at the zoom the step gives
    from 1."""
    viewer.start_viewer()
    size = room(viewer)
    width, height = size[0] + 40, size[1] // 2
    picture = coordinates_picture(pictures, "ends-whole.iff", width, height)
    viewer.open_picture(picture.path)
    ends = [
        ("Page Up", lambda: viewer.driver.cmd("key", viewer.hwnd, VK_PRIOR), 2),
        ("Page Down", lambda: viewer.driver.cmd("key", viewer.hwnd, VK_NEXT), 1),
        ("a notch away", lambda: viewer.driver.cmd("wheel", viewer.hwnd, WHEEL_IN), 2),
        ("a notch towards", lambda: viewer.driver.cmd("wheel", viewer.hwnd, WHEEL_OUT), 1),
        ("the right button", lambda: viewer.driver.cmd("rbutton", viewer.hwnd), 1),
        ("an Open", lambda: viewer.open_picture(picture.path), 1),
    ]
    for what, end, zoom in ends:
        viewer.command(CMD_WHOLE_PICTURE)
        check_whole(viewer, picture, size, f"before {what}")
        viewer.driver.cmd("key", viewer.hwnd, VK_RIGHT)
        check_whole(viewer, picture, size, f"an arrow key before {what}")
        end()
        viewer.check_window(viewer.fitted_window(width, height, zoom), f"after {what}")
        if zoom == 1:
            viewer.check_client_shows(picture, 1, f"after {what}")


def test_whole_picture_that_fits_and_without_a_picture(viewer, pictures):
    """Through the menu: with no picture nothing changes; a picture that fits, at zoom 3, comes
    back to zoom 1."""
    viewer.start_viewer()
    got = viewer.menu_states(VIEW_MENU, MENU_AT_START[VIEW_MENU])
    check(got == MENU_AT_START[VIEW_MENU], f"View menu {got}")
    viewer.choose_menu_item(VIEW_MENU, WHOLE_PICTURE_ITEM, len(MENU_AT_START[VIEW_MENU]))
    viewer.check_window(viewer.start_window(), "no picture")
    viewer.check_client_shows(None, 1, "no picture")
    check(viewer.dialogs_up() == 0, "a box without a picture")

    picture = coordinates_picture(pictures, "fits-whole.iff", 300, 200)
    viewer.open_picture(picture.path)
    for _ in range(2):
        viewer.driver.cmd("key", viewer.hwnd, VK_PRIOR)
    viewer.check_window(viewer.fitted_window(300, 200, 3), "zoom 3")
    viewer.choose_menu_item(VIEW_MENU, WHOLE_PICTURE_ITEM, len(MENU_AT_START[VIEW_MENU]))
    viewer.check_window(viewer.fitted_window(300, 200, 1), "a picture that fits")
    viewer.check_client_shows(picture, 1, "a picture that fits")
    # Page Up goes on from zoom 1.
    viewer.driver.cmd("key", viewer.hwnd, VK_PRIOR)
    viewer.check_window(viewer.fitted_window(300, 200, 2), "Page Up after it")
