"""End-to-end tests of View > "Extended Amiga Pictures": a PC Deluxe Paint picture (FORM PBM) is
refused as ever with the mode off; turned on through the menu, the file refused a moment ago opens
in the new mode and shows its pixels; turned off again, it is refused again; and --extended on the
command line opens it at start. With the mode on, one picture of every kind it adds (ACBM, RGB8,
RGBN, DEEP, deep and 10-plane ILBMs, SHAM, PCHG, CTBL) shows the converter's --extended pixels in
a window fitted to it; a DEEP's header shows in the properties dialog, and an RGB8's trace is the
converter's."""
import random
import struct

import pytest

from harness.checks import E2EFailure, Findings, check
from harness.oracle import Conversion, Picture, trace_lines
from harness.viewer import CMD_EXTENDED_PICTURES, MENU_AT_START, VIEW_MENU
from harness.wine import windows_path
from ilbm_writer import CAMG_HAM, bmhd, chunk, cmap, form, ilbm, pbm, pchg
from sample_pictures import palette_rgb
from seed_pictures import TVDC_STEPS, contiguous, deep_deltas, deep_form, deep_runs, runs
from test_opening import properties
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


# ------------------------------------------------- every kind the extended reading adds

EXTENDED = ("--extended",)
# 32 colours, each component apart from the others.
COLOURS_32 = COLOURS[:32]


def wave(x, y, a, b, bits=8):
    """A pattern value of `bits` bits that changes along both axes, at rates a and b."""
    return (x * a + y * b + (x * y >> 3)) & ((1 << bits) - 1)


def acbm_picture(width=83, height=41):
    values = lambda x, y: wave(x, y, 3, 5, 5)
    return form([bmhd(width, height, 5), cmap(COLOURS_32),
                 chunk(b"ABIT", contiguous(width, height, 5, values))], form_type=b"ACBM")


def run_records(width, height, nibbles):
    """Runs of 1 to 9 pixels of changing colours, one of them 300 pixels long (its count in the
    byte or word behind the record) and, for RGBN, every fifth run a genlock run."""
    records, total, i = [], width * height, 0
    while total:
        count = min(total, 300 if i == 7 else 1 + i % 9)
        records.append((wave(i, 0, 37, 0), wave(i, 0, 91, 0), wave(i, 0, 13, 0),
                        nibbles and i % 5 == 2, count))
        total -= count
        i += 1
    return records


def rgb_picture(form_type, width=90, height=40):
    nibbles = form_type == b"RGBN"
    body = runs(run_records(width, height, nibbles), nibbles)
    return form([bmhd(width, height, 13 if nibbles else 25, 0, 4), chunk(b"BODY", body)],
                form_type=form_type)


DEEP_RGBA = [(1, 8), (2, 8), (3, 8), (4, 8)]


def deep_pixels(width, height, size):
    """Pixels of `size` bytes, each byte a pattern of its own; pairs of equal pixels so the runs
    have repeats to pack."""
    return b"".join(bytes(wave(x >> 1, y, 17 + 29 * e, 7 + 11 * e) for e in range(size))
                    for y in range(height) for x in range(width))


def deep_picture(compression, width=77, height=33, elements=DEEP_RGBA):
    if compression == 5:
        body = deep_deltas(width, height, len(elements), random.Random(1990))
        deltas = b"".join(struct.pack(">h", d) for d in TVDC_STEPS)
        return deep_form(width, height, elements, 5, body, extra=[chunk(b"TVDC", deltas)])
    pixels = deep_pixels(width, height, len(elements))
    return deep_form(width, height, elements, compression,
                     deep_runs(pixels, len(elements)) if compression == 1 else pixels)


def deep_ilbm(planes, channels, width=71, height=37):
    """A deep ILBM of `channels` channels (R, G, B and, with 4, alpha) of planes / channels bits
    each, channel c in planes c * bits upwards; ByteRun1-packed."""
    bits = planes // channels
    spread = 1 + (1 << bits - 8) if bits > 8 else 1  # the top 8 bits change as the bottom ones
    rows = [[sum(wave(x, y, (5 + 23 * c) * spread, (3 + 41 * c) * spread, bits) << (c * bits)
                 for c in range(channels))
             for x in range(width)] for y in range(height)]
    return ilbm(width, height, planes, rows, compression=1)


def wide_index_picture(width=64, height=48):
    """10 planes through a colour map of all 1024 entries."""
    colours = [((i * 7) & 0xFF, (i >> 2) & 0xFF, (i * 13 + 90) & 0xFF) for i in range(1024)]
    rows = [[(x * 16 + y) & 1023 for x in range(width)] for y in range(height)]
    return ilbm(width, height, 10, rows, colours, compression=1)


def colour_words(count, salt):
    return b"".join(struct.pack(">H", (salt * 0x123 + i * 0x251) & 0xFFF) for i in range(count))


def ham6_rows(width, height):
    """HAM6 values: a palette pixel every eighth column, modifying ones of all three kinds
    (blue, red, green) between."""
    return [[(x + y) & 15 if x % 8 == 0 else (1 + x % 3) << 4 | wave(x, y, 3, 1, 4)
             for x in range(width)] for y in range(height)]


def sham_picture(width=60, height=30):
    """HAM6 with a SHAM chunk: its version word, then a 16-colour slice for every row."""
    sham = chunk(b"SHAM", b"\0\0" + b"".join(colour_words(16, y) for y in range(height)))
    return ilbm(width, height, 6, ham6_rows(width, height), COLOURS[:16], CAMG_HAM, 1,
                extra=[sham])


def pchg_picture(width=64, height=40):
    """32 colours with small PCHG changes on a few rows, registers below and above 16."""
    changes = {2: [(0, 0xF00), (17, 0x0F0)], 9: [(3, 0x00F), (31, 0x123)],
               20: [(1, 0xABC), (16, 0x5A5)], 33: [(0, 0x777)]}
    rows = [[wave(x, y, 1, 2, 5) for x in range(width)] for y in range(height)]
    return ilbm(width, height, 5, rows, COLOURS_32, compression=1, extra=[pchg(changes)])


def ctbl_picture(width=60, height=30):
    """HAM6 with a CTBL chunk: 16 colours for every row."""
    ctbl = chunk(b"CTBL", b"".join(colour_words(16, y + 5) for y in range(height)))
    return ilbm(width, height, 6, ham6_rows(width, height), COLOURS[:16], CAMG_HAM, 1,
                extra=[ctbl])


# One picture of every kind: its file name and bytes.
EXTENDED_KINDS = [
    ("acbm.iff", acbm_picture()),
    ("rgb8.iff", rgb_picture(b"RGB8")),
    ("rgbn-genlock.iff", rgb_picture(b"RGBN")),
    ("deep-runs.iff", deep_picture(1)),
    ("deep-tvdc.iff", deep_picture(5)),
    ("ilbm12.iff", deep_ilbm(12, 3)),
    ("ilbm48.iff", deep_ilbm(48, 3)),
    ("ilbm32-alpha.iff", deep_ilbm(32, 4)),
    ("ilbm10-full-cmap.iff", wide_index_picture()),
    ("sham.iff", sham_picture()),
    ("pchg.iff", pchg_picture()),
    ("ctbl.iff", ctbl_picture()),
]


def extended_picture(pictures, name, data):
    """The picture as the converter's --extended writes it (the screen's oracle); the viewer draws
    on black whatever alpha the picture has, as the PPM, which has none, shows it."""
    if pictures.converter is None:
        pytest.skip("the extended pictures' pixels come from the converter (give --converter)")
    shown = pictures.make(name, data, None, EXTENDED)
    colours = {rgb for row in shown.rgb_rows for rgb in row}
    check(len(colours) >= 16, f"{name}: the converter shows only {len(colours)} colours")
    return shown


def test_every_extended_kind(viewer, pictures):
    """One viewer, started with --extended, opens one picture of each kind after another: each
    names the title, fits the window to its size and shows every pixel the converter writes."""
    shown = [extended_picture(pictures, name, data) for name, data in EXTENDED_KINDS]
    viewer.start_viewer("--extended")
    findings = Findings()
    for picture in shown:
        name = picture.path.name
        try:
            viewer.open_picture(picture.path)
            viewer.check_window(viewer.fitted_window(picture.width, picture.height, 1), name)
        except E2EFailure as failure:
            findings.failures.append(f"{name}: {failure}")
            continue
        viewer.wait_for_pixels(lambda: viewer.client_mismatch(picture, 1), name, findings)
    findings.finish()


DEEP_565 = [(1, 5), (2, 6), (3, 5)]


def test_properties_of_a_deep_picture(viewer, pictures):
    """A FORM DEEP's header in the properties dialog: its size, and as bitplanes the sum of its
    elements' depths."""
    width, height = 75, 31
    picture = extended_picture(pictures, "deep565.iff", deep_form(
        width, height, DEEP_565, 0, deep_pixels(width, height, 2)))
    viewer.start_viewer("--extended", windows_path(picture.path))
    viewer.wait_title(picture.path.name + " - Brackwen", "the DEEP named after --extended")
    viewer.check_client_shows(picture, 1, "the DEEP's pixels")
    got = properties(viewer, (1019, 1020, 1023))
    check(got == {1019: str(width), 1020: str(height), 1023: str(sum(d for _, d in DEEP_565))},
          f"the properties show {got}")


def test_trace_of_an_rgb8_picture(viewer, pictures):
    """The trace of an RGB8 read in the extended mode is the converter's --extended trace."""
    if pictures.converter is None:
        pytest.skip("the trace is compared with the converter's (give --converter)")
    path = pictures.folder / "traced.rgb8"
    path.write_bytes(rgb_picture(b"RGB8"))
    native = Conversion(pictures.converter, path, pictures.folder / "traced.ppm", EXTENDED)
    check(native.failure is None, f"the converter refused it: {native.failure!r}")
    viewer.start_viewer("--extended", windows_path(path))
    viewer.wait_title(path.name + " - Brackwen", "the RGB8 named after --extended")
    got = trace_lines(viewer.trace_path.read_bytes())
    check(got == native.trace, f"the viewer's trace {got!r}, the converter's {native.trace!r}")
