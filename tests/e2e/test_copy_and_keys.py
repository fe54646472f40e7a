"""End-to-end tests of View > "Copy" (Ctrl+C) and of Ctrl+O: the clipboard's CF_DIB, read back
by the driver, holds the picture shown at full size, header and every byte against the
converter's output (with the pixel aspect, its --aspect output), also while the whole picture is
shown reduced; with no picture nothing is put there and no box comes up. Ctrl+O opens the same
dialog as File > Open IFF."""
import struct

from harness.checks import check, wait_for
from harness.viewer import (VIEW_ITEMS, CMD_COPY_PICTURE, CMD_PIXEL_ASPECT, CMD_WHOLE_PICTURE, MENU_AT_START,
                            OPEN_DIALOG_TITLE, TITLE)
from harness.wine import windows_path
from test_panning import coordinates_picture
from test_pixel_aspect import VIEW_MENU
from test_whole_picture import aspect_picture, room, smallest_factor

KEY_C, KEY_O = 0x43, 0x4F
COPY_ITEM = VIEW_ITEMS.index("Copy")


def dib_of(picture):
    """The CF_DIB a copy of the picture must give: a BITMAPINFOHEADER, then 24-bit rows, bottom
    row first, blue, green, red, each padded with zeros to a multiple of 4 bytes."""
    row_bytes = (3 * picture.width + 3) & ~3
    header = struct.pack("<IiiHHIIiiII", 40, picture.width, picture.height, 1, 24, 0,
                         row_bytes * picture.height, 0, 0, 0, 0)
    rows = []
    for row in reversed(picture.rgb_rows):
        line = b"".join(bytes((b, g, r)) for r, g, b in row)
        rows.append(line + b"\0" * (row_bytes - len(line)))
    return header + b"".join(rows)


def clipboard_dib(viewer, name):
    """The clipboard's CF_DIB once one is there, as bytes."""
    path = viewer.work / name
    wait_for(lambda: viewer.driver.ask("clipboard-dib", windows_path(path))[0],
             f"a CF_DIB on the clipboard for {name}")
    return path.read_bytes()


def check_copy(viewer, picture, copy, what):
    """Empties the clipboard, copies (copy() as the user does it) and compares the bitmap."""
    viewer.driver.cmd("clipboard-empty")
    copy()
    got, wanted = clipboard_dib(viewer, what.replace(" ", "-") + ".dib"), dib_of(picture)
    check(got[:40] == wanted[:40], f"{what}: header {got[:40].hex(' ')}, wanted {wanted[:40].hex(' ')}")
    check(len(got) >= len(wanted), f"{what}: {len(got)} bytes, wanted {len(wanted)}")
    if got[:len(wanted)] != wanted:
        first = next(i for i in range(len(wanted)) if got[i] != wanted[i])
        check(False, f"{what}: first byte that differs at {first}: {got[first]}, wanted {wanted[first]}")


def test_copy(viewer, pictures):
    """Ctrl+C with a picture of an odd width (padded rows), through the menu, with the pixel
    aspect on (each pixel twice as wide) and while the whole picture is shown reduced."""
    viewer.start_viewer()
    picture = coordinates_picture(pictures, "copied.iff", 301, 77)
    viewer.open_picture(picture.path)
    check_copy(viewer, picture, lambda: viewer.press(KEY_C, ctrl=True), "Ctrl+C")
    check_copy(viewer, picture, lambda: viewer.choose_menu_item(
        VIEW_MENU, COPY_ITEM, len(MENU_AT_START[VIEW_MENU])), "the menu's Copy")

    plain, corrected = aspect_picture(pictures, "copied-wide.iff", 163, 50, (44, 22))
    viewer.open_picture(plain.path)
    viewer.command(CMD_PIXEL_ASPECT)
    check_copy(viewer, corrected, lambda: viewer.press(KEY_C, ctrl=True), "with the pixel aspect")
    viewer.command(CMD_PIXEL_ASPECT)
    check_copy(viewer, plain, lambda: viewer.command(CMD_COPY_PICTURE), "with it off again")

    size = room(viewer)
    large = coordinates_picture(pictures, "copied-whole.iff", size[0] + 3, 64)
    check(smallest_factor(large.width, large.height, size) == 2, "the picture is not reduced")
    viewer.open_picture(large.path)
    viewer.command(CMD_WHOLE_PICTURE)
    viewer.check_window(viewer.fitted_window((large.width + 1) // 2, 32, 1), "reduced")
    check_copy(viewer, large, lambda: viewer.press(KEY_C, ctrl=True), "the whole picture shown")


def test_copy_without_a_picture(viewer):
    """Nothing is put on the clipboard and no box comes up: once the window has handled the key
    (the fence), the clipboard is still empty."""
    viewer.start_viewer()
    viewer.driver.cmd("clipboard-empty")
    viewer.press(KEY_C, ctrl=True)
    viewer.command(CMD_COPY_PICTURE)
    viewer.driver.cmd("fence", viewer.hwnd)
    ok, answer = viewer.driver.ask("clipboard-dib", windows_path(viewer.work / "none.dib"))
    check(not ok, f"a bitmap on the clipboard without a picture: {answer}")
    check(viewer.dialogs_up() == 0, "a box without a picture")
    check(viewer.title() == TITLE, f"title {viewer.title()!r}")


def test_ctrl_o_opens_the_open_dialog(viewer, pictures):
    viewer.start_viewer()
    picture = coordinates_picture(pictures, "by-ctrl-o.iff", 64, 48)
    viewer.press(KEY_O, ctrl=True)
    dialog = viewer.wait_dialog(OPEN_DIALOG_TITLE, "the open dialog by Ctrl+O")
    viewer.confirm_path(dialog, picture.path)
    viewer.wait_title(picture.path.name + " - " + TITLE, "opened through Ctrl+O")
    viewer.check_window(viewer.fitted_window(64, 48, 1), "opened through Ctrl+O")
    viewer.check_client_shows(picture, 1, "opened through Ctrl+O")
    # The dialog keeps the filter chosen in the one opened by the menu, as one dialog does.
    dialog = viewer.open_dialog()
    viewer.choose_filter(dialog, 1)
    viewer.confirm_path(dialog, picture.path)
    viewer.press(KEY_O, ctrl=True)
    dialog = viewer.wait_dialog(OPEN_DIALOG_TITLE, "the open dialog by Ctrl+O again")
    check(viewer.filter_shown(dialog) == 1, "Ctrl+O's dialog does not preselect the last filter")
    viewer.driver.cmd("click", dialog, 2)  # Cancel
    viewer.wait_gone(dialog, "the open dialog")
