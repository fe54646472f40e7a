"""End-to-end tests of failing loads and extreme picture sizes against the real viewer under Wine:
every reader's error box with its exact text, the viewer kept working while a box is up and after
it, and pictures from 1 x 1 up to the largest the 32-bit viewer can hold."""
import struct

import pytest

from harness.checks import Findings
from harness.driver import MESSAGE_BOX_TEXT, VK_NEXT, VK_PRIOR, WHEEL_IN, WHEEL_OUT, WM_PAINT
from harness.viewer import CMD_EXIT, TITLE
from harness.wine import windows_path
from ilbm_writer import chunk, cmap, cut, form, ilbm
from large_pictures import bmhd, deep_blocks, two_colour_blocks
from sample_pictures import palette_rgb


# ----------------------------------------------------------------- file bytes

HEADER_16X4 = bmhd(16, 4, 1)
PACKED_16X4 = bmhd(16, 4, 1, compression=1)  # unpacked size 8 bytes
GREY_MAP = cmap([(0, 0, 0), (255, 255, 255)])
# The walk reads no chunk that starts in the FORM's last 8 bytes, so an empty BODY needs one behind.
TAIL = chunk(b"ANNO", b"ok")


def box(text, caption="Error"):
    return caption, text


def type_refused(form_type):
    name = form_type.decode("latin-1")
    return box(f"This program cannot read {name} format IFF files!", "IFF TYPE: " + name)


# One load each, as the user opens it: file name, file bytes, (caption, text) of the one box.
# Each costs about 4 s under Wine without a window manager (it waits 2 s for one whenever the open
# dialog or a box goes), so variants of one check are left to the unit tests.
FAULT_CASES = [
    ("short-form.iff", b"FOR", box("Unable to read the IFF file's 'FORM' bytes!")),
    ("list.iff", b"LIST" + struct.pack(">I", 4) + b"ILBM",
     box("This file is not a proper IFF format file!")),
    ("short-form-length.iff", b"FORM\0\0", box("Failed to read the IFF Form's Length!")),
    ("short-form-type.iff", b"FORM" + struct.pack(">I", 4) + b"ILB",
     box("Unable to read the IFF file's Form Type!")),
    ("type-8svx.iff", form(b"", b"8SVX"), type_refused(b"8SVX")),
    # A blank in the type: two blanks before "format", a caption ending in a blank.
    ("type-pbm.iff", form(b"", b"PBM "), type_refused(b"PBM ")),
    ("short-chunk-id.iff", form(b"BM", length=100), box("Unable to read the next IFF header chunk!")),
    ("short-chunk-length.iff", form(b"BMHD\0\0", length=100),
     box("Unable to read the IFF file's chunk length!")),
    ("short-bmhd.iff", form(cut(b"BMHD", 20, bmhd(16, 4, 1)[8:20])),
     box("Unable to read the ILBM file's bitmap header!")),
    ("zero-width.iff", form(bmhd(0, 4, 1)),
     box("Width, Height or Bitplane bytes are possibly corrupted!")),
    ("zero-height.iff", form(bmhd(16, 0, 1)),
     box("Width, Height or Bitplane bytes are possibly corrupted!")),
    ("zero-planes.iff", form(bmhd(16, 4, 0)),
     box("Width, Height or Bitplane bytes are possibly corrupted!")),
    ("short-cmap.iff", form(HEADER_16X4 + cut(b"CMAP", 48, bytes(9))),
     box("Unable to read the ILBM file's Colour Map!")),
    ("short-camg.iff", form(HEADER_16X4 + GREY_MAP + cut(b"CAMG", 4, b"\0\0")),
     box("Unable to read the IFF file's CAMG flag data!")),
    ("short-plain-body.iff", form(HEADER_16X4 + GREY_MAP + cut(b"BODY", 100, bytes(10))),
     box("Unable to load the IFF image data into allocated RAM!")),
    # ByteRun1, 8 bytes to unpack: the file ends at a control byte, in a literal, at a repeat.
    ("packed-no-control.iff", form(PACKED_16X4 + GREY_MAP + cut(b"BODY", 2, b"\xFF\x0F")),
     box("Unable to read one of the compressed bytes!")),
    ("packed-short-literal.iff", form(PACKED_16X4 + GREY_MAP + cut(b"BODY", 7, b"\x05\x01\x02")),
     box("Unable to read a RAW byte into pack_buffer!")),
    ("packed-no-repeat-byte.iff", form(PACKED_16X4 + GREY_MAP + cut(b"BODY", 2, b"\xFE")),
     box("Unable to read an RLE byte into pack_buffer!")),
    # Allocations the 32-bit viewer cannot make. 65535 x 65535 x 24 planes unpacks to 12.9 GB.
    ("packed-65535-cubed.iff",
     form(bmhd(65535, 65535, 24, compression=1) + chunk(b"BODY", b"\x80")),
     box("Couldn't allocate RAM for the packed IFF image data!")),
    # A plain BODY of just under 2 GB: within the decoder's limit, more than a 32-bit process can
    # map in one piece, so the allocation itself fails.
    ("plain-body-2g.iff", form(HEADER_16X4 + GREY_MAP + cut(b"BODY", 0x7FFFFFFE, bytes(16))),
     box("Couldn't allocate RAM for the IFF image data!")),
    # An empty plain BODY, so only the RGB picture is large: 2.06 GB, within the limit, beyond
    # what the process can have.
    ("rgb-2g.iff",
     form(bmhd(32768, 21000, 1) + GREY_MAP + chunk(b"BODY", b"") + TAIL),
     box("Couldn't allocate RAM for the 24-bit IFF image data!")),
    ("cmap-4g.iff", form(HEADER_16X4 + cut(b"CMAP", 0xFFFFFFFF, bytes(12))),
     box("Couldn't allocate memory for the Colour Map data!")),
]


# ------------------------------------------------------------------ helpers

def open_failing(viewer, path, caption):
    """Opens `path` through the dialog and returns the error box that the load shows."""
    viewer.open_picture(path, expect_title=False)
    return viewer.wait_dialog(caption, f"the box of {path.name}")


def client_is_start_size(viewer):
    return viewer.client_size() == (320, 256)


def check_exit(viewer, found):
    """Exit through the menu: exit code 0 and the destructor's line last in the trace."""
    viewer.command(CMD_EXIT)
    viewer.check_clean_exit("Exit", found)


def good_picture(pictures, name, width, height, planes=2, seed=0):
    """A ByteRun1 palette picture of blocks in 1 << planes strong colours; returns the Picture
    with the colours it must show, and its bytes."""
    entries = 1 << planes
    colours = [((37 * i + 60 * seed) % 256, (90 + 71 * i) % 256, (200 + 113 * i + seed) % 256)
               for i in range(entries)]
    rows = [[(x // 5 + y // 4 + seed) % entries for x in range(width)] for y in range(height)]
    data = ilbm(width, height, planes, rows, colours, compression=1)
    return pictures.make(name, data, palette_rgb(rows, colours)), data


def failing_file(viewer, name, data):
    path = viewer.work / name
    path.write_bytes(data)
    return path


def poke(viewer, found, what):
    """What a user may do while a box is up: repaint, zoom by key, right click (ending at the
    zoom it started from). Returns once the viewer has handled it all."""
    viewer.driver.cmd("invalidate", viewer.hwnd)
    viewer.driver.cmd("post", viewer.hwnd, WM_PAINT)
    for key in (VK_PRIOR, VK_PRIOR, VK_NEXT):
        viewer.driver.cmd("key", viewer.hwnd, key)
    viewer.driver.cmd("rbutton", viewer.hwnd)
    viewer.driver.cmd("invalidate", viewer.hwnd)
    viewer.settle()
    found.true(viewer.alive(), f"{what}: the viewer ended")


def boxes_up(viewer, count):
    """Whether `count` error boxes are up once the viewer has handled what was posted to it."""
    viewer.settle()
    return viewer.message_boxes("Error") == count


def box_still_up(viewer, window):
    return viewer.driver.ask("wait-gone", window, 0)[0] is False


# ------------------------------------------------------------------ tests

@pytest.mark.slow
def test_fault_boxes(viewer, pictures):
    """Every reader's failure, one after another in one viewer: exactly one box with its exact
    text and caption, then the plain title and the 320 x 256 client area; a good picture at the
    end opens and shows; Exit ends cleanly."""
    found = Findings()
    viewer.start_viewer()
    for name, data, (caption, text) in FAULT_CASES:
        path = failing_file(viewer, name, data)
        window = open_failing(viewer, path, caption)
        found.equal(f"{name}: box text", viewer.driver.cmd("get-text", window, MESSAGE_BOX_TEXT),
                    text)
        viewer.settle()
        found.equal(f"{name}: dialogs up with the box", viewer.dialogs_up(), 1)
        viewer.dismiss(window)
        viewer.settle()
        found.equal(f"{name}: dialogs up after the box", viewer.dialogs_up(), 0)
        found.true(viewer.alive(), f"{name}: the viewer ended")
        if not viewer.alive():
            break
        found.equal(f"{name}: title", viewer.title(), TITLE)
        found.true(client_is_start_size(viewer),
                   f"{name}: client {viewer.client_size()}, wanted (320, 256)")
    # A file that exists but cannot be opened: another process holds it with no sharing.
    if viewer.alive():
        locked = failing_file(viewer, "locked.iff", form(HEADER_16X4))
        viewer.driver.cmd("lock", windows_path(locked))
        try:
            window = open_failing(viewer, locked, "Error")
            found.equal("locked.iff: box text",
                        viewer.driver.cmd("get-text", window, MESSAGE_BOX_TEXT),
                        "Failed to open the Amiga IFF file!")
            viewer.settle()
            found.equal("locked.iff: dialogs up with the box", viewer.dialogs_up(), 1)
            viewer.dismiss(window)
        finally:
            viewer.driver.cmd("unlock")
        viewer.settle()
        found.equal("locked.iff: dialogs up after the box", viewer.dialogs_up(), 0)
        found.equal("locked.iff: title", viewer.title(), TITLE)
    if viewer.alive():
        picture, _ = good_picture(pictures, "good-after-faults.iff", 57, 33)
        viewer.open_picture(picture.path)
        viewer.check_window(viewer.fitted_window(picture.width, picture.height, 1),
                            "good picture window")
        viewer.check_client_shows(picture, 1, "good picture after the failures")
        check_exit(viewer, found)
    found.finish()


def test_fault_box_interactions(viewer, pictures):
    """While a load's box is up the main window keeps working: painting, zooming, and opening
    other pictures, failing and good, through the menu. After the box the viewer goes on with the
    picture opened last."""
    found = Findings()
    viewer.start_viewer()
    first, _ = good_picture(pictures, "first.iff", 64, 48, seed=1)
    viewer.open_picture(first.path)
    short_body = failing_file(viewer, "box-short-body.iff",
                              form(HEADER_16X4 + GREY_MAP + cut(b"BODY", 100, bytes(10))))
    outer = open_failing(viewer, short_body, "Error")
    poke(viewer, found, "paint and keys under the box")
    # No picture while the box is up (the open released it), so only the wheel zooms: it fits
    # the window to the last picture that loaded.
    viewer.driver.cmd("wheel", viewer.hwnd, WHEEL_IN)
    viewer.check_window(viewer.fitted_window(first.width, first.height, 2), "wheel under the box")
    viewer.driver.cmd("wheel", viewer.hwnd, WHEEL_OUT)
    viewer.check_window(viewer.fitted_window(first.width, first.height, 1),
                        "wheel back under the box")
    found.true(box_still_up(viewer, outer), "the box went away by itself")

    # Another failing load on top: a second box; the first stays.
    literal = failing_file(viewer, "box-short-literal.iff",
                           form(PACKED_16X4 + GREY_MAP + cut(b"BODY", 7, b"\x05\x01\x02")))
    viewer.open_picture(literal, expect_title=False)
    found.true(boxes_up(viewer, 2),
               f"{viewer.message_boxes('Error')} error boxes with the nested failure, wanted 2")
    inner = [w for w in viewer.driver.cmd("list").splitlines()[1:] if '"Error"' in w]
    inner = [w.split()[0] for w in inner if w.split()[0] != outer]
    found.equal("second box", len(inner), 1)
    if inner:
        found.equal("second box text", viewer.driver.cmd("get-text", inner[0], MESSAGE_BOX_TEXT),
                    "Unable to read a RAW byte into pack_buffer!")
        viewer.dismiss(inner[0])
    viewer.settle()
    found.true(viewer.alive() and box_still_up(viewer, outer), "the first box went with the second")

    # A good picture on top opens and shows while the first box is still up.
    second, _ = good_picture(pictures, "second.iff", 40, 30, seed=2)
    viewer.open_picture(second.path)
    viewer.check_window(viewer.fitted_window(second.width, second.height, 1),
                        "picture opened under a box")
    found.equal("dialogs up", viewer.dialogs_up(), 1)

    # The first box goes: its Open changes nothing more, so the picture opened meanwhile keeps
    # its title, its window and its pixels.
    viewer.dismiss(outer)
    viewer.settle()
    found.true(viewer.alive(), "the viewer ended after the box")
    found.equal("title after the outer failure", viewer.title(), "second.iff - " + TITLE)
    viewer.check_window(viewer.fitted_window(second.width, second.height, 1),
                        "window after the outer failure")
    viewer.check_client_shows(second, 1, "picture opened under the box, after it")
    viewer.driver.cmd("key", viewer.hwnd, VK_PRIOR)
    viewer.check_window(viewer.fitted_window(second.width, second.height, 2), "page up after the box")
    viewer.check_client_shows(second, 2, "zoom 2 after the box")
    third, _ = good_picture(pictures, "third.iff", 90, 70, seed=3)
    viewer.open_picture(third.path)
    viewer.check_window(viewer.fitted_window(third.width, third.height, 1), "next picture")
    viewer.check_client_shows(third, 1, "next picture")
    check_exit(viewer, found)
    found.finish()


def test_failure_after_body(viewer, pictures):
    """A chunk behind a converted BODY fails: the picture stays in the record, so under the box
    and after it painting and zooming act on it, while the title is the plain one and the
    picture's menu items are grayed. The window follows the last picture that loaded."""
    found = Findings()
    viewer.start_viewer()
    first, _ = good_picture(pictures, "before.iff", 64, 48, seed=4)
    viewer.open_picture(first.path)
    kept, data = good_picture(pictures, "kept.iff", 40, 30, seed=5)
    broken = failing_file(viewer, "body-then-short-camg.iff",
                          form(data[12:] + cut(b"CAMG", 4, b"\0\0")))
    window = open_failing(viewer, broken, "Error")
    found.equal("box text", viewer.driver.cmd("get-text", window, MESSAGE_BOX_TEXT),
                "Unable to read the IFF file's CAMG flag data!")
    poke(viewer, found, "paint and keys under the box")  # Page Up twice, Page Down, right click: zoom 1
    viewer.driver.cmd("key", viewer.hwnd, VK_PRIOR)
    viewer.check_window(viewer.fitted_window(first.width, first.height, 2), "page up under the box")
    found.true(box_still_up(viewer, window), "the box went away by itself")
    viewer.dismiss(window)
    viewer.settle()
    found.true(viewer.alive(), "the viewer ended after the box")
    found.equal("title", viewer.title(), TITLE)
    viewer.check_window(viewer.start_window(), "window after the failure")
    # Zoom 2 from under the box, centred for the size of the picture that loaded last.
    placed = (first.width, first.height)
    viewer.check_client_shows(kept, 2, "kept picture after the box", placed_as=placed)
    file_menu = ["enabled", "grayed", "enabled"]
    found.equal("file menu", viewer.menu_states(0, file_menu), file_menu)
    found.equal("exporter's first item",
                viewer.menu_states(1, lambda states: states[0] == "grayed")[0], "grayed")
    for action, value, zoom in (("key", VK_NEXT, 1), ("wheel", WHEEL_IN, 2), ("key", VK_PRIOR, 3),
                                ("rbutton", None, 1)):
        viewer.driver.cmd(action, viewer.hwnd, *([] if value is None else [value]))
        viewer.check_window(viewer.fitted_window(first.width, first.height, zoom),
                            f"{action} to {zoom}")
        viewer.check_client_shows(kept, zoom, f"kept picture, {action} to zoom {zoom}",
                                  placed_as=placed)
    found.equal("title after zooming", viewer.title(), TITLE)
    check_exit(viewer, found)
    found.finish()


def test_tiny_and_huge_pictures(viewer, pictures):
    """A 1 x 1 picture sits in the centre of the minimum client area, at zoom 1 and 10; a picture
    wider and taller than the screen, of odd size, is clamped to the screen and cut evenly."""
    found = Findings()
    viewer.start_viewer()
    colours = [(0, 0, 0), (255, 40, 160)]
    dot = pictures.make("dot.iff", ilbm(1, 1, 1, [[1]], colours, compression=1), [[colours[1]]])
    viewer.open_picture(dot.path)
    viewer.check_window(viewer.fitted_window(1, 1, 1), "1 x 1 picture")
    found.equal("client of the 1 x 1 picture", viewer.client_size(), (320, 200))
    viewer.check_client_shows(dot, 1, "1 x 1 picture")
    for _ in range(9):
        viewer.driver.cmd("wheel", viewer.hwnd, WHEEL_IN)
    viewer.check_window(viewer.fitted_window(1, 1, 10), "1 x 1 picture at zoom 10")
    viewer.check_client_shows(dot, 10, "1 x 1 picture at zoom 10")

    big, _ = good_picture(pictures, "wide-tall.iff", 1501, 997, planes=4, seed=6)
    viewer.open_picture(big.path)
    viewer.check_window(viewer.fitted_window(big.width, big.height, 1), "picture beyond the screen")
    viewer.check_client_shows(big, 1, "picture beyond the screen")
    viewer.driver.cmd("key", viewer.hwnd, VK_PRIOR)
    viewer.check_window(viewer.fitted_window(big.width, big.height, 2),
                        "picture beyond the screen, zoom 2")
    viewer.check_client_shows(big, 2, "picture beyond the screen, zoom 2")
    check_exit(viewer, found)
    found.finish()


# ------------------------------------------------------------ the largest picture

def show_large(viewer, found, name, width, height, made, zooms):
    """Opens a large block picture and checks the window and every visible pixel at each zoom
    reached by Page Up, then back at zoom 1."""
    data, rgb_of = made
    path = viewer.work / name
    path.write_bytes(data)
    viewer.open_picture(path)
    zoom = 1
    for wanted in zooms:
        while zoom < wanted:
            viewer.driver.cmd("key", viewer.hwnd, VK_PRIOR)
            zoom += 1
        while zoom > wanted:
            viewer.driver.cmd("key", viewer.hwnd, VK_NEXT)
            zoom -= 1
        what = f"{name} at zoom {zoom}"
        viewer.check_window(viewer.fitted_window(width, height, zoom), what)
        viewer.wait_for_pixels(lambda: viewer.function_mismatch(rgb_of, width, height, zoom),
                               what, found)
        found.true(viewer.alive(), f"{what}: the viewer ended")
    path.unlink()


@pytest.mark.slow
def test_largest_pictures(viewer):
    """The largest pictures the 32-bit viewer holds under Wine, large-address-aware (4 GB of
    address space instead of 2), each opened twice in a row in one viewer, the second time under
    another name, so the second load has to find room beside what the first leaves: 16000 x 16000
    in 24 planes (a body and a picture of 768 MB each) at zoom 1, 2 and 1, and 16384 x 26624 in
    1 plane (a picture of 1309 MB) at zoom 1. The most measured to open twice: 18000 x 18000 in
    24 planes (972 MB each) and 16384 x 28672 in 1 plane (1409 MB; 30720 rows, 1510 MB, fail with
    the picture's allocation box); without the flag, 8192 x 21504 in 1 plane (541 MB) was the most.
    ByteRun1 files of 12 MB and 1 MB."""
    found = Findings()
    for name, width, height, made, zooms in (
            ("deep-16000", 16000, 16000, deep_blocks(16000, 16000), (1, 2, 1)),
            ("tall-16384x26624", 16384, 26624, two_colour_blocks(16384, 26624), (1,))):
        # In a fresh viewer: the blocks the first kind leaves are kept for pictures of their size.
        viewer.start_viewer()
        for copy in ("first", "second"):
            show_large(viewer, found, f"{name}-{copy}.iff", width, height, made, zooms)
        check_exit(viewer, found)
    found.finish()


@pytest.mark.slow
def test_large_picture_zoomed(viewer):
    """A picture of 403 MB (8192 x 16384, 1 plane) at zoom 1, 2 and 1 again. Handed over whole,
    it was black at zoom 2 (the GL of Wine's Mesa takes a converted copy of a zoomed transfer,
    more than the 32-bit process has left); only the part in the client area is handed over."""
    found = Findings()
    viewer.start_viewer()
    show_large(viewer, found, "tall-8192x16384.iff", 8192, 16384, two_colour_blocks(8192, 16384),
               (1, 2, 1))
    check_exit(viewer, found)
    found.finish()


@pytest.mark.slow
def test_far_zoomed_viewport(viewer):
    """8192 x 8192 at zoom 10: the centred picture's corner lies at (-40447, -40592), beyond the
    viewport bounds of the GL (-32768 here), which would move a viewport placed there and show a
    part 768 columns left of and 782 rows below the centre. The client area shows the centre."""
    found = Findings()
    viewer.start_viewer()
    show_large(viewer, found, "wide-8192.iff", 8192, 8192, two_colour_blocks(8192, 8192), (10,))
    check_exit(viewer, found)
    found.finish()
