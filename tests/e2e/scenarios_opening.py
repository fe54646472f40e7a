"""End-to-end scenarios of the ways a picture is opened and of files that hold less than one,
collected by run_e2e.py and run against the real viewer under Wine: files without a picture and
palette files, the export and the properties after them, a header behind the body, a wide picture
at zoom 1 and 10, a picture named on the command line (as a file association or "Open with"
starts the viewer) and files dropped on the window through the X drag-and-drop protocol."""
import struct
import subprocess
import sys
import time
from pathlib import Path

from e2e_samples import samples  # noqa: E402

HERE = Path(__file__).resolve().parent

TITLE = "Brackwen"
MESSAGE_BOX_TEXT = 0xFFFF
IDOK = 1
VK_PRIOR = 0x21
CMD_PROPERTIES, CMD_EXPORT_PALETTE_16 = 1001, 40003
PROPERTIES_CAPTION = "ILBM Image Properties"
FIELD_WIDTH, FIELD_COLOURS = 1019, 1024

NO_PICTURE = ("Error", "This IFF file holds no picture to show!")
OPEN_FAILURE = ("Error", "Failed to open the Amiga IFF file!")
REFUSAL = ("Error", "Only ILBM palettes with 16 colours can be exported!")
SUCCESS = ("Woohoo!!", "RAW palette data created successfully!")

MENU_AT_START = [
    ["enabled", "grayed", "enabled"],
    ["grayed", "grayed", "grayed", "separator", "grayed", "grayed", "grayed"],
    ["enabled"],
]
MENU_OPEN = [
    ["enabled", "enabled", "enabled"],
    ["enabled", "grayed", "grayed", "separator", "grayed", "grayed", "grayed"],
    ["enabled"],
]

KEEP = b"an earlier palette.dat, to be left alone"


def _runner(s):
    """The runner module (loaded as __main__), for check(), wait_until() and windows_path()."""
    return sys.modules[type(s).__module__]


def check(s, condition, message):
    _runner(s).check(condition, message)


# ------------------------------------------------------------------- file bytes

def bmhd(width, height, planes, compression=0):
    return samples.chunk(b"BMHD", struct.pack(">HHhhBBBBHBBhh", width, height, 0, 0, planes, 0,
                                              compression, 0, 0, 10, 11, width, height))


def cmap(colours):
    return samples.chunk(b"CMAP", bytes(c for rgb in colours for c in rgb))


def form(*chunks):
    data = b"ILBM" + b"".join(chunks)
    return b"FORM" + struct.pack(">I", len(data)) + data


def spectrum(count):
    return [((i * 0x11) & 0xFF, (0xF0 - i * 0x0F) & 0xFF, (i * 0x37 + 5) & 0xFF)
            for i in range(count)]


def palette_words(colours):
    return b"".join(bytes([r >> 4, (g & 0xF0) | (b >> 4)]) for r, g, b in colours)


def stripes(width, height, planes, colours=None, compression=1):
    """A palette picture of diagonal stripes through every entry; its data and pixel rows."""
    entries = 1 << planes
    rows = [[(x // 3 + y) % entries for x in range(width)] for y in range(height)]
    return samples.ilbm(width, height, planes, rows, colours, compression=compression), rows


def picture(s, name, width, height, planes, colours, folder=None):
    data, rows = stripes(width, height, planes, colours)
    if folder is not None:
        folder.mkdir(parents=True, exist_ok=True)
        name = str((folder / name).relative_to(s.work))
    return s.picture(name, data, samples.palette_rgb(rows, colours))


# ---------------------------------------------------------------------- helpers

def one_box(s, caption_and_text, what):
    """Waits for the one message box with this caption and text, checks it is the only one and
    closes it with OK."""
    caption, text = caption_and_text
    box = s.driver.cmd("wait-dialog", caption, 10000)
    got = s.driver.cmd("get-text", box, MESSAGE_BOX_TEXT)
    check(s, got == text, f"{what}: box text {got!r}, expected {text!r}")
    time.sleep(0.3)
    check(s, s.message_boxes(caption) == 1, f"{what}: {s.message_boxes(caption)} boxes {caption!r}")
    s.driver.cmd("click", box, IDOK)
    s.driver.cmd("wait-gone", box, 5000)


def no_box_after(s, command, what):
    """A command that must do nothing at all: no box, no dialog."""
    s.command(command)
    s.settle()
    for caption in ("Error", "Woohoo!!", PROPERTIES_CAPTION):
        check(s, s.message_boxes(caption) == 0, f"{what}: a window {caption!r} appeared")


def check_title(s, wanted, what):
    check(s, _runner(s).wait_until(lambda: s.title() == wanted, timeout=10),
          f"{what}: title {s.title()!r}, expected {wanted!r}")


def check_menu(s, wanted, what):
    for index, states in enumerate(wanted):
        got = s.menu_states(index)
        check(s, got == states, f"{what}: menu {index} shows {got}, expected {states}")


def properties(s, fields):
    s.command(CMD_PROPERTIES)
    dialog = s.driver.cmd("wait-dialog", PROPERTIES_CAPTION, 10000)
    got = {field: s.driver.cmd("get-text", dialog, field) for field in fields}
    s.driver.cmd("click", dialog, IDOK)
    s.driver.cmd("wait-gone", dialog, 5000)
    return got


def check_shown(s, shown, zoom, what):
    s.check_window(s.fitted_window(shown.width, shown.height, zoom), what)
    s.check_client_shows(shown, zoom, what)


def check_failed_open(s, what):
    """Every effect of a failed Open: plain title, start-up window, black, both items grayed."""
    check_title(s, TITLE, what)
    s.check_window(s.start_window(), what)
    s.check_client_shows(None, 1, what)
    check_menu(s, MENU_AT_START, what)


def xdnd_drop(s, paths):
    """Drops files on the viewer's client area as a file manager does, near its lower-left
    corner: a message box closed before leaves its X window mapped over the screen's centre for
    a while under Wine without a window manager. Debian's python3-xlib belongs to the system's
    own interpreter, so the drop runs under it."""
    ox, oy = s.client_origin()
    _, height = s.client_size()
    result = subprocess.run(["/usr/bin/python3", str(HERE / "xdnd_drop.py"), s.display.name,
                             str(ox + 8), str(oy + height - 8)] + [str(p) for p in paths],
                            capture_output=True, text=True, timeout=60)
    check(s, result.returncode == 0, f"the drop failed: {result.stderr.strip()!r}")


# -------------------------------------------------------------------- scenarios

NO_PICTURE_CASES = [
    # name, file, whether it is a palette file that stays open
    ("form-only.iff", b"FORM\0\0\0\x04ILBM", False),
    ("header-only.iff", form(bmhd(400, 300, 4), samples.chunk(b"CAMG", b"\0\0\0\0")), False),
    # A colour map with no header: no depth to judge an export by.
    ("colour-map-only.iff", form(cmap(spectrum(16))), False),
    ("palette-file.iff", form(bmhd(400, 300, 4), cmap(spectrum(16))), True),
]


def scenario_files_without_a_picture(s):
    """After a 16-colour picture, a file that holds no picture gets one box saying so and is a
    failed Open in every effect, and neither the export nor the properties act on what is left;
    palette.dat stays as it was. A palette file (header and colour map) gets the same box and
    stays open: its name in the title, its header in the properties, its colours exportable."""
    s.start_viewer()  # its current directory, where the export writes, is the work folder
    output = s.work / "palette.dat"
    good = picture(s, "sixteen.iff", 200, 150, 4, spectrum(16))
    for name, data, palette_file in NO_PICTURE_CASES:
        what = name
        s.open_picture(good.path)
        check_shown(s, good, 1, f"{what}: the picture before")
        output.write_bytes(KEEP)
        path = s.work / name
        path.write_bytes(data)
        s.open_picture(path, expect_title=False)
        one_box(s, NO_PICTURE, what)
        s.check_window(s.start_window(), what)
        s.check_client_shows(None, 1, what)
        if not palette_file:
            check_failed_open(s, what)
            no_box_after(s, CMD_EXPORT_PALETTE_16, f"{what}: export")
            no_box_after(s, CMD_PROPERTIES, f"{what}: properties")
            check(s, output.read_bytes() == KEEP, f"{what}: palette.dat was changed")
            continue
        check_title(s, name + " - " + TITLE, what)
        check_menu(s, MENU_OPEN, what)
        got = properties(s, (FIELD_WIDTH, FIELD_COLOURS))
        check(s, got == {FIELD_WIDTH: "400", FIELD_COLOURS: "16"}, f"{what}: properties {got}")
        s.command(CMD_EXPORT_PALETTE_16)
        one_box(s, SUCCESS, f"{what}: export")
        check(s, output.read_bytes() == palette_words(spectrum(16)),
              f"{what}: palette.dat holds {output.read_bytes().hex(' ')}")


def scenario_export_after_a_picture_without_colour_map(s):
    """A 4-plane picture with no CMAP after one with 16 colours: the export refuses, palette.dat
    keeps the first picture's colours."""
    s.start_viewer()
    output = s.work / "palette.dat"
    first = picture(s, "with-map.iff", 48, 20, 4, spectrum(16))
    s.open_picture(first.path)
    s.command(CMD_EXPORT_PALETTE_16)
    one_box(s, SUCCESS, "export of the first picture")
    check(s, output.read_bytes() == palette_words(spectrum(16)), "the first export")
    data, _ = stripes(48, 20, 4)
    second = s.work / "without-map.iff"
    second.write_bytes(data)
    s.open_picture(second)
    s.command(CMD_EXPORT_PALETTE_16)
    one_box(s, REFUSAL, "export of the picture without a colour map")
    check(s, output.read_bytes() == palette_words(spectrum(16)), "palette.dat was changed")


def scenario_colour_count_of_the_picture_shown(s):
    """A 32-colour 5-plane picture, then a 5-plane picture without a CMAP (all black): the
    properties count the colours each one holds, 32 and then 0."""
    s.start_viewer()
    first = picture(s, "thirty-two.iff", 40, 12, 5, spectrum(32))
    s.open_picture(first.path)
    check(s, properties(s, (FIELD_COLOURS,)) == {FIELD_COLOURS: "32"}, "32-colour picture")
    data, _ = stripes(40, 12, 5)
    second = s.work / "no-map.iff"
    second.write_bytes(data)
    s.open_picture(second)
    got = properties(s, (FIELD_COLOURS,))
    check(s, got == {FIELD_COLOURS: "0"}, f"picture without a colour map shows {got}")


def scenario_header_behind_the_body(s):
    """BMHD 360 x 250, CMAP, BODY, then a valid BMHD of 16 x 16: the window fits the 360 x 250
    picture drawn, and every pixel is the converter's, at zoom 1 and 2."""
    s.start_viewer()
    data, rows = stripes(360, 250, 3, spectrum(8))
    data = form(data[12:], bmhd(16, 16, 3, compression=1))  # the chunks, then the later header
    shown = s.picture("header-behind-body.iff", data, samples.palette_rgb(rows, spectrum(8)))
    check(s, (shown.width, shown.height) == (360, 250), f"converted {shown.width} x {shown.height}")
    s.open_picture(shown.path)
    check_shown(s, shown, 1, "zoom 1")
    s.driver.cmd("key", s.hwnd, VK_PRIOR)
    check_shown(s, shown, 2, "zoom 2")


def scenario_wide_picture_at_zoom_1_and_10(s):
    """7001 x 40: 70010 pixels across at zoom 10, far beyond the GL's viewport bounds. The
    client area shows the centre of the picture pixel for pixel, as the converter decodes it."""
    s.start_viewer()
    colours = spectrum(16)
    width, height = 7001, 40
    rows = [[(x // 7 + y // 4) % 16 for x in range(width)] for y in range(height)]
    shown = s.picture("wide-7001.iff", samples.ilbm(width, height, 4, rows, colours, compression=1),
                      samples.palette_rgb(rows, colours))
    s.open_picture(shown.path)
    check_shown(s, shown, 1, "zoom 1")
    for zoom in range(2, 11):
        s.driver.cmd("key", s.hwnd, VK_PRIOR)
        s.check_window(s.fitted_window(width, height, zoom), f"zoom {zoom}")
    s.check_client_shows(shown, 10, "zoom 10")


def scenario_picture_on_the_command_line(s):
    """brackwen.exe PICTURE opens it as the open dialog would: a Windows path with blanks (which
    Explorer passes in quotes), a Linux path under Wine, the first of several files; the export
    then writes next to the picture. A missing file gives the open failure's box and a working
    empty viewer."""
    folder = s.work / "My Amiga Pictures"
    shown = picture(s, "Old Boing.iff", 120, 90, 4, spectrum(16), folder)
    other = picture(s, "other.iff", 30, 30, 4, spectrum(16)[::-1])
    windows = _runner(s).windows_path(shown.path)
    start_output = s.work / "palette.dat"
    start_output.write_bytes(KEEP)
    for what, arguments in [("Windows path with blanks", [windows]),
                            ("Linux path", [str(shown.path)]),
                            ("first of several", [windows, _runner(s).windows_path(other.path)])]:
        s.start_viewer(*arguments)
        check_title(s, "Old Boing.iff - " + TITLE, what)
        check_shown(s, shown, 1, what)
        check(s, s.message_boxes("Error") == 0, f"{what}: an error box is up")
        check(s, f"IFF Filename = {windows}\n" in s.trace().replace("\r\n", "\n"),
              f"{what}: the trace names another file")
    check_menu(s, MENU_OPEN, "after the command line")
    (folder / "palette.dat").unlink(missing_ok=True)
    s.command(CMD_EXPORT_PALETTE_16)
    one_box(s, SUCCESS, "export")
    check(s, (folder / "palette.dat").read_bytes() == palette_words(spectrum(16)),
          "palette.dat next to the picture")
    check(s, start_output.read_bytes() == KEEP, "palette.dat written in the start folder")

    s.start_viewer(_runner(s).windows_path(s.work / "No Such Picture.iff"))
    one_box(s, OPEN_FAILURE, "missing file")
    check_failed_open(s, "missing file")
    s.open_picture(other.path)
    check_shown(s, other, 1, "a picture opened after the missing one")


def scenario_files_dropped_on_the_window(s):
    """Files dropped on the window from a file manager: the first one opens as through the open
    dialog, and the export writes next to it; a dropped file that is no picture fails as an Open
    does."""
    s.start_viewer()
    folder = s.work / "Dropped Pictures"
    first = picture(s, "first drop.iff", 150, 60, 4, spectrum(16), folder)
    second = picture(s, "second.iff", 20, 20, 4, spectrum(16))
    xdnd_drop(s, [first.path, second.path])
    check_title(s, "first drop.iff - " + TITLE, "drop of two files")
    check_shown(s, first, 1, "drop of two files")
    check_menu(s, MENU_OPEN, "drop of two files")
    s.command(CMD_EXPORT_PALETTE_16)
    one_box(s, SUCCESS, "export after the drop")
    check(s, (folder / "palette.dat").read_bytes() == palette_words(spectrum(16)),
          "palette.dat next to the dropped picture")
    broken = s.work / "dropped-text.iff"
    broken.write_bytes(b"This is plain text, not an IFF file.\n")
    xdnd_drop(s, [broken])
    one_box(s, ("Error", "This file is not a proper IFF format file!"), "dropped text file")
    check_failed_open(s, "dropped text file")
