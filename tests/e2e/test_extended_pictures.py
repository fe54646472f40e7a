"""End-to-end tests of View > "Extended Amiga Pictures": a PC Deluxe Paint picture (FORM PBM) is
refused as ever with the mode off; turned on through the menu, the file refused a moment ago opens
in the new mode and shows its pixels; turned off again, it is refused again; and --extended on the
command line opens it at start."""
from harness.checks import check
from harness.oracle import Picture
from harness.viewer import CMD_EXTENDED_PICTURES, MENU_AT_START, VIEW_MENU
from harness.wine import windows_path
from ilbm_writer import pbm
from sample_pictures import palette_rgb
from test_pixel_aspect import choose_view_item

PBM_REFUSED = ("IFF TYPE: PBM ", "This program cannot read PBM  format IFF files!")
# 256 colours, each component apart from the others, so a wrong index shows.
COLOURS = [((37 * i + 5) & 0xFF, (91 * i + 60) & 0xFF, (13 * i + 200) & 0xFF) for i in range(256)]


def made_pbm(folder, name):
    """An odd-width, ByteRun1-packed PBM, whose pad bytes would shift every row if misread."""
    width, height = 161, 100
    rows = [[(x * 7 + y * 3 + (x >> 3)) & 0xFF for x in range(width)] for y in range(height)]
    path = folder / name
    path.write_bytes(pbm(width, height, rows, COLOURS, compression=1))
    return Picture(path, palette_rgb(rows, COLOURS), "the colours it was made from")


def dismiss_refusal(viewer, what):
    caption, text = PBM_REFUSED
    window = viewer.wait_dialog(caption, what)
    viewer.dismiss(window)


def test_extended_pictures_on_and_off(viewer, pictures):
    picture = made_pbm(pictures.folder, "deluxe.lbm")
    viewer.start_viewer()
    got = viewer.menu_states(VIEW_MENU, MENU_AT_START[VIEW_MENU])
    check(got == MENU_AT_START[VIEW_MENU], f"View menu {got}")
    viewer.open_picture(picture.path, expect_title=False)
    dismiss_refusal(viewer, "the PBM refused with the mode off")

    choose_view_item(viewer, "Extended Amiga Pictures")
    viewer.wait_title(picture.path.name + " - Brackwen", "the refused file opened again")
    viewer.check_window(viewer.fitted_window(picture.width, picture.height, 1), "the PBM's window")
    viewer.check_client_shows(picture, 1, "the PBM's pixels")

    viewer.command(CMD_EXTENDED_PICTURES)
    dismiss_refusal(viewer, "the PBM refused again with the mode off")
    viewer.wait_title("Brackwen", "nothing open after the refusal")


def test_extended_on_the_command_line(viewer, pictures):
    picture = made_pbm(pictures.folder, "start.lbm")
    viewer.start_viewer("--extended", windows_path(picture.path))
    viewer.wait_title(picture.path.name + " - Brackwen", "the PBM named after --extended")
    viewer.check_client_shows(picture, 1, "--extended at start")
