"""End-to-end tests of the ways a picture is opened and of files that hold less than one, against
the real viewer under Wine: files without a picture and palette files, the export and the
properties after them, an Open under another Open's box, a header behind the body, a wide picture
at zoom 1 and 10, a picture named on the command line (as a file association or "Open with" starts
the viewer), files dropped on the window through the X drag-and-drop protocol, as a file manager
drops them, and where palette.dat goes and which folder is current after each way of opening."""
import shutil
import tempfile
from pathlib import Path

import pytest

from harness.checks import check
from harness.driver import MESSAGE_BOX_TEXT, VK_PRIOR, VK_SPACE
from harness.viewer import (CMD_ABOUT, CMD_EXPORT_PALETTE_16, CMD_OPEN, CMD_PROPERTIES,
                            MENU_AT_START, NO_PICTURE, OPEN_DIALOG_TITLE, TITLE, drop_files)
from harness.wine import windows_path
from ilbm_writer import bmhd, camg, chunk, cmap, cut, form, ilbm
from sample_pictures import deep_rgb, palette_rgb

PROPERTIES_CAPTION = "ILBM Image Properties"
FIELD_WIDTH, FIELD_COLOURS = 1019, 1024

OPEN_FAILURE = ("Error", "Failed to open the Amiga IFF file!")
NOT_IFF = ("Error", "This file is not a proper IFF format file!")
SUCCESS = ("Woohoo!!", "RAW palette data created successfully!")

# A file open: the properties and the 16-colour export enabled.
MENU_OPEN = [["enabled", "enabled", "enabled"], ["enabled"] + MENU_AT_START[1][1:],
             MENU_AT_START[2], MENU_AT_START[3]]

KEEP = b"an earlier palette.dat, to be left alone"


# ------------------------------------------------------------------- pictures

def spectrum(count):
    return [((i * 0x11) & 0xFF, (0xF0 - i * 0x0F) & 0xFF, (i * 0x37 + 5) & 0xFF)
            for i in range(count)]


def palette_words(colours):
    return b"".join(bytes([r >> 4, (g & 0xF0) | (b >> 4)]) for r, g, b in colours)


def stripes(width, height, planes, colours=None):
    """A ByteRun1 palette picture of diagonal stripes through every entry (no CMAP without
    colours); its bytes and pixel rows."""
    entries = 1 << planes
    rows = [[(x // 3 + y) % entries for x in range(width)] for y in range(height)]
    return ilbm(width, height, planes, rows, colours, compression=1), rows


def striped_picture(pictures, name, width, height, planes, colours):
    data, rows = stripes(width, height, planes, colours)
    (pictures.folder / name).parent.mkdir(parents=True, exist_ok=True)
    return pictures.make(name, data, palette_rgb(rows, colours))


# -------------------------------------------------------------------- helpers

def box_up(viewer, caption_and_text, what):
    """The one message box with this caption and text, once it is up; left up."""
    caption, text = caption_and_text
    box = viewer.wait_dialog(caption, f"{what}: the box")
    got = viewer.driver.cmd("get-text", box, MESSAGE_BOX_TEXT)
    check(got == text, f"{what}: box text {got!r}, expected {text!r}")
    viewer.settle()
    check(viewer.message_boxes(caption) == 1,
          f"{what}: {viewer.message_boxes(caption)} boxes captioned {caption!r}")
    return box


def one_box(viewer, caption_and_text, what):
    """The one message box with this caption and text, closed with OK."""
    viewer.dismiss(box_up(viewer, caption_and_text, what), f"{what}: the box")


def does_nothing(viewer, command, what):
    """A command that must show nothing at all: no box, no dialog."""
    viewer.command(command)
    viewer.settle()
    check(viewer.dialogs_up() == 0, f"{what}: a window came up: {viewer.windows()}")


def check_menu(viewer, wanted, what):
    for index, states in enumerate(wanted):
        got = viewer.menu_states(index, states)
        check(got == states, f"{what}: menu {index} shows {got}, expected {states}")


def properties(viewer, fields):
    viewer.command(CMD_PROPERTIES)
    dialog = viewer.wait_dialog(PROPERTIES_CAPTION, "the properties")
    got = {field: viewer.driver.cmd("get-text", dialog, field) for field in fields}
    viewer.dismiss(dialog, "the properties")
    return got


def check_shown(viewer, shown, zoom, what):
    viewer.check_window(viewer.fitted_window(shown.width, shown.height, zoom), what)
    viewer.check_client_shows(shown, zoom, what)


def check_failed_open(viewer, what):
    """Every effect of a failed Open: the plain title, the start-up window, black, both picture
    items grayed."""
    viewer.wait_title(TITLE, what)
    viewer.check_window(viewer.start_window(), what)
    viewer.check_client_shows(None, 1, what)
    check_menu(viewer, MENU_AT_START, what)


# ---------------------------------------------------------------------- tests

NO_PICTURE_CASES = [
    # name, file, whether it is a palette file, which stays open
    ("form-only.iff", b"FORM\0\0\0\x04ILBM", False),
    ("header-only.iff", form([bmhd(400, 300, 4), camg(0)]), False),
    # A colour map without a header: no depth to judge an export by.
    ("colour-map-only.iff", form([cmap(spectrum(16))]), False),
    ("palette-file.iff", form([bmhd(400, 300, 4), cmap(spectrum(16))]), True),
]


@pytest.mark.parametrize("name, data, palette_file", NO_PICTURE_CASES,
                         ids=[case[0] for case in NO_PICTURE_CASES])
def test_file_without_a_picture(viewer, pictures, name, data, palette_file):
    """After a 16-colour picture, a file that holds no picture gets one box saying so and is a
    failed Open in every effect; neither the export nor the properties act on what is left, and
    palette.dat stays as it was. A palette file (a header and a colour map) gets the same box
    and stays open: its name in the title, its header in the properties, its colours exported."""
    viewer.start_viewer()
    output = viewer.work / "palette.dat"  # the export writes into the folder opened from
    before = striped_picture(pictures, "sixteen.iff", 200, 150, 4, spectrum(16))
    viewer.open_from_folder(before.path)
    check_shown(viewer, before, 1, "the picture before")
    output.write_bytes(KEEP)
    path = viewer.work / name
    path.write_bytes(data)
    viewer.open_from_folder(path, expect_title=False)
    one_box(viewer, NO_PICTURE, name)
    viewer.check_window(viewer.start_window(), name)
    viewer.check_client_shows(None, 1, name)
    if not palette_file:
        check_failed_open(viewer, name)
        does_nothing(viewer, CMD_EXPORT_PALETTE_16, f"{name}: export")
        does_nothing(viewer, CMD_PROPERTIES, f"{name}: properties")
        check(output.read_bytes() == KEEP, f"{name}: palette.dat was changed")
        return
    viewer.wait_title(name + " - " + TITLE, name)
    check_menu(viewer, MENU_OPEN, name)
    got = properties(viewer, (FIELD_WIDTH, FIELD_COLOURS))
    check(got == {FIELD_WIDTH: "400", FIELD_COLOURS: "16"}, f"{name}: properties show {got}")
    viewer.command(CMD_EXPORT_PALETTE_16)
    one_box(viewer, SUCCESS, f"{name}: export")
    check(output.read_bytes() == palette_words(spectrum(16)),
          f"{name}: palette.dat holds {output.read_bytes().hex(' ')}")


# The BODY of a 16 x 16 picture of 4 planes, all pixels 0: 16 rows of 4 plane rows of 2 bytes.
BODY_16X16X4 = chunk(b"BODY", bytes(16 * 4 * 2))
# A plain BODY as long as a 400 x 240 picture of 24 planes needs (240 rows of 24 plane rows of 50
# bytes), of bytes that no header turns black.
BODY_400X240X24 = chunk(b"BODY", bytes((i * 37 + 11) & 0xFF for i in range(240 * 24 * 50)))
HEADER_FAULT = ("Error", "Width, Height or Bitplane bytes are possibly corrupted!")


def deep_picture(pictures, name, width, height):
    """A plain 24-plane picture of colour bands."""
    rows = [[((x * 5) & 0xFF) | ((y * 3) & 0xFF) << 8 | ((x + y) & 0xFF) << 16
             for x in range(width)] for y in range(height)]
    return pictures.make(name, ilbm(width, height, 24, rows), deep_rgb(rows))


# name, what is opened before it, the file and its box: a BODY without a header of its own file
# before it, converted with an earlier file's header, a failed header's or none at all, in a file
# that loads or fails behind it.
BODY_WITHOUT_HEADER_CASES = [
    ("body-ahead-of-its-header.iff", "picture",
     form([BODY_16X16X4, bmhd(40, 30, 4), cmap(spectrum(16))]), NO_PICTURE),
    ("body-after-a-failed-header.iff", "zero-width header", form([BODY_16X16X4]), NO_PICTURE),
    ("body-at-start-up.iff", None, form([BODY_16X16X4, cmap(spectrum(16))]), NO_PICTURE),
    ("body-then-a-corrupt-header.iff", "deep picture", form([BODY_400X240X24, bmhd(0, 0, 0)]),
     HEADER_FAULT),
]


@pytest.mark.parametrize("name, before, data, its_box", BODY_WITHOUT_HEADER_CASES,
                         ids=[case[0] for case in BODY_WITHOUT_HEADER_CASES])
def test_body_without_a_header_of_its_own(viewer, pictures, name, before, data, its_box):
    """A BODY ahead of its own file's BMHD, after a 16 x 16 picture, after a file whose header
    failed its check, right after start-up, or after a 400 x 240 deep picture in a file whose
    header behind the BODY is corrupt: nothing of the file is shown. Its one box comes, and Page
    Up under it zooms nothing; then the Open fails in every effect: plain title, start-up window,
    black, both items grayed; Page Up, the properties and the export do nothing."""
    viewer.start_viewer()
    output = viewer.work / "palette.dat"
    output.write_bytes(KEEP)
    if before == "picture":
        earlier = striped_picture(pictures, "sixteen-by-sixteen.iff", 16, 16, 4, spectrum(16))
        viewer.open_from_folder(earlier.path)
        check_shown(viewer, earlier, 1, "the picture before")
    elif before == "deep picture":
        earlier = deep_picture(pictures, "deep-400x240.iff", 400, 240)
        viewer.open_from_folder(earlier.path)
        check_shown(viewer, earlier, 1, "the picture before")
    elif before == "zero-width header":
        failed = viewer.work / "zero-width.iff"
        failed.write_bytes(form([bmhd(0, 16, 4)]))
        viewer.open_from_folder(failed, expect_title=False)
        one_box(viewer, HEADER_FAULT, "the zero-width header")
    path = viewer.work / name
    path.write_bytes(data)
    viewer.open_from_folder(path, expect_title=False)
    box = box_up(viewer, its_box, name)
    window_under_the_box = viewer.window_rect()
    viewer.driver.cmd("key", viewer.hwnd, VK_PRIOR)
    viewer.settle()
    check(viewer.window_rect() == window_under_the_box,
          f"{name}: Page Up under the box moved the window to {viewer.window_rect()}")
    viewer.dismiss(box, f"{name}: the box")
    check_failed_open(viewer, name)
    viewer.driver.cmd("key", viewer.hwnd, VK_PRIOR)
    viewer.settle()
    viewer.check_window(viewer.start_window(), f"{name}: Page Up after the box")
    viewer.check_client_shows(None, 1, f"{name}: Page Up after the box")
    does_nothing(viewer, CMD_EXPORT_PALETTE_16, f"{name}: export")
    does_nothing(viewer, CMD_PROPERTIES, f"{name}: properties")
    check(output.read_bytes() == KEEP, f"{name}: palette.dat was changed")


# How a later Open comes while an earlier Open's box is up.
LATER_OPENS = ["drop", "File > Open"]
SHORT_BODY = ("Error", "Unable to load the IFF image data into allocated RAM!")


def check_open_under_a_box(viewer, pictures, name, data, its_box, later_open):
    """A file dropped on the window shows its box; while the box is up, a 500 x 300 picture is
    opened by `later_open`. When the box goes, the earlier Open changes nothing more: the later
    picture's title, menu, window and pixels stay, Page Up zooms it, and the export writes its
    colours next to it."""
    viewer.start_viewer()
    output = viewer.work / "palette.dat"
    output.write_bytes(KEEP)
    earlier = viewer.work / name
    earlier.write_bytes(data)
    drop_files(viewer, [earlier])
    box = box_up(viewer, its_box, name)
    later = striped_picture(pictures, "B.iff", 500, 300, 4, spectrum(16)[::-1])
    what = f"{later_open} under the box of {name}"
    if later_open == "drop":
        drop_files(viewer, [later.path])
    else:
        viewer.open_picture(later.path)
    viewer.wait_title("B.iff - " + TITLE, what)
    # The box stands over the window's centre: only the window's size is checked while it is up.
    viewer.check_window(viewer.fitted_window(later.width, later.height, 1), what)
    viewer.dismiss(box, f"{name}: the box")
    viewer.settle()
    what = f"after the box of {name}, {later_open} under it"
    check(viewer.title() == "B.iff - " + TITLE, f"{what}: the title {viewer.title()!r}")
    check_shown(viewer, later, 1, what)
    check_menu(viewer, MENU_OPEN, what)
    viewer.driver.cmd("key", viewer.hwnd, VK_PRIOR)
    check_shown(viewer, later, 2, f"{what}: Page Up")
    viewer.command(CMD_EXPORT_PALETTE_16)
    one_box(viewer, SUCCESS, f"{what}: export")
    check(output.read_bytes() == palette_words(spectrum(16)[::-1]),
          f"{what}: palette.dat holds {output.read_bytes().hex(' ')}")


@pytest.mark.parametrize("later_open", LATER_OPENS)
def test_open_during_the_no_picture_box(viewer, pictures, later_open):
    """A palette file's no-picture box, with a picture opened under it."""
    check_open_under_a_box(viewer, pictures, "palette-file.iff",
                           form([bmhd(400, 300, 4), cmap(spectrum(16))]), NO_PICTURE, later_open)


@pytest.mark.parametrize("later_open", LATER_OPENS)
def test_open_during_a_failure_box(viewer, pictures, later_open):
    """A failing file's box (a BODY cut short), with a picture opened under it."""
    check_open_under_a_box(viewer, pictures, "short-body.iff",
                           form([bmhd(16, 4, 1), cmap([(0, 0, 0), (255, 255, 255)]),
                                 cut(b"BODY", 100, bytes(10))]), SHORT_BODY, later_open)


def test_export_after_a_picture_without_colour_map(viewer, pictures):
    """A plain 4-plane picture with no CMAP after one with 16 colours: the export writes the
    colour map this picture holds, none, so palette.dat is empty, with the success message; the
    first picture's colours are never written again."""
    viewer.start_viewer()
    output = viewer.work / "palette.dat"
    first = striped_picture(pictures, "with-map.iff", 48, 20, 4, spectrum(16))
    viewer.open_from_folder(first.path)
    viewer.command(CMD_EXPORT_PALETTE_16)
    one_box(viewer, SUCCESS, "export of the first picture")
    check(output.read_bytes() == palette_words(spectrum(16)), "the first export")
    data, _ = stripes(48, 20, 4)
    second = viewer.work / "without-map.iff"
    second.write_bytes(data)
    viewer.open_from_folder(second)
    viewer.command(CMD_EXPORT_PALETTE_16)
    one_box(viewer, SUCCESS, "export of the picture without a colour map")
    check(output.read_bytes() == b"", f"palette.dat holds {output.read_bytes().hex(' ')}")


def test_colour_count_of_the_picture_shown(viewer, pictures):
    """A 32-colour 5-plane picture, then a 5-plane picture without a CMAP (all black): the
    properties count the colours each one holds, 32 and then 0."""
    viewer.start_viewer()
    first = striped_picture(pictures, "thirty-two.iff", 40, 12, 5, spectrum(32))
    viewer.open_picture(first.path)
    got = properties(viewer, (FIELD_COLOURS,))
    check(got == {FIELD_COLOURS: "32"}, f"32-colour picture shows {got}")
    data, _ = stripes(40, 12, 5)
    second = viewer.work / "no-map.iff"
    second.write_bytes(data)
    viewer.open_picture(second)
    got = properties(viewer, (FIELD_COLOURS,))
    check(got == {FIELD_COLOURS: "0"}, f"picture without a colour map shows {got}")


def test_header_behind_the_body(viewer, pictures):
    """BMHD 360 x 250, CMAP, BODY, then a valid BMHD of 16 x 16: the window fits the 360 x 250
    picture drawn, and every pixel is the converter's, at zoom 1 and 2."""
    viewer.start_viewer()
    data, rows = stripes(360, 250, 3, spectrum(8))
    data = form([data[12:], bmhd(16, 16, 3, compression=1)])  # the chunks, then the later header
    shown = pictures.make("header-behind-body.iff", data, palette_rgb(rows, spectrum(8)))
    check((shown.width, shown.height) == (360, 250), f"converted {shown.width} x {shown.height}")
    viewer.open_picture(shown.path)
    check_shown(viewer, shown, 1, "zoom 1")
    viewer.driver.cmd("key", viewer.hwnd, VK_PRIOR)
    check_shown(viewer, shown, 2, "zoom 2")


def test_wide_picture_at_zoom_1_and_10(viewer, pictures):
    """7001 x 40: 70010 pixels across at zoom 10, far beyond the GL's viewport bounds. The client
    area shows the centre of the picture pixel for pixel, as the converter decodes it."""
    viewer.start_viewer()
    colours = spectrum(16)
    width, height = 7001, 40
    rows = [[(x // 7 + y // 4) % 16 for x in range(width)] for y in range(height)]
    shown = pictures.make("wide-7001.iff", ilbm(width, height, 4, rows, colours, compression=1),
                          palette_rgb(rows, colours))
    viewer.open_picture(shown.path)
    check_shown(viewer, shown, 1, "zoom 1")
    for zoom in range(2, 11):
        viewer.driver.cmd("key", viewer.hwnd, VK_PRIOR)
        viewer.check_window(viewer.fitted_window(width, height, zoom), f"zoom {zoom}")
    viewer.check_client_shows(shown, 10, "zoom 10")


COMMAND_LINES = ["Windows path with blanks", "Linux path", "first of several"]


@pytest.mark.parametrize("form_of_path", COMMAND_LINES)
def test_picture_on_the_command_line(viewer, pictures, form_of_path):
    """brackwen.exe PICTURE opens it as the open dialog would: a Windows path with blanks (which
    Explorer passes in quotes), a Linux path under Wine, the first of several files. The export
    then writes next to the picture, not in the folder the viewer started in."""
    shown = striped_picture(pictures, "My Amiga Pictures/Old Boing.iff", 120, 90, 4, spectrum(16))
    other = striped_picture(pictures, "other.iff", 30, 30, 4, spectrum(16)[::-1])
    arguments = {
        "Windows path with blanks": [windows_path(shown.path)],
        "Linux path": [str(shown.path)],
        "first of several": [windows_path(shown.path), windows_path(other.path)],
    }[form_of_path]
    start_output = viewer.work / "palette.dat"
    start_output.write_bytes(KEEP)
    viewer.start_viewer(*arguments)
    viewer.wait_title("Old Boing.iff - " + TITLE, form_of_path)
    check_shown(viewer, shown, 1, form_of_path)
    check(viewer.dialogs_up() == 0, f"{form_of_path}: a box is up: {viewer.windows()}")
    check(f"IFF Filename = {windows_path(shown.path)}" in viewer.trace().splitlines(),
          f"{form_of_path}: the trace names another file")
    check_menu(viewer, MENU_OPEN, form_of_path)
    viewer.command(CMD_EXPORT_PALETTE_16)
    one_box(viewer, SUCCESS, "export")
    output = shown.path.parent / "palette.dat"
    check(output.exists() and output.read_bytes() == palette_words(spectrum(16)),
          "palette.dat next to the picture")
    check(start_output.read_bytes() == KEEP, "palette.dat written in the start folder")


def test_missing_picture_on_the_command_line(viewer, pictures):
    """A file on the command line that is not there: the open failure's box, then a working
    empty viewer."""
    viewer.start_viewer(windows_path(viewer.work / "No Such Picture.iff"))
    one_box(viewer, OPEN_FAILURE, "missing file")
    check_failed_open(viewer, "missing file")
    later = striped_picture(pictures, "later.iff", 30, 30, 4, spectrum(16))
    viewer.open_picture(later.path)
    check_shown(viewer, later, 1, "a picture opened after the missing one")


MODAL_DIALOGS = [(CMD_PROPERTIES, PROPERTIES_CAPTION), (CMD_ABOUT, "About Brackwen")]


@pytest.mark.parametrize("command, caption", MODAL_DIALOGS, ids=["properties", "about"])
def test_nothing_opens_under_a_modal_dialog(viewer, pictures, command, caption):
    """While the properties or About dialog is up the main window is disabled, so nothing may
    change the picture it shows: a file dropped on the window and a posted File > Open are
    ignored. After the dialog the first picture is still the one shown."""
    viewer.start_viewer()
    first = striped_picture(pictures, "shown.iff", 90, 60, 4, spectrum(16))
    second = striped_picture(pictures, "second.iff", 40, 30, 4, spectrum(16)[::-1])
    viewer.open_picture(first.path)
    viewer.command(command)
    dialog = viewer.wait_dialog(caption, "the dialog")
    drop_files(viewer, [second.path])
    viewer.settle()
    check(viewer.title() == "shown.iff - " + TITLE, f"title after the drop: {viewer.title()!r}")
    viewer.command(CMD_OPEN)
    viewer.settle()
    check(viewer.driver.ask("find", "#32770", OPEN_DIALOG_TITLE, 0)[0] is False,
          f"the open dialog came up under the {caption} dialog")
    check(viewer.dialogs_up() == 1, f"under the dialog: {viewer.windows()}")
    viewer.dismiss(dialog, "the dialog")
    viewer.settle()
    check(viewer.title() == "shown.iff - " + TITLE, f"title after the dialog: {viewer.title()!r}")
    check_shown(viewer, first, 1, "the picture after the dialog")
    check(viewer.trace().count("IFF Filename = ") == 1, "another file was loaded")


def ansi(text):
    """A name as the viewer shows it in the trace, the title and its boxes: in the ANSI code page
    (Windows-1252 under this Wine), with '?' for each character it has no equivalent for."""
    return text.encode("cp1252", errors="replace").decode("cp1252")


def long_path(folder, total, name_end="long.iff"):
    """A picture path of exactly `total` characters in its Windows form, in folders of 200
    characters below `folder` (a Linux file name holds at most 255 bytes)."""
    left = total - len(windows_path(folder))
    folders = (left - 60) // 200
    path = folder
    for index in range(folders):
        path = path / (str(index) * 199)
    name_length = left - 200 * folders - 1
    path = path / ("n" * (name_length - len(name_end)) + name_end)
    check(len(windows_path(path)) == total, f"a path of {len(windows_path(path))} characters")
    path.parent.mkdir(parents=True, exist_ok=True)
    return path


NAME_CASES = ["Japanese name", "1100 characters"]


def named_picture(viewer, pictures, kind):
    """A 16-colour picture at a path outside the ANSI code page or beyond MAX_PATH."""
    if kind == "Japanese name":
        relative = "\u5199\u771f\u306e\u30d5\u30a9\u30eb\u30c0/\u5199\u771f.iff"
    else:
        relative = str(long_path(viewer.work, 1100).relative_to(viewer.work))
    return striped_picture(pictures, relative, 70, 50, 4, spectrum(16))


def check_named_open(viewer, shown, what):
    """The picture at a wide or long path is open: its name as it is in the title, its ANSI form in
    the trace, its pixels, both items enabled, and the export writes next to it."""
    viewer.wait_title(shown.path.name + " - " + TITLE, what)
    check_shown(viewer, shown, 1, what)
    check(f"IFF Filename = {ansi(windows_path(shown.path))}" in viewer.trace().splitlines(),
          f"{what}: the trace names another file")
    check_menu(viewer, MENU_OPEN, what)
    viewer.command(CMD_EXPORT_PALETTE_16)
    one_box(viewer, SUCCESS, f"{what}: export")
    output = shown.path.parent / "palette.dat"
    check(output.exists() and output.read_bytes() == palette_words(spectrum(16)),
          f"{what}: palette.dat next to the picture")
    check(viewer.work.joinpath("palette.dat").read_bytes() == KEEP,
          f"{what}: palette.dat written in the start folder")


@pytest.mark.parametrize("kind", NAME_CASES)
def test_wide_and_long_names_on_the_command_line(viewer, pictures, kind):
    """A name with Japanese characters, and a path of 1100 characters, on the command line: the
    file opens by its wide name, shows it in the title, and palette.dat goes next to it."""
    shown = named_picture(viewer, pictures, kind)
    viewer.work.joinpath("palette.dat").write_bytes(KEEP)
    viewer.start_viewer(windows_path(shown.path))
    check_named_open(viewer, shown, kind)


@pytest.mark.parametrize("kind", NAME_CASES)
def test_wide_and_long_names_dropped(viewer, pictures, kind):
    """The same names dropped on the window from a file manager."""
    shown = named_picture(viewer, pictures, kind)
    viewer.work.joinpath("palette.dat").write_bytes(KEEP)
    viewer.start_viewer()
    drop_files(viewer, [shown.path])
    check_named_open(viewer, shown, kind)


def test_name_that_cannot_be_opened(viewer, pictures):
    """A missing file whose name has no ANSI form (a full-width A) beside a picture named by its
    look-alike: the open failure's box, and never the other file."""
    striped_picture(pictures, "A.iff", 30, 30, 4, spectrum(16))
    viewer.start_viewer(windows_path(viewer.work / "\uff21.iff"))
    one_box(viewer, OPEN_FAILURE, "missing full-width name")
    check_failed_open(viewer, "missing full-width name")
    check("IFF Filename = " not in viewer.trace(), "another file was loaded")


def test_files_dropped_on_the_window(viewer, pictures):
    """Files dropped on the window from a file manager: the first one opens as through the open
    dialog, and the export writes next to it; a dropped file that is no picture fails as an Open
    does."""
    viewer.start_viewer()
    first = striped_picture(pictures, "Dropped Pictures/first drop.iff", 150, 60, 4, spectrum(16))
    second = striped_picture(pictures, "second.iff", 20, 20, 4, spectrum(16))
    drop_files(viewer, [first.path, second.path])
    viewer.wait_title("first drop.iff - " + TITLE, "drop of two files")
    check_shown(viewer, first, 1, "drop of two files")
    check_menu(viewer, MENU_OPEN, "drop of two files")
    viewer.command(CMD_EXPORT_PALETTE_16)
    one_box(viewer, SUCCESS, "export after the drop")
    output = first.path.parent / "palette.dat"
    check(output.exists() and output.read_bytes() == palette_words(spectrum(16)),
          "palette.dat next to the dropped picture")
    broken = viewer.work / "dropped-text.iff"
    broken.write_bytes(b"This is plain text, not an IFF file.\n")
    drop_files(viewer, [broken])
    one_box(viewer, NOT_IFF, "dropped text file")
    check_failed_open(viewer, "dropped text file")


# ------------------------------------------------------- where the export writes

@pytest.fixture
def short_named_folder():
    """A fresh folder of 8 characters in the system's temporary folder: below it, paths made of
    names of 8 characters have no shorter form of short names."""
    folder = Path(tempfile.mkdtemp(prefix=""))
    yield folder
    shutil.rmtree(folder, ignore_errors=True)


def folder_of_length(base, total):
    """A folder below `base` whose Windows path is exactly `total` characters, in names of at most
    8 characters, each its own short name."""
    left = total - len(windows_path(base))
    parts = []
    while left > 9:
        parts.append(8)
        left -= 9
    if left == 1:  # room for one backslash only: two names in place of the last
        parts[-1:] = [4, 4]
    elif left > 0:
        parts.append(left - 1)
    folder = base.joinpath(*("abcdefgh"[:n] for n in parts))
    check(len(windows_path(folder)) == total, f"a folder of {len(windows_path(folder))} characters")
    folder.mkdir(parents=True)
    return folder


# id, the length of the picture's folder (None: a short one), how the picture is opened
EXPORT_FOLDER_CASES = [
    ("308 characters, dropped", 308, "drop"),
    ("308 characters, dropped after a picture of another folder", 308, "drop after another"),
    ("308 characters, a Space step", 308, "Space"),
    ("258 characters, on the command line", 258, "command line"),
    ("259 characters, on the command line", 259, "command line"),
    ("300 characters, on the command line", 300, "command line"),
    ("a whole path typed in the open dialog", None, "dialog after another"),
]


@pytest.mark.parametrize("length, how", [case[1:] for case in EXPORT_FOLDER_CASES],
                         ids=[case[0] for case in EXPORT_FOLDER_CASES])
def test_export_next_to_the_picture(viewer, pictures, short_named_folder, length, how):
    """palette.dat goes into the folder of the picture that is open, however long its path and
    whichever way it was opened; the start folder's and another picture's folder's palette.dat
    stay as they were."""
    folder = folder_of_length(short_named_folder, length) if length else \
        short_named_folder / "Typed"
    folder.mkdir(exist_ok=True)
    colours = spectrum(16)[3:] + spectrum(16)[:3]
    # Written where the folder is; the converter gives what each must show.
    shown = striped_picture(pictures, str(folder / "picture.iff"), 90, 60, 4, colours)
    other = striped_picture(pictures, "Other Pictures/other.iff", 40, 30, 4, spectrum(16))
    keep = [viewer.work / "palette.dat", other.path.parent / "palette.dat"]
    for path in keep:
        path.write_bytes(KEEP)
    if how == "command line":
        viewer.start_viewer(windows_path(shown.path))
    else:
        viewer.start_viewer()
    if how == "drop":
        drop_files(viewer, [shown.path])
    elif how == "drop after another":
        drop_files(viewer, [other.path])
        viewer.wait_title("other.iff - " + TITLE, "the other picture")
        drop_files(viewer, [shown.path])
    elif how == "Space":
        first = striped_picture(pictures, str(folder / "before.iff"), 50, 40, 4, spectrum(16))
        drop_files(viewer, [first.path])
        viewer.wait_title("before.iff - " + TITLE, "the picture stepped from")
        viewer.driver.cmd("key", viewer.hwnd, VK_SPACE)
    elif how == "dialog after another":
        viewer.open_from_folder(other.path)
        viewer.open_picture(shown.path)
    viewer.wait_title("picture.iff - " + TITLE, how)
    check_shown(viewer, shown, 1, how)
    viewer.command(CMD_EXPORT_PALETTE_16)
    one_box(viewer, SUCCESS, f"{how}: export")
    output = folder / "palette.dat"
    check(output.exists() and output.read_bytes() == palette_words(colours),
          f"{how}: palette.dat next to the picture holds "
          f"{output.read_bytes().hex(' ') if output.exists() else 'nothing'}")
    for path in keep:
        check(path.read_bytes() == KEEP, f"{how}: {path} was written")



def test_export_into_a_folder_that_cannot_take_it(viewer, pictures, short_named_folder):
    """The picture's folder, 308 characters long, holds a folder named palette.dat: the export's
    open failure shows, and nothing is written anywhere else."""
    folder = folder_of_length(short_named_folder, 308)
    (folder / "palette.dat").mkdir()
    shown = striped_picture(pictures, str(folder / "picture.iff"), 90, 60, 4, spectrum(16))
    start_output = viewer.work / "palette.dat"
    start_output.write_bytes(KEEP)
    viewer.start_viewer()
    drop_files(viewer, [shown.path])
    viewer.wait_title("picture.iff - " + TITLE, "the drop")
    viewer.command(CMD_EXPORT_PALETTE_16)
    one_box(viewer, ("Error", "Failed to open or create the output file!"), "export")
    check((folder / "palette.dat").is_dir(), "the folder named palette.dat was replaced")
    check(start_output.read_bytes() == KEEP, "palette.dat written in the start folder")


# id, the length of the picture's folder (None: a short one), how the picture is opened
CURRENT_FOLDER_CASES = [
    ("a whole path typed in the open dialog", None, "dialog"),
    ("258 characters, on the command line", 258, "command line"),
]


@pytest.mark.parametrize("length, how", [case[1:] for case in CURRENT_FOLDER_CASES],
                         ids=[case[0] for case in CURRENT_FOLDER_CASES])
def test_current_folder_after_an_open(viewer, pictures, short_named_folder, length, how):
    """An Open makes the picture's folder the current one, as the open dialog does when it goes
    into a folder: for a whole path typed into the dialog too, and for a folder of 258
    characters, which with its backslash is the longest a current folder can be."""
    folder = folder_of_length(short_named_folder, length) if length else \
        short_named_folder / "Typed"
    folder.mkdir(exist_ok=True)
    shown = striped_picture(pictures, str(folder / "picture.iff"), 70, 30, 4, spectrum(16))
    if how == "command line":
        viewer.start_viewer(windows_path(shown.path))
    else:
        viewer.start_viewer()
        viewer.open_picture(shown.path)
    viewer.wait_title("picture.iff - " + TITLE, how)
    wanted = windows_path(folder) + "\\"
    got = viewer.driver.cmd("current-folder", viewer.hwnd)
    check(got == wanted, f"{how}: the current folder is {got!r}, wanted {wanted!r}")
