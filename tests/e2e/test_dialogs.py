"""End-to-end tests of the properties and About dialogs and the palette export, against the real
viewer under Wine. Pictures are written here with every header field chosen; the documentation's
pictures of both dialogs (screenshots.py) show the same ones."""
import struct
import subprocess

import pytest

from harness.checks import ROOT, Findings, check, poll
from harness.driver import (IDCANCEL, IDOK, MESSAGE_BOX_TEXT, PER_MONITOR_DPI_AWARE, VK_ESCAPE,
                            WM_COMMAND)
from harness.viewer import CMD_ABOUT, CMD_EXPORT_PALETTE_16, CMD_PROPERTIES
from ilbm_writer import ilbm

PROPERTIES_CAPTION = "ILBM Image Properties"
ABOUT_CAPTION = "About Brackwen"

# Field id: getAttribute key shown there, in the order the dialog fills them.
PROPERTIES_FIELDS = {
    1024: "colours", 1019: "width", 1020: "height", 1021: "x", 1022: "y", 1023: "bitplanes",
    1025: "masking", 1026: "compression", 1027: "pad", 1028: "transColour", 1029: "xAspect",
    1030: "yAspect", 1031: "pageWidth", 1032: "pageHeight",
}
ABOUT_FIELDS = {1031: "vendor", 1030: "renderer", 1032: "version"}


# ----------------------------------------------------------------- pictures

def header_picture(width=24, height=6, planes=4, colours=16, camg=None, compression=0, masking=0,
                   x=0, y=0, pad=0, trans=0, aspect=(1, 1), page=(320, 256), colour_map=None):
    """An ILBM whose bitmap header holds exactly the given fields, with `colour_map` or else
    `colours` made-up entries (0: no CMAP chunk); pixels step through the entries (grey levels for
    24 planes) so the picture is not blank."""
    if colour_map is None:
        colour_map = [((i * 0x11) & 0xFF, (0xF0 - i * 0x10) & 0xFF, (i * 0x37) & 0xFF)
                      for i in range(colours)]
    entries = max(1, min(len(colour_map), 1 << min(planes, 8)))
    if planes == 24:
        pixel = lambda px, py: 0x010101 * ((px * 8 + py * 16) & 0xFF)
    else:
        pixel = lambda px, py: (px // 2 + py) % entries
    rows = [[pixel(px, py) for px in range(width)] for py in range(height)]
    return ilbm(width, height, planes, rows, colour_map, camg, compression, masking, x, y, pad,
                trans, aspect, page)


def palette_picture(planes, colour_map, camg=None):
    """A small ByteRun1 picture with this colour map, for the export."""
    return header_picture(width=16, height=4, planes=planes, colour_map=colour_map, camg=camg,
                          compression=1)


# Each case: file name, picture, the texts the properties dialog must show (field id: text).
def _fields(width, height, x, y, planes, colours, masking, compression, pad, trans, xa, ya, pw,
            ph):
    return {1019: width, 1020: height, 1021: x, 1022: y, 1023: planes, 1024: colours,
            1025: masking, 1026: compression, 1027: pad, 1028: trans, 1029: xa, 1030: ya,
            1031: pw, 1032: ph}


PROPERTIES_CASES = [
    ("palette16.iff",
     header_picture(width=37, height=21, x=3, y=5, planes=4, colours=16, compression=1, trans=7,
                    aspect=(10, 11), page=(320, 256)),
     _fields("37", "21", "3", "5", "4", "16", "0", "Run Length", "0", "7", "10", "11", "320",
             "256")),
    ("ham6.iff",
     header_picture(width=40, height=8, planes=6, colours=16, camg=0x800, compression=0,
                    aspect=(44, 52), page=(640, 512)),
     _fields("40", "8", "0", "0", "6", "4,096", "0", "None", "0", "0", "44", "52", "640", "512")),
    ("ham8.iff",
     header_picture(width=33, height=9, planes=8, colours=64, camg=0x800, compression=1,
                    masking=2, trans=3),
     _fields("33", "9", "0", "0", "8", "262,144", "2", "Run Length", "0", "3", "1", "1", "320",
             "256")),
    # 32 entries in the colour map, 64 colours on screen: the dialog shows the map's entries.
    # Compression 2 is stored plain and shows as "None".
    ("ehb.iff",
     header_picture(width=19, height=7, planes=6, colours=32, camg=0x80, compression=2, pad=9),
     _fields("19", "7", "0", "0", "6", "32", "0", "None", "9", "0", "1", "1", "320", "256")),
    ("deep24.iff",
     header_picture(width=10, height=10, planes=24, colours=0, compression=1, page=(10, 10)),
     _fields("10", "10", "0", "0", "24", "16,777,216", "0", "Run Length", "0", "0", "1", "1", "10",
             "10")),
    # 24 planes with the HAM bit: the depth rule comes first, whatever the view mode.
    ("deep24-ham.iff",
     header_picture(width=12, height=4, planes=24, colours=2, camg=0x800, compression=0),
     _fields("12", "4", "0", "0", "24", "16,777,216", "0", "None", "0", "0", "1", "1", "320",
             "256")),
    # Origin -1 and the other 16-bit fields at their top value: unsigned, no minus sign.
    ("fields-65535.iff",
     header_picture(width=8, height=2, planes=1, colours=2, compression=255, x=0xFFFF, y=0xFFFF,
                    pad=255, trans=0xFFFF, aspect=(255, 255), page=(0xFFFF, 0xFFFF)),
     _fields("8", "2", "65535", "65535", "1", "2", "0", "None", "255", "65535", "255", "255",
             "65535", "65535")),
]

# The export: colour map, then the bytes palette.dat must hold.
EXPORT_MAP = [(0xF0, 0x80, 0x10), (0x12, 0x34, 0x56), (0, 0, 0), (0xFF, 0xFF, 0xFF)] + \
    [(i * 0x11, 0xFF - i * 0x11, (i * 0x23) & 0xFF) for i in range(4, 16)]


def expected_palette(colour_map):
    return b"".join(bytes([r >> 4, (g & 0xF0) | (b >> 4)]) for r, g, b in colour_map)


SUCCESS = ("Woohoo!!", "RAW palette data created successfully!")
REFUSAL = ("Error", "Only ILBM palettes with 16 colours can be exported!")
EXPORT_CASES = [
    # name, planes, CAMG word, colour map, (box caption, box text), what palette.dat must hold:
    # bytes, None for no file at all, or "directory" when a folder of that name is in the way.
    ("export-16", 4, None, EXPORT_MAP, SUCCESS, expected_palette(EXPORT_MAP)),
    # Every entry is written, even beyond 16.
    ("export-32-entries", 4, None, EXPORT_MAP + EXPORT_MAP[::-1], SUCCESS,
     expected_palette(EXPORT_MAP + EXPORT_MAP[::-1])),
    ("export-5-planes", 5, None, EXPORT_MAP + EXPORT_MAP, REFUSAL, None),
    # Four planes, but Hold-And-Modify: not a plain palette.
    ("export-4-planes-ham", 4, 0x800, EXPORT_MAP, REFUSAL, None),
    ("export-blocked", 4, None, EXPORT_MAP,
     ("Error", "Failed to open or create the output file!"), "directory"),
]


# ------------------------------------------------------------ helpers

def still_open(viewer, window):
    """Whether the window is still up once the viewer has handled what was posted to it."""
    viewer.settle()
    ok, _ = viewer.driver.ask("wait-gone", window, 0)
    return not ok


def closes(viewer, window):
    ok, _ = viewer.driver.ask("wait-gone", window, 60000)
    return ok


def check_only_ok_closes(viewer, dialog, findings, name):
    viewer.driver.cmd("key", dialog, VK_ESCAPE)
    findings.true(still_open(viewer, dialog), f"{name}: Escape closed it")
    viewer.driver.cmd("post", dialog, WM_COMMAND, IDCANCEL)  # what a close request sends
    findings.true(still_open(viewer, dialog), f"{name}: IDCANCEL closed it")
    viewer.driver.cmd("click", dialog, IDOK)
    findings.true(closes(viewer, dialog), f"{name}: OK left it open")


def read_fields(viewer, dialog, fields):
    return {field: viewer.driver.cmd("get-text", dialog, field) for field in fields}


# ------------------------------------------------------------ tests

@pytest.mark.slow
def test_properties_dialog(viewer):
    """Every field for a palette, HAM6, HAM8, EHB and 24-plane picture and 16-bit fields at
    65535; Escape and IDCANCEL leave the dialog open, OK closes it."""
    findings = Findings()
    viewer.start_viewer()
    for index, (name, data, wanted) in enumerate(PROPERTIES_CASES):
        path = viewer.work / name
        path.write_bytes(data)
        viewer.open_picture(path)
        viewer.command(CMD_PROPERTIES)
        dialog = viewer.wait_dialog(PROPERTIES_CAPTION, "the properties dialog")
        got = read_fields(viewer, dialog, wanted)
        for field in wanted:
            findings.equal(f"{name} field {field} ({PROPERTIES_FIELDS[field]})", got[field],
                           wanted[field])
        if index == 0:
            check_only_ok_closes(viewer, dialog, findings, f"properties of {name}")
        else:
            viewer.driver.cmd("click", dialog, IDOK)
            findings.true(closes(viewer, dialog), f"{name}: OK left it open")
    findings.finish()


def own_gl_strings(viewer):
    """What a GL context of the test's own process reads under the same Wine and driver."""
    result = subprocess.run(["wine", str(viewer.wine.gl_strings_exe)], env=viewer.env,
                            capture_output=True, text=True, timeout=120)
    check(result.returncode == 0, f"gl_strings.exe: {result.stderr.strip()!r}")
    strings = {}
    for line in result.stdout.splitlines():
        name, _, text = line.rstrip("\r").partition("\t")
        strings[name] = text
    return strings


def logo_rows():
    """resources/logo.bmp as rows of RGB bytes, top row first (4 bits per pixel, bottom-up)."""
    data = (ROOT / "resources" / "logo.bmp").read_bytes()
    offset, = struct.unpack_from("<I", data, 10)
    header_size, width, height, _, bits = struct.unpack_from("<IiiHH", data, 14)
    palette_at = 14 + header_size
    palette = [data[palette_at + 4 * i:palette_at + 4 * i + 3][::-1] for i in range(16)]
    stride = (width * bits + 31) // 32 * 4
    rows = []
    for y in range(height):
        line = data[offset + (height - 1 - y) * stride:]
        rows.append(b"".join(palette[(line[x // 2] >> (4 if x % 2 == 0 else 0)) & 15]
                             for x in range(width)))
    return rows


def logo_shown(viewer, dialog):
    """Whether the logo's drawing appears pixel for pixel within the dialog on the screen. Only
    the rows between its first and last drawn ones: its 31-unit control, less the sunken border,
    is a few pixels lower than the bitmap's 51, so the centred bitmap loses plain background
    rows at its top and bottom."""
    left, top, width, height = viewer.window_rect(dialog)
    right, bottom = left + width, top + height
    screen_width, screen_height, pixels = viewer.screenshot()
    rows = logo_rows()
    blank = rows[0]
    drawn = [i for i, row in enumerate(rows) if row != blank]
    rows = rows[drawn[0]:drawn[-1] + 1]
    width = len(rows[0]) // 3
    for y in range(max(0, top), min(screen_height, bottom) - len(rows) + 1):
        line = pixels[(y * screen_width + max(0, left)) * 3:(y * screen_width + right) * 3]
        at = line.find(rows[0])
        while at >= 0:
            if at % 3 == 0:
                x = max(0, left) + at // 3
                if all(pixels[((y + i) * screen_width + x) * 3:][:width * 3] == row
                       for i, row in enumerate(rows)):
                    return True
            at = line.find(rows[0], at + 1)
    return False


def test_about_box(viewer):
    """The OpenGL vendor, renderer and version as the driver reports them; only OK closes."""
    findings = Findings()
    wanted = own_gl_strings(viewer)
    check(all(wanted.get(name) for name in ABOUT_FIELDS.values()),
          f"gl_strings.exe read {wanted!r}")
    viewer.start_viewer()
    viewer.command(CMD_ABOUT)
    dialog = viewer.wait_dialog(ABOUT_CAPTION, "the About box")
    got = read_fields(viewer, dialog, ABOUT_FIELDS)
    for field, name in ABOUT_FIELDS.items():
        findings.equal(f"field {field} ({name})", got[field], wanted[name])
    print(f"About box: vendor {got[1031]!r}, renderer {got[1030]!r}, version {got[1032]!r}")
    findings.equal("the About box's DPI awareness", viewer.driver.cmd("dpi-awareness", dialog),
                   PER_MONITOR_DPI_AWARE)
    findings.true(poll(lambda: logo_shown(viewer, dialog)), "the logo bitmap is not shown")
    check_only_ok_closes(viewer, dialog, findings, "About box")
    findings.finish()


@pytest.mark.slow
def test_palette_export(viewer):
    """palette.dat next to the picture with the 0x0RGB words, replacing an older one, and the
    success box; 5-plane and 4-plane HAM pictures are refused and nothing is written; a folder
    named palette.dat in the way gives the open failure."""
    findings = Findings()
    viewer.start_viewer()  # its current directory is the work folder
    for name, planes, camg, colour_map, (caption, text), wanted in EXPORT_CASES:
        folder = viewer.work / name
        folder.mkdir(parents=True, exist_ok=True)
        output = folder / "palette.dat"
        if wanted == "directory":
            output.mkdir()
        elif wanted is not None:
            output.write_bytes(b"\xAA" * 100)  # an earlier, longer export: must be replaced
        picture = folder / (name + ".iff")
        picture.write_bytes(palette_picture(planes, colour_map, camg))
        viewer.open_from_folder(picture)
        viewer.command(CMD_EXPORT_PALETTE_16)
        box = viewer.wait_dialog(caption, f"the box of {name}")
        findings.equal(f"{name} message", viewer.driver.cmd("get-text", box, MESSAGE_BOX_TEXT),
                       text)
        viewer.driver.cmd("click", box, IDOK)
        findings.true(closes(viewer, box), f"{name}: the box stayed open")
        if wanted is None:
            findings.true(not output.exists(), f"{name}: palette.dat was written")
        elif wanted == "directory":
            findings.true(output.is_dir(), f"{name}: the folder palette.dat was replaced")
        else:
            findings.equal(f"{name} palette.dat", output.read_bytes() if output.exists() else None,
                           wanted)
    findings.true(not (viewer.work / "palette.dat").exists(),
                  "palette.dat written in the viewer's start folder, not the picture's")
    findings.finish()
