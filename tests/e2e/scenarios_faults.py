"""End-to-end scenarios for failing loads and extreme picture sizes, collected by run_e2e.py and run
against the real viewer under Wine: every reader's error box with its exact text, the viewer kept
working while a box is up and after it, and pictures from 1 x 1 up to the largest the 32-bit
viewer can hold.

A scenario function may carry `expected_failure = "why"`: it shows a known fault and stays out of
the default run (run_e2e.py skips it unless it is named with --only)."""
import struct
import sys
from pathlib import Path


CMD_EXIT = 1002
VK_PRIOR, VK_NEXT = 0x21, 0x22
WHEEL_IN, WHEEL_OUT = 120, 65416
WM_NULL, WM_PAINT = 0x0000, 0x000F
IDOK = 1
MESSAGE_BOX_TEXT = 0xFFFF
DIALOG_CLASS = "#32770"
TITLE = "Brackwen"
LAST_TRACE_LINE = "Destructor Function: Allocated RAM has been restored!"


from e2e_samples import samples  # noqa: E402
chunk = samples.chunk


# ----------------------------------------------------------------- file bytes

def bmhd(width, height, planes, compression=0, masking=0):
    return struct.pack(">HHhhBBBBHBBhh", width, height, 0, 0, planes, masking, compression, 0, 0,
                       1, 1, min(width, 0x7FFF), min(height, 0x7FFF))


def form(body, form_type=b"ILBM", length=None):
    """A FORM holding `body` after its type; `length` overrides the FORM length (for files that
    end before the FORM does)."""
    data = form_type + body
    return b"FORM" + struct.pack(">I", len(data) if length is None else length) + data


def chunk_header(chunk_id, length):
    return chunk_id + struct.pack(">I", length)


def cut(chunk_id, length, data):
    """A chunk header declaring `length` bytes followed by only `data`: the file ends inside it."""
    return chunk_header(chunk_id, length) + data


HEADER_16X4 = chunk(b"BMHD", bmhd(16, 4, 1))
PACKED_16X4 = chunk(b"BMHD", bmhd(16, 4, 1, compression=1))  # unpacked size 8 bytes
GREY_MAP = chunk(b"CMAP", bytes([0, 0, 0, 255, 255, 255]))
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
    ("short-bmhd.iff", form(cut(b"BMHD", 20, bmhd(16, 4, 1)[:12])),
     box("Unable to read the ILBM file's bitmap header!")),
    ("zero-width.iff", form(chunk(b"BMHD", bmhd(0, 4, 1))),
     box("Width, Height or Bitplane bytes are possibly corrupted!")),
    ("zero-height.iff", form(chunk(b"BMHD", bmhd(16, 0, 1))),
     box("Width, Height or Bitplane bytes are possibly corrupted!")),
    ("zero-planes.iff", form(chunk(b"BMHD", bmhd(16, 4, 0))),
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
     form(chunk(b"BMHD", bmhd(65535, 65535, 24, compression=1)) + chunk(b"BODY", b"\x80")),
     box("Couldn't allocate RAM for the packed IFF image data!")),
    # A plain BODY of just under 2 GB: within the decoder's limit, more than a 32-bit process can
    # map in one piece, so the allocation itself fails.
    ("plain-body-2g.iff", form(HEADER_16X4 + GREY_MAP + cut(b"BODY", 0x7FFFFFFE, bytes(16))),
     box("Couldn't allocate RAM for the IFF image data!")),
    # An empty plain BODY, so only the RGB picture is large: 2.06 GB, within the limit, beyond
    # what the process can have.
    ("rgb-2g.iff",
     form(chunk(b"BMHD", bmhd(32768, 21000, 1)) + GREY_MAP + chunk(b"BODY", b"") + TAIL),
     box("Couldn't allocate RAM for the 24-bit IFF image data!")),
    ("cmap-4g.iff", form(HEADER_16X4 + cut(b"CMAP", 0xFFFFFFFF, bytes(12))),
     box("Couldn't allocate memory for the Colour Map data!")),
]


# ------------------------------------------------------------------ helpers

def _runner(session):
    """The runner module (loaded as __main__), for check(), E2EFailure and its helpers."""
    return sys.modules[type(session).__module__]


def check(session, condition, message):
    _runner(session).check(condition, message)


class Findings:
    """Collects every mismatch of a scenario, so one run reports them all."""

    def __init__(self, session):
        self.session = session
        self.failures = []

    def equal(self, what, got, wanted):
        if got != wanted:
            self.failures.append(f"{what}: got {got!r}, wanted {wanted!r}")
        return got == wanted

    def true(self, condition, what):
        if not condition:
            self.failures.append(what)
        return bool(condition)

    def finish(self):
        check(self.session, not self.failures, "\n  ".join([""] + self.failures))


def dialogs_up(s):
    """Every visible dialog-class window: message boxes, open dialogs."""
    return int(s.driver.cmd("count", DIALOG_CLASS, "*"))


def fence(s):
    """Returns once the viewer's thread has taken a sent message: the handler that was running
    has returned to a message loop (the main one, or a box's)."""
    s.driver.cmd("send", s.hwnd, WM_NULL)


def alive(s):
    return s.viewer is not None and s.viewer.poll() is None


def open_failing(s, path, caption, timeout=15000):
    """Opens `path` through the dialog and returns the error box that the load shows."""
    s.open_picture(path, expect_title=False)
    ok, answer = s.driver.ask("wait-dialog", caption, timeout)
    if not ok:
        windows = s.driver.cmd("list")
        raise _runner(s).E2EFailure(f"{Path(path).name}: no box captioned {caption!r} "
                                    f"(viewer {'alive' if alive(s) else 'ended'}); windows:\n"
                                    f"{windows}")
    return answer


def dismiss(s, window):
    s.driver.cmd("click", window, IDOK)
    s.driver.cmd("wait-gone", window, 5000)


def client_is_start_size(s):
    return s.client_size() == (320, 256)


def check_exit(s, found):
    """Exit through the menu: exit code 0 and the destructor's line last in the trace."""
    s.command(CMD_EXIT)
    code = s.wait_viewer_exit()
    found.equal("exit code", code, 0)
    lines = s.trace_path.read_text(errors="replace").splitlines()
    found.equal("last trace line", lines[-1] if lines else None, LAST_TRACE_LINE)


def good_picture(s, name, width, height, planes=2, seed=0):
    """A ByteRun1 palette picture of blocks in 1 << planes strong colours; returns the runner's
    Picture with the colours it must show."""
    entries = 1 << planes
    colours = [((37 * i + 60 * seed) % 256, (90 + 71 * i) % 256, (200 + 113 * i + seed) % 256)
               for i in range(entries)]
    rows = [[(x // 5 + y // 4 + seed) % entries for x in range(width)] for y in range(height)]
    data = samples.ilbm(width, height, planes, rows, colours, compression=1)
    return s.picture(name, data, samples.palette_rgb(rows, colours)), data


# ------------------------------------------------------------------ scenarios

def scenario_fault_boxes(s):
    """Every reader's failure, one after another in one viewer: exactly one box with its exact
    text and caption, then the plain title and the 320 x 256 client area; a good picture at the
    end opens and shows; Exit ends cleanly."""
    found = Findings(s)
    s.start_viewer()
    for name, data, (caption, text) in FAULT_CASES:
        path = s.work / name
        path.write_bytes(data)
        window = open_failing(s, path, caption)
        found.equal(f"{name}: box text", s.driver.cmd("get-text", window, MESSAGE_BOX_TEXT), text)
        found.equal(f"{name}: dialogs up with the box", dialogs_up(s), 1)
        dismiss(s, window)
        fence(s)
        found.equal(f"{name}: dialogs up after the box", dialogs_up(s), 0)
        found.true(alive(s), f"{name}: the viewer ended")
        if not alive(s):
            break
        found.equal(f"{name}: title", s.title(), TITLE)
        found.true(_runner(s).wait_until(lambda: client_is_start_size(s)),
                   f"{name}: client {s.client_size()}, wanted (320, 256)")
    # A file that exists but cannot be opened: another process holds it with no sharing.
    if alive(s):
        locked = s.work / "locked.iff"
        locked.write_bytes(form(HEADER_16X4))
        s.driver.cmd("lock", _runner(s).windows_path(locked))
        try:
            window = open_failing(s, locked, "Error")
            found.equal("locked.iff: box text", s.driver.cmd("get-text", window, MESSAGE_BOX_TEXT),
                        "Failed to open the Amiga IFF file!")
            found.equal("locked.iff: dialogs up with the box", dialogs_up(s), 1)
            dismiss(s, window)
        finally:
            s.driver.cmd("unlock")
        fence(s)
        found.equal("locked.iff: dialogs up after the box", dialogs_up(s), 0)
        found.equal("locked.iff: title", s.title(), TITLE)
    if alive(s):
        picture, _ = good_picture(s, "good-after-faults.iff", 57, 33)
        s.open_picture(picture.path)
        s.check_window(s.fitted_window(picture.width, picture.height, 1), "good picture window")
        s.check_client_shows(picture, 1, "good picture after the failures")
        check_exit(s, found)
    found.finish()


def poke(s, found, what):
    """What a user may do while a box is up: repaint, zoom by key, right click (ending at the
    zoom it started from). Returns once the viewer has handled it all."""
    s.driver.cmd("invalidate", s.hwnd)
    s.driver.cmd("post", s.hwnd, WM_PAINT)
    for key in (VK_PRIOR, VK_PRIOR, VK_NEXT):
        s.driver.cmd("key", s.hwnd, key)
    s.driver.cmd("rbutton", s.hwnd)
    s.driver.cmd("invalidate", s.hwnd)
    s.settle()
    fence(s)
    found.true(alive(s), f"{what}: the viewer ended")


def box_still_up(s, window):
    return s.driver.ask("wait-gone", window, 0)[0] is False


def failing_file(s, name, data):
    path = s.work / name
    path.write_bytes(data)
    return path


def scenario_fault_box_interactions(s):
    """While a load's box is up the main window keeps working: painting, zooming, and opening
    other pictures, failing and good, through the menu. After the box the viewer goes on."""
    found = Findings(s)
    runner = _runner(s)
    s.start_viewer()
    first, _ = good_picture(s, "first.iff", 64, 48, seed=1)
    s.open_picture(first.path)
    short_body = failing_file(s, "box-short-body.iff",
                              form(HEADER_16X4 + GREY_MAP + cut(b"BODY", 100, bytes(10))))
    outer = open_failing(s, short_body, "Error")
    poke(s, found, "paint and keys under the box")
    # No picture while the box is up (the open released it), so only the wheel zooms: it fits
    # the window to the last picture that loaded.
    s.driver.cmd("wheel", s.hwnd, WHEEL_IN)
    s.check_window(s.fitted_window(first.width, first.height, 2), "wheel under the box")
    s.driver.cmd("wheel", s.hwnd, WHEEL_OUT)
    s.check_window(s.fitted_window(first.width, first.height, 1), "wheel back under the box")
    found.true(box_still_up(s, outer), "the box went away by itself")

    # Another failing load on top: a second box; the first stays.
    literal = failing_file(s, "box-short-literal.iff",
                           form(PACKED_16X4 + GREY_MAP + cut(b"BODY", 7, b"\x05\x01\x02")))
    s.open_picture(literal, expect_title=False)
    found.true(runner.wait_until(lambda: s.message_boxes("Error") == 2),
               f"{s.message_boxes('Error')} error boxes with the nested failure, wanted 2")
    inner = [w for w in s.driver.cmd("list").splitlines()[1:] if '"Error"' in w]
    inner = [w.split()[0] for w in inner if w.split()[0] != outer]
    found.equal("second box", len(inner), 1)
    if inner:
        found.equal("second box text", s.driver.cmd("get-text", inner[0], MESSAGE_BOX_TEXT),
                    "Unable to read a RAW byte into pack_buffer!")
        dismiss(s, inner[0])
    fence(s)
    found.true(alive(s) and box_still_up(s, outer), "the first box went with the second")

    # A good picture on top opens and shows while the first box is still up.
    second, _ = good_picture(s, "second.iff", 40, 30, seed=2)
    s.open_picture(second.path)
    s.check_window(s.fitted_window(second.width, second.height, 1), "picture opened under a box")
    found.equal("dialogs up", dialogs_up(s), 1)

    # The first box goes: its load ends in failure after all (plain title, 320 x 256), while the
    # picture opened meanwhile is the one in the record and is drawn, centred for its size.
    dismiss(s, outer)
    fence(s)
    found.true(alive(s), "the viewer ended after the box")
    found.equal("title after the outer failure", s.title(), TITLE)
    s.check_window(s.start_window(), "window after the outer failure")
    s.check_client_shows(second, 1, "picture opened under the box, after it")
    s.driver.cmd("key", s.hwnd, VK_PRIOR)
    s.check_window(s.fitted_window(second.width, second.height, 2), "page up after the box")
    s.check_client_shows(second, 2, "zoom 2 after the box")
    third, _ = good_picture(s, "third.iff", 90, 70, seed=3)
    s.open_picture(third.path)
    s.check_window(s.fitted_window(third.width, third.height, 1), "next picture")
    s.check_client_shows(third, 1, "next picture")
    check_exit(s, found)
    found.finish()


def scenario_failure_after_body(s):
    """A chunk behind a converted BODY fails: the picture stays in the record, so under the box
    and after it painting and zooming act on it, while the title is the plain one and the
    picture's menu items are grayed. The window follows the last picture that loaded."""
    found = Findings(s)
    s.start_viewer()
    first, _ = good_picture(s, "before.iff", 64, 48, seed=4)
    s.open_picture(first.path)
    kept, data = good_picture(s, "kept.iff", 40, 30, seed=5)
    broken = failing_file(s, "body-then-short-camg.iff",
                          form(data[12:] + cut(b"CAMG", 4, b"\0\0")))
    window = open_failing(s, broken, "Error")
    found.equal("box text", s.driver.cmd("get-text", window, MESSAGE_BOX_TEXT),
                "Unable to read the IFF file's CAMG flag data!")
    poke(s, found, "paint and keys under the box")  # Page Up twice, Page Down, right click: zoom 1
    s.driver.cmd("key", s.hwnd, VK_PRIOR)
    s.check_window(s.fitted_window(first.width, first.height, 2), "page up under the box")
    found.true(box_still_up(s, window), "the box went away by itself")
    dismiss(s, window)
    fence(s)
    found.true(alive(s), "the viewer ended after the box")
    found.equal("title", s.title(), TITLE)
    s.check_window(s.start_window(), "window after the failure")
    # Zoom 2 from under the box, centred for the size of the picture that loaded last.
    placed = (first.width, first.height)
    s.check_client_shows(kept, 2, "kept picture after the box", placed_as=placed)
    found.equal("file menu", s.menu_states(0), ["enabled", "grayed", "enabled"])
    found.equal("exporter's first item", s.menu_states(1)[0], "grayed")
    for action, value, zoom in (("key", VK_NEXT, 1), ("wheel", WHEEL_IN, 2), ("key", VK_PRIOR, 3),
                                ("rbutton", None, 1)):
        s.driver.cmd(action, s.hwnd, *([] if value is None else [value]))
        s.check_window(s.fitted_window(first.width, first.height, zoom), f"{action} to {zoom}")
        s.check_client_shows(kept, zoom, f"kept picture, {action} to zoom {zoom}",
                             placed_as=placed)
    found.equal("title after zooming", s.title(), TITLE)
    check_exit(s, found)
    found.finish()


def scenario_tiny_and_huge_pictures(s):
    """A 1 x 1 picture sits in the centre of the minimum client area, at zoom 1 and 10; a picture
    wider and taller than the screen, of odd size, is clamped to the screen and cut evenly."""
    found = Findings(s)
    s.start_viewer()
    colours = [(0, 0, 0), (255, 40, 160)]
    dot = s.picture("dot.iff", samples.ilbm(1, 1, 1, [[1]], colours, compression=1),
                    [[colours[1]]])
    s.open_picture(dot.path)
    s.check_window(s.fitted_window(1, 1, 1), "1 x 1 picture")
    found.equal("client of the 1 x 1 picture", s.client_size(), (320, 200))
    s.check_client_shows(dot, 1, "1 x 1 picture")
    for _ in range(9):
        s.driver.cmd("wheel", s.hwnd, WHEEL_IN)
    s.check_window(s.fitted_window(1, 1, 10), "1 x 1 picture at zoom 10")
    s.check_client_shows(dot, 10, "1 x 1 picture at zoom 10")

    big, _ = good_picture(s, "wide-tall.iff", 1501, 997, planes=4, seed=6)
    s.open_picture(big.path)
    s.check_window(s.fitted_window(big.width, big.height, 1), "picture beyond the screen")
    s.check_client_shows(big, 1, "picture beyond the screen")
    s.driver.cmd("key", s.hwnd, VK_PRIOR)
    s.check_window(s.fitted_window(big.width, big.height, 2), "picture beyond the screen, zoom 2")
    s.check_client_shows(big, 2, "picture beyond the screen, zoom 2")
    check_exit(s, found)
    found.finish()


# ------------------------------------------------------------ the largest picture

def block_picture(width, height, planes, value_of, block=1024, band=32):
    """A ByteRun1 ILBM of any size whose pixel (x, y) holds the plane value
    value_of(x // block, y // band), with `block` a multiple of 8: every plane row is a few repeat
    runs, so even a picture of hundreds of megabytes is a file of a few."""
    row_bytes = 2 * ((width + 15) // 16)
    segment = block // 8
    blocks = (row_bytes + segment - 1) // segment
    encoded = {}
    body = []
    for band_index in range((height + band - 1) // band):
        values = tuple(value_of(bx, band_index) for bx in range(blocks))
        if values not in encoded:
            row = bytearray()
            for plane in range(planes):
                for bx, value in enumerate(values):
                    byte = 0xFF if (value >> plane) & 1 else 0
                    left = min(segment, row_bytes - bx * segment)
                    while left >= 2:
                        run = min(128, left)
                        row += bytes([257 - run, byte])
                        left -= run
                    if left:
                        row += bytes([0, byte])
            encoded[values] = bytes(row)
        body.append(encoded[values] * min(band, height - band_index * band))
    return b"".join(body)


def block_ilbm(width, height, planes, value_of, colour_map=None, block=1024, band=32):
    form_data = b"ILBM" + chunk(b"BMHD", bmhd(width, height, planes, compression=1))
    if colour_map:
        form_data += chunk(b"CMAP", bytes(c for rgb in colour_map for c in rgb))
    form_data += chunk(b"BODY", block_picture(width, height, planes, value_of, block, band))
    return b"FORM" + struct.pack(">I", len(form_data)) + form_data


def function_mismatch(s, rgb_of, width, height, zoom):
    """None when the visible client area shows the picture whose pixel (x, y) (top row 0) has the
    colour rgb_of(x, y), drawn as the viewer draws it; else a description."""
    client_w, client_h = s.client_size()
    ox, oy = s.client_origin()
    screen_w, screen_h, pixels = s.screenshot()
    x0 = (client_w - zoom * width) >> 1
    y0 = (client_h - zoom * height) >> 1  # from the bottom
    first_x, last_x = max(0, ox), min(screen_w, ox + client_w)

    def rows():
        for row in range(max(0, -oy), min(client_h, screen_h - oy)):
            gl_row = client_h - 1 - row - y0
            picture_row = height - 1 - gl_row // zoom if 0 <= gl_row < zoom * height else None
            want = bytearray()
            for sx in range(first_x, last_x):
                cx = sx - ox - x0
                if picture_row is None or not 0 <= cx < zoom * width:
                    want += b"\0\0\0"
                else:
                    want += bytes(rgb_of(cx // zoom, picture_row))
            start = ((oy + row) * screen_w + first_x) * 3
            yield row, first_x - ox, pixels[start:start + len(want)], bytes(want)
    return _runner(s).pixel_mismatch(rows())


TWO_COLOURS = [(255, 60, 0), (0, 90, 255)]


def two_colour_blocks(width, height):
    """A 1-plane block picture (1024-pixel columns, 32-row bands, alternating) and its colours."""
    data = block_ilbm(width, height, 1, lambda bx, by: (bx + by) % 2, TWO_COLOURS)
    return data, lambda x, y: TWO_COLOURS[(x // 1024 + y // 32) % 2]


def deep_blocks(width, height):
    """A 24-plane block picture: red by column, green by band, blue fixed."""
    data = block_ilbm(width, height, 24,
                      lambda bx, by: ((bx * 40) & 0xFF) | (((by * 9) & 0xFF) << 8) | (0x80 << 16))
    return data, lambda x, y: ((x // 1024 * 40) & 0xFF, (y // 32 * 9) & 0xFF, 0x80)


def show_large(s, found, name, width, height, made, zooms):
    """Opens a large block picture and checks the window and every visible pixel at each zoom
    reached by Page Up, then back at zoom 1."""
    data, rgb_of = made
    path = s.work / name
    path.write_bytes(data)
    s.open_picture(path)
    zoom = 1
    for wanted in zooms:
        while zoom < wanted:
            s.driver.cmd("key", s.hwnd, VK_PRIOR)
            zoom += 1
        while zoom > wanted:
            s.driver.cmd("key", s.hwnd, VK_NEXT)
            zoom -= 1
        what = f"{name} at zoom {zoom}"
        s.check_window(s.fitted_window(width, height, zoom), what)
        mismatch = _runner(s).wait_until(
            lambda: function_mismatch(s, rgb_of, width, height, zoom) is None, timeout=5)
        if not mismatch:
            failure = function_mismatch(s, rgb_of, width, height, zoom)
            shot = s.work / f"failed-{name}-zoom-{zoom}.png"
            s.save_screenshot(shot)
            found.failures.append(f"{what}: {failure} (screenshot {shot})")
        found.true(alive(s), f"{what}: the viewer ended")
    path.unlink()


def scenario_largest_pictures(s):
    """The largest pictures the 32-bit viewer holds under Wine: 8192 x 8192 in 24 planes (a body
    and a picture of 201 MB each) at zoom 1 and 2, and 8192 x 20480 in 1 plane (a picture of
    503 MB; 8192 x 21504, 541 MB, is the most that loaded at all, too near the edge to rely on)
    at zoom 1. ByteRun1 files of 3 MB and 330 KB."""
    found = Findings(s)
    s.start_viewer()
    show_large(s, found, "deep-8192.iff", 8192, 8192, deep_blocks(8192, 8192), (1, 2, 1))
    check_exit(s, found)
    # In a fresh viewer: after the first, the address space no longer has 503 MB in one piece.
    s.start_viewer()
    show_large(s, found, "tall-8192x20480.iff", 8192, 20480, two_colour_blocks(8192, 20480), (1,))
    check_exit(s, found)
    found.finish()


def scenario_large_picture_zoomed(s):
    """A picture of 403 MB (8192 x 16384, 1 plane) shows at zoom 1 but the client area stays
    black at zoom 2 (up to 8192 x 12288, 302 MB, it shows): most likely the OpenGL of Wine's Mesa
    takes a converted copy of the whole picture for a zoomed glDrawPixels, more than the 32-bit
    process has left."""
    found = Findings(s)
    s.start_viewer()
    show_large(s, found, "tall-8192x16384.iff", 8192, 16384, two_colour_blocks(8192, 16384),
               (1, 2, 1))
    check_exit(s, found)
    found.finish()


scenario_large_picture_zoomed.expected_failure = (
    "a picture of 400 MB or more is black at zoom 2 and up: the whole picture goes to glDrawPixels")


def scenario_far_zoomed_viewport(s):
    """8192 x 8192 at zoom 10: the viewport that centres the picture starts at (-40447, -40592),
    beyond the viewport bounds of the GL (-32768 here), which moves it, so the client area shows
    a part of the picture 768 columns left of and 782 rows below the centre, not the centre.
    Any zoomed picture more than about 65536 + the client size across is off-centre like this."""
    found = Findings(s)
    s.start_viewer()
    show_large(s, found, "wide-8192.iff", 8192, 8192, two_colour_blocks(8192, 8192), (10,))
    check_exit(s, found)
    found.finish()


scenario_far_zoomed_viewport.expected_failure = (
    "beyond 65536 pixels zoomed, the centring viewport passes the GL's viewport bounds")
