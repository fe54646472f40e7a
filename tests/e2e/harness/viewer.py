"""One brackwen.exe under Wine, started fresh for each test, and what a user sees of it and does
with it: its window, title, menu (read from the screen), dialogs and boxes, keys, mouse and drops;
its trace and memory; the window fit and the client area a picture must show there, compared
pixel for pixel with the screen. The viewer's own names and numbers are here too."""
import subprocess
from pathlib import Path

from harness.checks import (DIALOG_WAIT, EXIT_WAIT, START_WAIT, WAIT, E2EFailure, check, poll,
                            wait_for)
from harness.driver import (CB_GETCURSEL, CB_SETCURSEL, CBN_SELCHANGE, CBN_SELENDOK, DIALOG_CLASS,
                            FILE_NAME_BOX, FILE_TYPE_BOX, IDOK, MENU_POPUP_CLASS, SC_MINIMIZE,
                            SC_RESTORE, WM_CANCELMODE, WM_CLOSE, WM_COMMAND, WM_NULL,
                            WM_SYSCOMMAND)
from harness.wine import windows_path

TITLE = "Brackwen"
CLASS_NAME = "Tolvane3D"
OPEN_DIALOG_TITLE = "Open Amiga IFF Picture File"
CMD_OPEN, CMD_PROPERTIES, CMD_EXIT, CMD_ABOUT, CMD_EXPORT_PALETTE_16 = 1000, 1001, 1002, 2001, 40003
CMD_PIXEL_ASPECT = 3001
CMD_COLOUR_CYCLING = 3002
CMD_EXTENDED_PICTURES = 3003
CMD_WHOLE_PICTURE = 3004
CMD_COPY_PICTURE = 3005
LAST_TRACE_LINE = "Destructor Function: Allocated RAM has been restored!"
# The viewer's box for a file that loads but holds no picture of its own.
NO_PICTURE = ("Error", "This IFF file holds no picture to show!")
MENU_AT_START = [
    ["enabled", "grayed", "enabled"],
    ["grayed", "grayed", "grayed", "separator", "grayed", "grayed", "grayed"],
    ["enabled", "enabled", "enabled", "enabled", "separator", "enabled"],
    ["enabled"],
]
VIEW_MENU = 2  # File, Exporter, View, Help
# The View popup's entries, top to bottom, its separator as None.
VIEW_ITEMS = ["Amiga Pixel Aspect", "Colour Cycling", "Extended Amiga Pictures", "Whole Picture", None, "Copy"]
MENU_TITLES = len(MENU_AT_START)
MENU_ATTEMPTS = 5      # clicks on a menu-bar title until its popup shows


# ------------------------------------------------------------- the client area a picture shows

def pixel_mismatch(rows):
    """None when every row matches, else how many pixels differ and the first of them. Each row is
    (client row, client column of its first pixel, screen bytes, expected bytes)."""
    bad, first_bad = 0, None
    for row, x, got, want in rows:
        if got == want:
            continue
        for i in range(0, len(want), 3):
            if got[i:i + 3] != want[i:i + 3]:
                bad += 1
                if first_bad is None:
                    first_bad = (x + i // 3, row, tuple(got[i:i + 3]), tuple(want[i:i + 3]))
    if not bad:
        return None
    x, y, got, want = first_bad
    return f"{bad} pixels differ, first at client ({x}, {y}): screen {got}, expected {want}"


def expected_client(picture, zoom, client_width, client_height, placed_as=None, pan=(0, 0)):
    """The client area's rows (bytes, top row first) with the picture drawn from the lower-left
    corner of its centred place, zoom times enlarged, black around it. placed_as: the (width,
    height) the view was centred for, when the header says another size than the picture has.
    pan: how far the picture is moved from its centred place, in client pixels, x to the right
    and y upwards."""
    scaled_width, scaled_height = zoom * picture.width, zoom * picture.height
    place_width, place_height = placed_as or (picture.width, picture.height)
    x0 = ((client_width - zoom * place_width) >> 1) + pan[0]
    y0 = ((client_height - zoom * place_height) >> 1) + pan[1]  # from the bottom
    black = b"\0\0\0"
    zoomed_rows = []
    for row in picture.rgb_rows:
        zoomed_rows.append(b"".join(bytes(rgb) * zoom for rgb in row))
    rows = []
    for client_row in range(client_height):
        from_bottom = client_height - 1 - client_row
        gl_row = from_bottom - y0
        if 0 <= gl_row < scaled_height:
            source = zoomed_rows[picture.height - 1 - gl_row // zoom]
            line = bytearray(black * client_width)
            first = max(0, x0)
            last = min(client_width, x0 + scaled_width)
            if first < last:
                line[first * 3:last * 3] = source[(first - x0) * 3:(last - x0) * 3]
            rows.append(bytes(line))
        else:
            rows.append(black * client_width)
    return rows


def screen_mismatch(screen, origin, size, wanted):
    """None when the part on the screen of a client area at the screen point `origin` of `size`
    shows what wanted(client row, first column, end column) gives, else a description."""
    ox, oy = origin
    got, x0, y0, width, height = screen.region(ox, oy, *size)
    return pixel_mismatch((y0 - oy + row, x0 - ox, got[row * width * 3:(row + 1) * width * 3],
                           wanted(y0 - oy + row, x0 - ox, x0 - ox + width))
                          for row in range(height))


def drop_files(viewer, paths):
    """Drops files on the client area near its lower-left corner: a message box closed before
    keeps its X window mapped over the screen's centre for a while under Wine without a window
    manager, and a drop goes to the window on top."""
    from xdnd_drop import drop
    x, y = viewer.client_origin()
    _, height = viewer.client_size()
    check(drop(viewer.wine.display.name, x + 8, y + height - 8, [str(p) for p in paths]) == 0,
          f"the drop of {[Path(p).name for p in paths]} was not taken")


# ------------------------------------------------------------------------- the session

class Viewer:
    """brackwen.exe under Wine (the build's, or `program`), started fresh by start_viewer() with
    `work` as its current folder, and what a user sees of it and does with it."""

    def __init__(self, wine, work, program=None):
        self.wine = wine
        self.program = Path(program) if program else wine.viewer_exe
        self.driver = wine.driver
        self.env = wine.env
        self.work = Path(work)
        self.maximised, self.centre = wine.maximised, wine.centre
        self.frame_width, self.frame_height = wine.frame_width, wine.frame_height
        self.max_track = wine.max_track
        self.viewer = None
        self.hwnd = None
        self.trace_path = None
        self.trace_file = None
        self.viewer_count = 0

    # ---- the process

    def start_viewer(self, *arguments):
        """Starts a fresh viewer with these command-line arguments and waits until its window
        answers; returns the window handle."""
        self.stop_viewer()
        self.viewer_count += 1
        self.trace_path = self.work / f"trace-{self.viewer_count}.txt"
        self.trace_file = open(self.trace_path, "wb")
        self.viewer = subprocess.Popen(["wine", str(self.program), *arguments], env=self.env,
                                       cwd=self.work, stdout=self.trace_file,
                                       stderr=subprocess.DEVNULL)
        ok, answer = self.driver.ask("find", CLASS_NAME, "*", int(START_WAIT * 1000))
        check(ok, f"waited {START_WAIT:.0f} s for the viewer's window; viewer "
                  f"{'running' if self.alive() else 'ended'}; windows: {self.windows()}")
        self.hwnd = answer
        # Shown, and its loop runs: the window answers a sent message.
        self.driver.cmd("send", self.hwnd, WM_NULL)
        return self.hwnd

    def alive(self):
        return self.viewer is not None and self.viewer.poll() is None

    def wait_viewer_exit(self, timeout=EXIT_WAIT):
        try:
            code = self.viewer.wait(timeout)
        except subprocess.TimeoutExpired:
            raise E2EFailure(f"waited {timeout:.0f} s for the viewer to end; windows: "
                             f"{self.windows()}")
        self.trace_file.close()
        self.viewer = None
        return code

    def stop_viewer(self):
        if self.viewer is None:
            return
        if self.viewer.poll() is None:
            self.driver.ask("post", self.hwnd, WM_CLOSE)
            try:
                self.viewer.wait(EXIT_WAIT)
            except subprocess.TimeoutExpired:
                self.viewer.kill()
                self.viewer.wait()
        self.trace_file.close()
        self.viewer = None

    def trace(self):
        self.trace_file.flush()
        return self.trace_path.read_text(errors="replace")

    def trace_lines(self):
        return self.trace_path.read_text(errors="replace").splitlines()

    def check_clean_exit(self, how, found=None):
        """The viewer ends by itself (after an Exit or close the test asked for) with exit code 0
        and the destructor's line last in its trace."""
        code = self.wait_viewer_exit()
        lines = self.trace_lines()
        if found is not None:
            found.equal(f"{how}: exit code", code, 0)
            found.equal(f"{how}: last trace line", lines[-1] if lines else None, LAST_TRACE_LINE)
            return
        check(code == 0, f"{how}: exit code {code}")
        check(lines and lines[-1] == LAST_TRACE_LINE, f"{how}: trace ends {lines[-1:]!r}")

    def settle(self):
        """Returns once the viewer has handled every message posted to it (and its boxes) before:
        for checks that nothing changed, which no waiting for a change can prove."""
        ok, answer = self.driver.ask("fence", self.hwnd, int(WAIT * 1000))
        check(ok or not self.alive(), f"waiting for the viewer to handle its messages: {answer}")

    def memory(self):
        """The viewer process's memory in bytes: Windows' figures as the driver reads them (the
        committed private pages, all reserved or committed address space, the largest free range)
        and Linux's for the Wine process that runs it (resident and mapped, from /proc)."""
        words = self.driver.cmd("memory", self.hwnd).split()
        figures = {name: int(value) for name, value in zip(words[::2], words[1::2])}
        status = (Path("/proc") / str(self.viewer.pid) / "status").read_text().splitlines()
        for line in status:
            name, _, value = line.partition(":")
            if name in ("VmRSS", "VmSize"):
                figures["linux-" + name[2:].lower()] = int(value.split()[0]) * 1024
        return figures

    # ---- what the user sees

    def windows(self):
        ok, listing = self.driver.ask("list")
        return "\n  " + listing.replace("\n", "\n  ") if ok else listing

    def title(self):
        return self.driver.cmd("title", self.hwnd)

    def client_size(self):
        return tuple(int(v) for v in self.driver.cmd("client-rect", self.hwnd).split())

    def window_rect(self, window=None):
        left, top, right, bottom = (int(v) for v in
                                    self.driver.cmd("window-rect", window or self.hwnd).split())
        return left, top, right - left, bottom - top

    def client_origin(self):
        return tuple(int(v) for v in self.driver.cmd("client-origin", self.hwnd).split())

    def screenshot(self):
        return self.wine.screenshot()

    def save_screenshot(self, path, region=None):
        self.wine.save_screenshot(path, region)

    def failure_shot(self, what):
        shot = self.work / f"failed-{''.join(c if c.isalnum() else '-' for c in what)}.png"
        self.save_screenshot(shot)
        return shot

    def client_mismatch(self, picture, zoom, placed_as=None, pan=(0, 0)):
        """None when the visible client area shows the picture as expected, else a description."""
        width, height = self.client_size()
        wanted = expected_client(picture, zoom, width, height, placed_as, pan) if picture else \
            [b"\0" * (3 * width)] * height
        return self._client_rows_mismatch(width, height, lambda row, first, last:
                                          wanted[row][first * 3:last * 3])

    def function_mismatch(self, rgb_of, width, height, zoom):
        """None when the visible client area shows the picture whose pixel (x, y) (top row 0) has
        the colour rgb_of(x, y), drawn as the viewer draws it; else a description. For pictures too
        large to hold as rows."""
        client_w, client_h = self.client_size()
        x0 = (client_w - zoom * width) >> 1
        y0 = (client_h - zoom * height) >> 1  # from the bottom

        def wanted(row, first, last):
            gl_row = client_h - 1 - row - y0
            picture_row = height - 1 - gl_row // zoom if 0 <= gl_row < zoom * height else None
            line = bytearray()
            for cx in range(first - x0, last - x0):
                if picture_row is None or not 0 <= cx < zoom * width:
                    line += b"\0\0\0"
                else:
                    line += bytes(rgb_of(cx // zoom, picture_row))
            return bytes(line)
        return self._client_rows_mismatch(client_w, client_h, wanted)

    def _client_rows_mismatch(self, width, height, wanted):
        return screen_mismatch(self.wine.screen, self.client_origin(), (width, height), wanted)

    def wait_for_pixels(self, mismatch, what, found=None):
        """Polls mismatch() until it finds none. When the deadline passes, fails with (or, given
        `found`, records) the last mismatch and a screenshot."""
        if poll(lambda: mismatch() is None):
            return True
        failure = mismatch()
        if failure is None:
            return True
        message = f"{what}: after {WAIT:.0f} s still {failure} (screenshot {self.failure_shot(what)})"
        if found is None:
            raise E2EFailure(message)
        found.failures.append(message)
        return False

    def check_client_shows(self, picture, zoom, what, placed_as=None, pan=(0, 0)):
        self.wait_for_pixels(lambda: self.client_mismatch(picture, zoom, placed_as, pan), what)

    # ---- expected geometry, from the screen metrics this Wine reports

    def frame_for_dpi(self, dpi):
        """(frame width, frame height) of the viewer's window as measured for a display of `dpi`."""
        left, top, _, _ = (int(v) for v in self.driver.cmd("frame-for-dpi", dpi).split())
        return 2 * -left, -left + -top

    def fitted_window(self, picture_width, picture_height, zoom, frame=None):
        """(x, y, width, height) of the window fitted to the zoomed picture; `frame`: the frame
        (width, height) the viewer measured, when not the one at start-up."""
        fw, fh = frame or (self.frame_width, self.frame_height)
        cx, cy = self.centre
        width, height = fw + zoom * picture_width, fh + zoom * picture_height
        x, y = cx - (width >> 1), cy - (height >> 1)
        if width > self.maximised[0]:
            width, x = self.maximised[0], -(fw >> 1)
        if height > self.maximised[1]:
            height, y = self.maximised[1], -(fw >> 1)
        if width < fw + 320:
            width, x = fw + 320, cx - ((fw + 320) >> 1)
        if height < fh + 200:
            height, y = fh + 200, cy - ((fh + 200) >> 1)
        return x, y, width, height

    def start_window(self, frame=None):
        fw, fh = frame or (self.frame_width, self.frame_height)
        return (self.centre[0] - ((fw + 320) >> 1), self.centre[1] - ((fh + 256) >> 1),
                fw + 320, fh + 256)

    def check_window(self, expected, what):
        x, y, width, height = expected
        width, height = min(width, self.max_track[0]), min(height, self.max_track[1])
        expected = (x, y, width, height)
        inner = (width - self.frame_width, height - self.frame_height)
        wait_for(lambda: self.window_rect() == expected and self.client_size() == inner,
                 f"{what}: window {expected} with client {inner}",
                 seen=lambda: f"window {self.window_rect()} client {self.client_size()}")

    # ---- actions

    def minimise_and_restore(self):
        self.driver.cmd("post", self.hwnd, WM_SYSCOMMAND, SC_MINIMIZE)
        wait_for(lambda: self.client_size() == (0, 0), "the window to minimise",
                 seen=lambda: f"client {self.client_size()}")
        self.driver.cmd("post", self.hwnd, WM_SYSCOMMAND, SC_RESTORE)
        wait_for(lambda: self.client_size() != (0, 0), "the window to be restored",
                 seen=lambda: f"client {self.client_size()}")

    def press(self, key, ctrl=False):
        """A key pressed and released on the keyboard, with Ctrl held when asked: real input to the
        viewer as the foreground window, so the key state it reads is the keyboard's."""
        self.driver.cmd("press", self.hwnd, key, *(["ctrl"] if ctrl else []))

    def mouse(self, action, point):
        """The real mouse moved to the client point (x, y), then its left button pressed ("down"),
        released ("up") or left as it is ("move")."""
        self.driver.cmd(f"mouse-{action}", self.hwnd, *point)

    def drag(self, start, *points):
        """The left button pressed at the client point start, the mouse moved through points and
        released at the last."""
        self.mouse("down", start)
        for point in points:
            self.mouse("move", point)
        self.mouse("up", points[-1])

    def command(self, number):
        """A menu choice: the WM_COMMAND a click on the item sends."""
        self.driver.cmd("command", self.hwnd, number)

    def wait_dialog(self, caption, what=None):
        ok, answer = self.driver.ask("wait-dialog", caption, int(DIALOG_WAIT * 1000))
        check(ok, f"waited {DIALOG_WAIT:.0f} s for {what or 'a dialog'} captioned {caption!r} "
                  f"(viewer {'running' if self.alive() else 'ended'}); windows: {self.windows()}")
        return answer

    def wait_gone(self, window, what="the dialog"):
        ok, answer = self.driver.ask("wait-gone", window, int(DIALOG_WAIT * 1000))
        check(ok, f"waited {DIALOG_WAIT:.0f} s for {what} {window} to go: {answer}; windows: "
                  f"{self.windows()}")

    def dismiss(self, window, what="the box"):
        self.driver.cmd("click", window, IDOK)
        self.wait_gone(window, what)

    def open_dialog(self):
        self.command(CMD_OPEN)
        return self.wait_dialog(OPEN_DIALOG_TITLE, "the open dialog")

    def filter_shown(self, dialog):
        """Zero-based index of the file-type filter the dialog shows."""
        return int(self.driver.cmd("send-item", dialog, FILE_TYPE_BOX, CB_GETCURSEL))

    def choose_filter(self, dialog, index):
        self.driver.cmd("send-item", dialog, FILE_TYPE_BOX, CB_SETCURSEL, index)
        # The two notifications a choice in the list sends; the dialog acts on the second.
        self.driver.cmd("notify", dialog, FILE_TYPE_BOX, CBN_SELCHANGE)
        self.driver.cmd("notify", dialog, FILE_TYPE_BOX, CBN_SELENDOK)

    def confirm_path(self, dialog, path):
        self.driver.cmd("set-text", dialog, FILE_NAME_BOX, windows_path(path))
        self.driver.cmd("click", dialog, IDOK)
        self.wait_gone(dialog, "the open dialog")

    def wait_title(self, wanted, what):
        wait_for(lambda: self.title() == wanted, f"{what}: the title {wanted!r}",
                 seen=lambda: repr(self.title()))

    def open_picture(self, path, expect_title=True):
        """Opens a file through the real open dialog, as a user types its path and confirms."""
        dialog = self.open_dialog()
        self.confirm_path(dialog, path)
        if expect_title:
            self.wait_title(Path(path).name + " - " + TITLE, f"after opening {path}")

    def open_from_folder(self, path, expect_title=True):
        """Open IFF as a user browsing to the picture: into its folder first, then the file by
        name. Wine's dialog changes the current directory only when it changes folder, not for a
        whole path typed in one go, and the export writes palette.dat into the current directory."""
        path = Path(path)
        dialog = self.open_dialog()
        self.driver.cmd("set-text", dialog, FILE_NAME_BOX, windows_path(path.parent))
        # Sent, not posted: it returns once the dialog has gone into the folder. (The name box
        # can't be watched instead: another process reads a combo box's own, always empty, window
        # text.)
        self.driver.cmd("send", dialog, WM_COMMAND, IDOK)
        self.driver.cmd("set-text", dialog, FILE_NAME_BOX, path.name)
        self.driver.cmd("click", dialog, IDOK)
        self.wait_gone(dialog, "the open dialog")
        if expect_title:
            self.wait_title(path.name + " - " + TITLE, f"after opening {path}")

    def message_boxes(self, caption):
        return int(self.driver.cmd("count", DIALOG_CLASS, caption))

    def dialogs_up(self):
        """Every visible dialog-class window: message boxes, open dialogs."""
        return int(self.driver.cmd("count", DIALOG_CLASS, "*"))

    def region_painted(self, rect):
        """Waits until the screen region (x, y, width, height) holds something and reads the same
        twice in a row: a window that has finished painting."""
        x, y, w, h = rect

        def region():
            screen_w, screen_h, pixels = self.screenshot()
            return b"".join(pixels[((row * screen_w) + max(0, x)) * 3:
                                   ((row * screen_w) + min(screen_w, x + w)) * 3]
                            for row in range(max(0, y), min(screen_h, y + h)))
        last = [None]

        def steady():
            now = region()
            same = now == last[0] and any(now)
            last[0] = now
            return same
        wait_for(steady, f"the region {rect} to finish painting", seen=lambda: "it still changing")

    # ---- the menu, read from the screen

    @staticmethod
    def _dark_columns(pixels, screen_w, x_from, x_to, y_from, y_to):
        columns = []
        for x in range(x_from, x_to):
            dark = False
            for y in range(y_from, y_to):
                o = (y * screen_w + x) * 3
                if max(pixels[o:o + 3]) < 90:
                    dark = True
                    break
            columns.append(dark)
        return columns

    def menu_bar_items(self):
        """Screen x centres of the menu bar's titles, found as clusters of dark text, and the y
        to click them at."""
        ox, oy = self.client_origin()
        width, _ = self.client_size()
        screen_w, _, pixels = self.screenshot()
        columns = self._dark_columns(pixels, screen_w, max(0, ox), min(screen_w, ox + width),
                                     max(0, oy - 16), oy - 3)
        items, start, gap = [], None, 0
        for i, dark in enumerate(columns + [False] * 8):
            if dark:
                if start is None:
                    start = i
                gap, end = 0, i
            elif start is not None:
                gap += 1
                if gap >= 7:
                    items.append(max(0, ox) + (start + end) // 2)
                    start = None
        return items, oy - 10

    def menu_states(self, title_index, until=None):
        """Opens menu-bar title `title_index` with a click, as a user does, and reads its items
        from the screen: 'enabled' (dark text), 'grayed' (only light text) or 'separator'.
        until: the states expected (a list, or a test of the list); the popup is read until they
        show or the deadline passes, so a popup still painting is never taken for the answer."""
        if until is None:
            wanted = None
        elif callable(until):
            wanted = until
        else:
            wanted = until.__eq__
        popup = self._open_popup(title_index)
        left, top, width, height = self.window_rect(popup)
        seen = []

        def read():
            states = self._popup_states(left, top, left + width, top + height)
            if not states:
                return None
            if wanted is not None:
                done = wanted(states)
            else:  # unknown expectation: the same reading twice
                done = seen[-1:] == [states]
            seen.append(states)
            return states if done else None
        try:
            states = poll(read)
        finally:
            self.driver.cmd("send", self.hwnd, WM_CANCELMODE)
            self.wait_gone(popup, f"menu {title_index}'s popup")
        return states or (seen[-1] if seen else [])

    def choose_menu_item(self, title_index, item_index, items):
        """Opens menu-bar title `title_index` with a click and clicks its item `item_index`
        (separators counted), once the popup shows all its `items` entries, as a user does."""
        popup = self._open_popup(title_index)
        left, top, width, height = self.window_rect(popup)
        bands = wait_for(lambda: (lambda found: found if len(found) == items else None)(
                             self._popup_bands(left, top, left + width, top + height)),
                         f"menu {title_index}'s {items} entries")
        subprocess.run(["xdotool", "mousemove", str(left + width // 2), str(bands[item_index][1]),
                        "click", "1"], env=self.env, check=True)
        self.wait_gone(popup, f"menu {title_index}'s popup")

    def _open_popup(self, title_index):
        def whole_bar():
            items, bar_y = self.menu_bar_items()
            return (items, bar_y) if len(items) == MENU_TITLES else None
        items, y = wait_for(whole_bar, f"the menu bar's {MENU_TITLES} titles",
                            seen=lambda: f"titles at x {self.menu_bar_items()[0]}")
        x = items[title_index]
        for attempt in range(MENU_ATTEMPTS):
            # A click that the X server or Wine loses opens nothing: click again.
            subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", "1"],
                           env=self.env, check=True)
            ok, popup = self.driver.ask("find", MENU_POPUP_CLASS, "*", 10000 * (attempt + 1))
            if ok:
                return popup
            self.driver.cmd("send", self.hwnd, WM_CANCELMODE)
        raise E2EFailure(f"menu {title_index}: no popup after {MENU_ATTEMPTS} clicks at "
                         f"({x}, {y}); windows: {self.windows()}")

    def _popup_states(self, left, top, right, bottom):
        return [state for state, _ in self._popup_bands(left, top, right, bottom)]

    def _popup_bands(self, left, top, right, bottom):
        """Each entry of the popup: its state and the screen y of its middle."""
        screen_w, _, pixels = self.screenshot()
        background = tuple(pixels[((top + 4) * screen_w + left + 4) * 3:][:3])
        # Bands of rows with ink; a mnemonic's underline, one or two rows below its text, joins
        # the text's band.
        states, band, blank = [], [], 0
        for y in range(top + 3, bottom - 3):
            row = pixels[(y * screen_w + left + 4) * 3:(y * screen_w + right - 4) * 3]
            ink = [row[i:i + 3] for i in range(0, len(row), 3) if tuple(row[i:i + 3]) != background]
            if ink:
                band.append((y, ink, len(row) // 3))
                blank = 0
            elif band:
                blank += 1
                if blank > 2:
                    states.append((self._classify_band(band), (band[0][0] + band[-1][0]) // 2))
                    band = []
        if band:
            states.append((self._classify_band(band), (band[0][0] + band[-1][0]) // 2))
        return states

    @staticmethod
    def _classify_band(band):
        if len(band) <= 3 and all(len(ink) > width * 0.8 for _, ink, width in band):
            return "separator"
        dark = any(max(pixel) < 70 for _, ink, _ in band for pixel in ink)
        return "enabled" if dark else "grayed"
