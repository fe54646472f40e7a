#!/usr/bin/env python3
"""End-to-end scenarios of the real brackwen.exe under Wine in a private Xvfb, checked by what a
user sees: titles, window and client sizes, the pixels on screen, message boxes, the menu as drawn,
the exit code and the trace on standard output. Python 3 standard library only.

Usage: run_e2e.py BUILD_DIR [--only NAME ...] [--keep] [--screenshot OUT.png]

Each scenario is a function `scenario_<name>(session)`. Further scenarios live in sibling modules
named scenarios_*.py that define functions of the same form; they are collected after the ones
here. A scenario with an attribute `expected_failure = "why"` shows a known fault and runs only
when named with --only. A scenario raises E2EFailure (through `check`) to fail; the session gives it a fresh viewer
(`session.start_viewer()`), the driver (`session.driver.cmd(...)`), screenshots and helpers.
"""
import argparse
import importlib.machinery
import importlib.util
import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import traceback
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
HERE = Path(__file__).resolve().parent

SCREEN_WIDTH, SCREEN_HEIGHT = 1024, 768
TITLE = "Brackwen"
CLASS_NAME = "Tolvane3D"
OPEN_DIALOG_TITLE = "Open Amiga IFF Picture File"
FILE_NAME_BOX = 0x47C
FILE_TYPE_BOX = 0x470
MESSAGE_BOX_TEXT = 0xFFFF
IDOK, IDCANCEL = 1, 2
CB_GETCURSEL, CB_SETCURSEL, CBN_SELCHANGE, CBN_SELENDOK = 0x147, 0x14E, 1, 9
WM_CLOSE, WM_CANCELMODE, WM_SYSCOMMAND = 0x10, 0x1F, 0x112
SC_MINIMIZE, SC_CLOSE, SC_RESTORE = 0xF020, 0xF060, 0xF120
CMD_OPEN, CMD_EXIT = 1000, 1002
VK_PRIOR, VK_NEXT = 0x21, 0x22
LAST_TRACE_LINE = "Destructor Function: Allocated RAM has been restored!"


class E2EFailure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise E2EFailure(message)


def load_module(name, path):
    loader = importlib.machinery.SourceFileLoader(name, str(path))
    spec = importlib.util.spec_from_loader(loader.name, loader)
    module = importlib.util.module_from_spec(spec)
    loader.exec_module(module)
    return module


from e2e_samples import samples  # noqa: E402  (the writer of scripts/make-samples)


def wait_until(probe, timeout=5.0, interval=0.05):
    """Calls probe() until it returns something true; returns that, or the last value."""
    deadline = time.monotonic() + timeout
    while True:
        value = probe()
        if value or time.monotonic() >= deadline:
            return value
        time.sleep(interval)


# ------------------------------------------------------------------ display, Wine, driver

class Display:
    """A private Xvfb on a display number it picks itself (-displayfd), so runs never collide."""

    def __init__(self):
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0",
             f"{SCREEN_WIDTH}x{SCREEN_HEIGHT}x24", "-nolisten", "tcp"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as pipe:
            number = pipe.readline().strip()
        check(number, "Xvfb did not start")
        self.name = ":" + number

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


def wine_environment(prefix, display):
    env = dict(os.environ)
    env.update(WINEPREFIX=str(prefix), WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=",
               DISPLAY=display)
    env.pop("WINELOADERNOEXEC", None)
    return env


def ensure_prefix(prefix, env):
    if (Path(prefix) / "system.reg").exists():
        return
    Path(prefix).mkdir(parents=True, exist_ok=True)
    subprocess.run(["wineboot", "-i"], env=env, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, check=True)
    subprocess.run(["wineserver", "-w"], env=env, check=False)


def windows_path(path):
    return "Z:" + str(Path(path).resolve()).replace("/", "\\")


class Driver:
    """driver.exe in serve mode: one command per line, answered by lines ending in '.'."""

    def __init__(self, exe, env):
        self.process = subprocess.Popen(["wine", str(exe), "serve"], env=env, text=True,
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.DEVNULL, bufsize=1)

    def ask(self, *words):
        """Returns (ok, text) for one command."""
        line = " ".join(f'"{w}"' if isinstance(w, str) and (" " in w or w == "") else str(w)
                        for w in words)
        self.process.stdin.write(line + "\n")
        self.process.stdin.flush()
        answer = []
        while True:
            reply = self.process.stdout.readline()
            check(reply != "", f"driver ended while answering: {line}")
            reply = reply.rstrip("\r\n")
            if reply == ".":
                break
            answer.append(reply)
        head = answer[0] if answer else "error no answer"
        ok = head == "ok" or head.startswith("ok ")
        text = "\n".join([head[3:] if ok else head[6:]] + answer[1:])
        return ok, text

    def cmd(self, *words):
        ok, text = self.ask(*words)
        check(ok, f"driver: {' '.join(map(str, words))}: {text}")
        return text

    def stop(self):
        if self.process.poll() is None:
            try:
                self.process.stdin.write("quit\n")
                self.process.stdin.flush()
                self.process.wait(10)
            except (BrokenPipeError, subprocess.TimeoutExpired):
                self.process.kill()
                self.process.wait()


# ------------------------------------------------------------------------- pictures

def read_ppm(data):
    """(width, height, rgb bytes) of a binary PPM with maxval 255."""
    fields = []
    position = 0
    while len(fields) < 4:
        while data[position:position + 1].isspace():
            position += 1
        if data[position:position + 1] == b"#":
            position = data.index(b"\n", position) + 1
            continue
        end = position
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[position:end])
        position = end
    check(fields[0] == b"P6" and fields[3] == b"255", "not a binary PPM of maxval 255")
    width, height = int(fields[1]), int(fields[2])
    position += 1
    return width, height, data[position:position + width * height * 3]


def rows_from_rgb(width, height, pixels):
    return [[tuple(pixels[(y * width + x) * 3:(y * width + x) * 3 + 3]) for x in range(width)]
            for y in range(height)]


class Picture:
    """A picture file and the colours it should show, top row first."""

    def __init__(self, path, rgb_rows, source):
        self.path = Path(path)
        self.rgb_rows = rgb_rows
        self.width = len(rgb_rows[0]) if rgb_rows else 0
        self.height = len(rgb_rows)
        self.source = source  # where the expectation came from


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


def expected_client(picture, zoom, client_width, client_height, placed_as=None):
    """The client area's rows (bytes, top row first) with the picture drawn from the lower-left
    corner of its centred place, zoom times enlarged, black around it. placed_as: the (width,
    height) the view was centred for, when the header says another size than the picture has."""
    scaled_width, scaled_height = zoom * picture.width, zoom * picture.height
    place_width, place_height = placed_as or (picture.width, picture.height)
    x0 = (client_width - zoom * place_width) >> 1
    y0 = (client_height - zoom * place_height) >> 1  # from the bottom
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


# -------------------------------------------------------------------------- session

class Session:
    def __init__(self, build_dir, work_dir, keep_output):
        self.build_dir = Path(build_dir).resolve()
        self.exe = self.build_dir / "viewer" / "brackwen.exe"
        self.driver_exe = self.build_dir / "tests" / "e2e" / "driver.exe"
        check(self.exe.exists(), f"{self.exe} is missing")
        check(self.driver_exe.exists(), f"{self.driver_exe} is missing")
        self.work = Path(work_dir)
        self.keep_output = keep_output
        self.viewer = None
        self.driver = None
        self.display = Display()
        try:
            self._start_wine()
        except BaseException:
            self.stop()
            raise

    def _start_wine(self):
        self.prefix = self.build_dir / "wineprefix"
        self.env = wine_environment(self.prefix, self.display.name)
        ensure_prefix(self.prefix, self.env)
        self.driver = Driver(self.driver_exe, self.env)
        self.converter = ROOT / "build" / "native" / "tools" / "brackwen-convert"
        metrics = [int(v) for v in self.driver.cmd("metrics").split()]
        self.screen = (metrics[0], metrics[1])
        self.maximised = (metrics[2], metrics[3])
        left, top = metrics[4], metrics[5]
        self.frame_width = 2 * -left
        self.frame_height = -left + -top
        self.border = -left
        self.centre = (self.maximised[0] >> 1, self.maximised[1] >> 1)
        # The platform keeps a window within its largest tracking size, whatever it is asked.
        self.max_track = (metrics[8], metrics[9])
        self.hwnd = None
        self.trace_path = None
        self.viewer_count = 0

    # ---- the viewer process

    def start_viewer(self):
        """Starts a fresh viewer and waits for its window; returns the window handle."""
        self.stop_viewer()
        self.viewer_count += 1
        self.trace_path = self.work / f"trace-{self.viewer_count}.txt"
        self.trace_file = open(self.trace_path, "wb")
        self.viewer = subprocess.Popen(["wine", str(self.exe)], env=self.env, cwd=self.work,
                                       stdout=self.trace_file, stderr=subprocess.DEVNULL)
        self.hwnd = self.driver.cmd("find", CLASS_NAME, "*", 15000)
        # Shown and painted: the window answers a sent message once its loop runs.
        self.driver.cmd("send", self.hwnd, 0)
        return self.hwnd

    def wait_viewer_exit(self, timeout=10):
        try:
            code = self.viewer.wait(timeout)
        except subprocess.TimeoutExpired:
            raise E2EFailure("viewer did not end")
        self.trace_file.close()
        self.viewer = None
        return code

    def stop_viewer(self):
        if self.viewer is None:
            return
        if self.viewer.poll() is None:
            self.driver.ask("post", self.hwnd, WM_CLOSE)
            try:
                self.viewer.wait(10)
            except subprocess.TimeoutExpired:
                self.viewer.kill()
                self.viewer.wait()
        self.trace_file.close()
        self.viewer = None

    def trace(self):
        self.trace_file.flush()
        return self.trace_path.read_text(errors="replace")

    def stop(self):
        try:
            self.stop_viewer()
            if self.driver:
                self.driver.stop()
                try:
                    subprocess.run(["wineserver", "-w"], env=self.env, check=False, timeout=30)
                except subprocess.TimeoutExpired:
                    # Something of Wine's own (a crash dialog) is still up; it ends with Xvfb.
                    print("e2e: Wine processes still running after 30 s", flush=True)
        finally:
            self.display.stop()

    # ---- what the user sees

    def title(self):
        return self.driver.cmd("title", self.hwnd)

    def client_size(self):
        return tuple(int(v) for v in self.driver.cmd("client-rect", self.hwnd).split())

    def window_rect(self):
        left, top, right, bottom = (int(v) for v in self.driver.cmd("window-rect", self.hwnd).split())
        return left, top, right - left, bottom - top

    def client_origin(self):
        return tuple(int(v) for v in self.driver.cmd("client-origin", self.hwnd).split())

    def screenshot(self):
        data = subprocess.run(["import", "-display", self.display.name, "-window", "root",
                               "-depth", "8", "ppm:-"], check=True, capture_output=True).stdout
        return read_ppm(data)

    def save_screenshot(self, path, region=None):
        """Writes the screen, or the region (x, y, width, height) of it, as PNG."""
        command = ["import", "-display", self.display.name, "-window", "root"]
        if region:
            x, y, w, h = region
            command += ["-crop", f"{w}x{h}+{x}+{y}", "+repage"]
        subprocess.run(command + [str(path)], check=True)

    def client_mismatch(self, picture, zoom, placed_as=None):
        """None when the visible client area shows the picture as expected, else a description."""
        width, height = self.client_size()
        ox, oy = self.client_origin()
        screen_w, screen_h, pixels = self.screenshot()
        wanted = expected_client(picture, zoom, width, height, placed_as) if picture else \
            [b"\0" * (3 * width)] * height
        first_x, last_x = max(0, ox), min(screen_w, ox + width)

        def rows():
            for row in range(max(0, -oy), min(height, screen_h - oy)):
                start = ((oy + row) * screen_w + first_x) * 3
                yield (row, first_x - ox, pixels[start:start + (last_x - first_x) * 3],
                       wanted[row][(first_x - ox) * 3:(last_x - ox) * 3])
        return pixel_mismatch(rows())

    def check_client_shows(self, picture, zoom, what, placed_as=None):
        mismatch = wait_until(lambda: self.client_mismatch(picture, zoom, placed_as) is None,
                              timeout=5)
        if not mismatch:
            failure = self.client_mismatch(picture, zoom, placed_as)
            if failure:
                shot = self.work / f"failed-{what.replace(' ', '-')}.png"
                self.save_screenshot(shot)
                raise E2EFailure(f"{what}: {failure} (screenshot {shot})")

    # ---- expected geometry, from the screen metrics this Wine reports

    def fitted_window(self, picture_width, picture_height, zoom):
        """(x, y, width, height) of the window fitted to the zoomed picture."""
        fw, fh = self.frame_width, self.frame_height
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

    def start_window(self):
        fw, fh = self.frame_width, self.frame_height
        return (self.centre[0] - ((fw + 320) >> 1), self.centre[1] - ((fh + 256) >> 1),
                fw + 320, fh + 256)

    def check_window(self, expected, what):
        x, y, width, height = expected
        width, height = min(width, self.max_track[0]), min(height, self.max_track[1])
        expected = (x, y, width, height)
        inner = (width - self.frame_width, height - self.frame_height)
        got = wait_until(lambda: self.window_rect() == expected and self.client_size() == inner,
                         timeout=5)
        check(got, f"{what}: window {self.window_rect()} client {self.client_size()}, "
                   f"expected window {expected} client {inner}")

    # ---- actions

    def settle(self):
        """Gives posted messages time to be handled before checking that nothing changed: a
        sent message would be handled ahead of them, so it cannot serve as a fence."""
        time.sleep(0.4)

    def menu_bar_top(self):
        """Screen y of the menu bar's top: the first row above the client area that is black
        (Xvfb's root; with no window manager Wine draws no caption)."""
        ox, oy = self.client_origin()
        width, _ = self.client_size()
        screen_w, _, pixels = self.screenshot()
        x = min(screen_w - 1, max(0, ox + width - 4))
        y = oy - 1
        while y > 0 and max(pixels[(y * screen_w + x) * 3:][:3]) > 0:
            y -= 1
        return y + 1

    def minimise_and_restore(self):
        self.driver.cmd("post", self.hwnd, WM_SYSCOMMAND, SC_MINIMIZE)
        check(wait_until(lambda: self.client_size() == (0, 0)), "the window did not minimise")
        self.driver.cmd("post", self.hwnd, WM_SYSCOMMAND, SC_RESTORE)
        check(wait_until(lambda: self.client_size() != (0, 0)), "the window was not restored")

    def command(self, number):
        self.driver.cmd("command", self.hwnd, number)

    def open_dialog(self):
        self.command(CMD_OPEN)
        return self.driver.cmd("wait-dialog", OPEN_DIALOG_TITLE, 10000)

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
        self.driver.cmd("wait-gone", dialog, 10000)

    def open_picture(self, path, expect_title=True):
        """Opens a file through the real open dialog, as a user types its path and confirms."""
        dialog = self.open_dialog()
        self.confirm_path(dialog, path)
        if expect_title:
            wanted = Path(path).name + " - " + TITLE
            got = wait_until(lambda: self.title() == wanted, timeout=10)
            check(got, f"title after opening {path}: {self.title()!r}, expected {wanted!r}")

    def message_boxes(self, caption):
        return int(self.driver.cmd("count", "#32770", caption))

    def picture(self, name, data, rgb_rows):
        """Writes a picture into the work folder; its expectation comes from the native converter
        when that has been built, else from the colours the picture was made from."""
        path = self.work / name
        path.write_bytes(data)
        if self.converter.exists():
            ppm = self.work / (name + ".ppm")
            result = subprocess.run([str(self.converter), str(path), str(ppm)],
                                    capture_output=True)
            check(result.returncode == 0, f"brackwen-convert {name}: {result.stderr!r}")
            width, height, pixels = read_ppm(ppm.read_bytes())
            return Picture(path, rows_from_rgb(width, height, pixels), "brackwen-convert")
        return Picture(path, rgb_rows, "make-samples")

    def sample(self, name):
        data, rgb = samples.SAMPLES[name]()
        return self.picture(name, data, rgb)

    # ---- the menu, read from the screen

    def _dark_columns(self, pixels, screen_w, x_from, x_to, y_from, y_to):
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
        """Screen x centres of the menu bar's titles, found as clusters of dark text."""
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

    def menu_states(self, title_index):
        """Opens menu-bar title `title_index` with a click and reads its items from the screen:
        'enabled' (dark text), 'grayed' (only light text) or 'separator'."""
        items, bar_y = self.menu_bar_items()
        check(len(items) > title_index, f"menu bar shows {len(items)} titles")
        subprocess.run(["xdotool", "mousemove", str(items[title_index]), str(bar_y), "click", "1"],
                       env=self.env, check=True)
        popup = self.driver.cmd("find", "#32768", "*", 5000)
        time.sleep(0.3)
        left, top, right, bottom = (int(v) for v in self.driver.cmd("window-rect", popup).split())
        screen_w, _, pixels = self.screenshot()
        self.driver.cmd("send", self.hwnd, WM_CANCELMODE)
        self.driver.cmd("wait-gone", popup, 5000)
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
                    states.append(self._classify_band(band))
                    band = []
        if band:
            states.append(self._classify_band(band))
        return states

    @staticmethod
    def _classify_band(band):
        if len(band) <= 3 and all(len(ink) > width * 0.8 for _, ink, width in band):
            return "separator"
        dark = any(max(pixel) < 70 for _, ink, _ in band for pixel in ink)
        return "enabled" if dark else "grayed"


# ------------------------------------------------------------------------ scenarios

MENU_AT_START = [
    ["enabled", "grayed", "enabled"],
    ["grayed", "grayed", "grayed", "separator", "grayed", "grayed", "grayed"],
    ["enabled"],
]


def scenario_start_up(s):
    s.start_viewer()
    check(s.title() == TITLE, f"title {s.title()!r}")
    s.check_window(s.start_window(), "start-up")
    s.check_client_shows(None, 1, "black client area at start")
    for index, wanted in enumerate(MENU_AT_START):
        got = s.menu_states(index)
        check(got == wanted, f"menu {index} shows {got}, expected {wanted}")


def scenario_open_pictures(s):
    s.start_viewer()
    for name in samples.SAMPLES:
        picture = s.sample(name)
        s.open_picture(picture.path)
        s.check_window(s.fitted_window(picture.width, picture.height, 1), f"{name} window")
        s.check_client_shows(picture, 1, f"{name} at zoom 1")
    # A picture opened: properties and the 16-colour export are enabled.
    check(s.menu_states(0) == ["enabled", "enabled", "enabled"], f"file menu {s.menu_states(0)}")
    exporter = s.menu_states(1)
    check(exporter[0] == "enabled" and exporter[1:] == MENU_AT_START[1][1:],
          f"exporter menu {exporter}")
    # Zoom 2 and 3 of the last one, pixels and all.
    for zoom in (2, 3):
        s.driver.cmd("key", s.hwnd, VK_PRIOR)
        s.check_window(s.fitted_window(picture.width, picture.height, zoom), f"zoom {zoom}")
        s.check_client_shows(picture, zoom, f"{picture.path.name} at zoom {zoom}")


def scenario_zoom_controls(s):
    s.start_viewer()
    picture = s.sample("palette-plain.iff")  # 130 x 80: zoom 1 and 2 both give the minimum
    s.open_picture(picture.path)
    zoom = 1
    steps = [
        ("key", VK_PRIOR, 2),       # same inner size as zoom 1: the fit sends the notification
        ("key", VK_PRIOR, 3),
        ("wheel", 120, 4),
        ("wheel", 240, 4),          # two notches in one message: nothing
        ("wheel", 65416, 3),
        ("key", VK_NEXT, 2),
        ("rbutton", None, 1),
    ]
    for kind, value, wanted in steps:
        if kind == "rbutton":
            s.driver.cmd("rbutton", s.hwnd)
        else:
            s.driver.cmd(kind, s.hwnd, value)
        zoom = wanted
        what = f"{kind} {value} to zoom {zoom}"
        s.check_window(s.fitted_window(picture.width, picture.height, zoom), what)
        s.check_client_shows(picture, zoom, what)
    # The limits: Page Down at 1 and Page Up at 10 change nothing.
    s.driver.cmd("key", s.hwnd, VK_NEXT)
    s.settle()
    s.check_window(s.fitted_window(picture.width, picture.height, 1), "page down at zoom 1")
    for _ in range(12):
        s.driver.cmd("wheel", s.hwnd, 120)
    s.settle()
    s.check_window(s.fitted_window(picture.width, picture.height, 10), "zoom 10")
    s.check_client_shows(picture, 10, "zoom 10, larger than the screen")


def scenario_no_picture_zoom(s):
    s.start_viewer()
    start = s.start_window()
    for message in (("key", VK_PRIOR), ("key", VK_NEXT), ("rbutton",)):
        s.driver.cmd(message[0], s.hwnd, *message[1:])
    s.settle()
    s.check_window(start, "keys and right click with no picture")
    # The wheel still zooms, fitting a 0 x 0 picture: the minimum window, centred.
    s.driver.cmd("wheel", s.hwnd, 120)
    s.check_window(s.fitted_window(0, 0, 2), "wheel with no picture")
    s.check_client_shows(None, 1, "no picture after the wheel")


def scenario_larger_than_screen(s):
    s.start_viewer()
    width, height = 1100, 800
    colours = [(0x20 * (i % 8), 0x40 * (i // 8 % 4), 0xFF - 0x10 * i) for i in range(16)]
    rows = [[((x // 25) + (y // 20) * 3) % 16 for x in range(width)] for y in range(height)]
    data = samples.ilbm(width, height, 4, rows, colours, compression=1)
    picture = s.picture("large.iff", data, samples.palette_rgb(rows, colours))
    s.open_picture(picture.path)
    fw = s.frame_width
    expected = (-(fw >> 1), -(fw >> 1), s.maximised[0], s.maximised[1])
    check(s.fitted_window(width, height, 1) == expected, "model of the clamp")
    s.check_window(expected, "picture larger than the screen")
    s.check_client_shows(picture, 1, "large picture centred and cut")


def scenario_failed_load(s):
    s.start_viewer()
    good = s.sample("palette-byterun1.iff")
    s.open_picture(good.path)
    s.driver.cmd("key", s.hwnd, VK_PRIOR)
    s.check_window(s.fitted_window(good.width, good.height, 2), "before the failed load")
    broken = s.work / "not-a-picture.iff"
    broken.write_bytes(b"This is plain text, not an IFF file.\n")
    s.open_picture(broken, expect_title=False)
    box = s.driver.cmd("wait-dialog", "Error", 10000)
    text = s.driver.cmd("get-text", box, MESSAGE_BOX_TEXT)
    check(text == "This file is not a proper IFF format file!", f"error box text {text!r}")
    time.sleep(0.3)
    check(s.message_boxes("Error") == 1, f"{s.message_boxes('Error')} error boxes")
    s.driver.cmd("click", box, IDOK)
    s.driver.cmd("wait-gone", box, 5000)
    check(wait_until(lambda: s.title() == TITLE), f"title after failure {s.title()!r}")
    s.check_window(s.start_window(), "after the failed load")
    s.check_client_shows(None, 1, "previous picture gone")
    check(s.message_boxes("Error") == 0, "an error box is still up")
    check(s.menu_states(0) == MENU_AT_START[0], f"file menu after failure {s.menu_states(0)}")
    check(s.menu_states(1) == MENU_AT_START[1], f"exporter menu after failure {s.menu_states(1)}")
    # Page Up does nothing now, and the viewer keeps working. A 320 x 256 picture keeps the
    # window's size, so only the fit's own notification sets the viewport: it has to use the
    # client size the window has now, not the one from before the failure.
    s.driver.cmd("key", s.hwnd, VK_PRIOR)
    s.settle()
    s.check_window(s.start_window(), "page up after the failure")
    rows = [[(x // 40 + y // 32) % 2 for x in range(320)] for y in range(256)]
    colours = [(255, 200, 0), (0, 80, 255)]
    exact = s.picture("exact-320x256.iff", samples.ilbm(320, 256, 1, rows, colours, compression=1),
                      samples.palette_rgb(rows, colours))
    s.open_picture(exact.path)
    s.check_window(s.start_window(), "320 x 256 picture")
    s.check_client_shows(exact, 1, "320 x 256 picture after the failure")


def scenario_cancel_and_filter(s):
    s.start_viewer()
    picture = s.sample("ehb.iff")
    s.open_picture(picture.path)
    before = (s.title(), s.window_rect())
    # Cancel, even after picking another filter: nothing changes, the filter included.
    dialog = s.open_dialog()
    check(s.filter_shown(dialog) == 0, f"filter {s.filter_shown(dialog)} preselected at first")
    check(s.driver.cmd("get-text", dialog, FILE_NAME_BOX) == "", "file-name box not empty")
    s.choose_filter(dialog, 1)
    s.driver.cmd("click", dialog, IDCANCEL)
    s.driver.cmd("wait-gone", dialog, 5000)
    s.settle()
    check((s.title(), s.window_rect()) == before, "cancel changed the window")
    s.check_client_shows(picture, 1, "picture after cancel")
    # Confirm with "All Files" chosen: it is preselected at the next Open.
    dialog = s.open_dialog()
    check(s.filter_shown(dialog) == 0, "cancel changed the preselected filter")
    s.choose_filter(dialog, 1)
    check(wait_until(lambda: s.filter_shown(dialog) == 1), "could not choose All Files")
    other = s.sample("deep24.iff")
    s.confirm_path(dialog, other.path)
    check(wait_until(lambda: s.title() == "deep24.iff - " + TITLE), f"title {s.title()!r}")
    dialog = s.open_dialog()
    got = s.filter_shown(dialog)
    s.driver.cmd("click", dialog, IDCANCEL)
    s.driver.cmd("wait-gone", dialog, 5000)
    check(got == 1, f"filter {got} preselected at the next Open, expected 1 (All Files)")


def scenario_header_after_body(s):
    """A second BMHD behind the BODY changes the header's size but not the converted picture:
    the window fits the header, and what is drawn is the picture at its own size."""
    s.start_viewer()
    width, height = 64, 48
    colours = [(200, 40, 40), (40, 200, 40), (40, 40, 200), (240, 240, 240)]
    rows = [[(x // 8 + y // 6) % 4 for x in range(width)] for y in range(height)]
    data = samples.ilbm(width, height, 2, rows, colours, compression=1)
    later = samples.chunk(b"BMHD", struct.pack(">HHhhBBBBHBBhh", 300, 220, 0, 0, 2, 0, 1, 0, 0,
                                                10, 11, 300, 220))
    form = data[8:] + later
    data = b"FORM" + struct.pack(">I", len(form)) + form
    picture = s.picture("header-after-body.iff", data, samples.palette_rgb(rows, colours))
    s.open_picture(picture.path)
    s.check_window(s.fitted_window(300, 220, 1), "window fitted to the later header")
    s.check_client_shows(picture, 1, "picture at its own size", placed_as=(300, 220))
    s.driver.cmd("key", s.hwnd, VK_PRIOR)
    s.check_window(s.fitted_window(300, 220, 2), "zoom 2 of the later header")
    s.check_client_shows(picture, 2, "picture at its own size, zoom 2", placed_as=(300, 220))


def scenario_minimise_restore(s):
    """Minimised, the loop sleeps; restored with a picture it draws again. Minimised and restored
    with no picture it keeps sleeping, and the next Open wakes it."""
    s.start_viewer()
    picture = s.sample("deep24.iff")
    s.open_picture(picture.path)
    s.minimise_and_restore()
    s.check_window(s.fitted_window(picture.width, picture.height, 1), "restored with a picture")
    s.check_client_shows(picture, 1, "picture after restore")
    s.start_viewer()
    s.minimise_and_restore()
    s.open_picture(picture.path)
    s.check_client_shows(picture, 1, "picture opened after restore with none")


def scenario_long_paths(s):
    """The longest path the dialog can return (254 characters) gives the whole file name in the
    title; a longer one makes the dialog fail, which changes nothing and shows nothing."""
    s.start_viewer()
    data, rgb = samples.SAMPLES["palette-plain.iff"]()
    base = len(windows_path(s.work)) + 1
    folder = s.work / ("f" * 60)
    folder.mkdir()
    name = "n" * (254 - base - 61 - len(".iff")) + ".iff"
    longest = folder / name
    check(len(windows_path(longest)) == 254, f"path of {len(windows_path(longest))} characters")
    longest.write_bytes(data)
    s.open_picture(longest)
    s.check_client_shows(Picture(longest, rgb, "make-samples"), 1, "picture at the longest path")
    before = (s.title(), s.window_rect())
    # 258 characters: more than the dialog may return, less than MAX_PATH. (Wine 8's dialog
    # itself overruns a stack buffer on a typed path beyond MAX_PATH, in any program.)
    too_long = folder / ("m" * (258 - len(windows_path(folder)) - 1 - len(".iff")) + ".iff")
    too_long.write_bytes(data)
    dialog = s.open_dialog()
    s.driver.cmd("set-text", dialog, FILE_NAME_BOX, windows_path(too_long))
    s.driver.cmd("click", dialog, IDOK)
    s.driver.cmd("wait-gone", dialog, 5000)
    s.settle()
    check(s.viewer.poll() is None, "the viewer ended")
    check((s.title(), s.window_rect()) == before, "a path too long for the dialog changed the view")
    check(s.message_boxes("Error") == 0, "a path too long for the dialog showed an error box")


def check_clean_exit(s, how):
    code = s.wait_viewer_exit()
    check(code == 0, f"{how}: exit code {code}")
    lines = s.trace_path.read_text(errors="replace").splitlines()
    check(lines and lines[-1] == LAST_TRACE_LINE, f"{how}: trace ends {lines[-1:]!r}")


def scenario_exit(s):
    s.start_viewer()
    s.open_picture(s.sample("ham8.iff").path)
    s.command(CMD_EXIT)
    check_clean_exit(s, "Exit")
    # The close box sends the system close command.
    s.start_viewer()
    s.driver.cmd("post", s.hwnd, WM_SYSCOMMAND, SC_CLOSE)
    check_clean_exit(s, "close box")


SCENARIOS = [scenario_start_up, scenario_open_pictures, scenario_zoom_controls,
             scenario_no_picture_zoom, scenario_larger_than_screen, scenario_failed_load,
             scenario_cancel_and_filter, scenario_header_after_body, scenario_long_paths, scenario_minimise_restore,
             scenario_exit]


def collect_scenarios():
    found = list(SCENARIOS)
    for path in sorted(HERE.glob("scenarios_*.py")):
        module = load_module("brackwen_e2e_" + path.stem, path)
        found += [getattr(module, name) for name in dir(module)
                  if name.startswith("scenario_") and callable(getattr(module, name))]
    return found


def take_screenshot(s, out):
    """The viewer with a picture open at zoom 2, cropped to its window. Without a window manager
    nothing draws a caption, so this one viewer runs with Wine decorating its windows itself; the
    setting is read at process start and dropped again at once."""
    x11_key = r"HKCU\Software\Wine\X11 Driver"
    subprocess.run(["wine", "reg", "add", x11_key, "/v", "Decorated", "/d", "N", "/f"],
                   env=s.env, capture_output=True, check=True)
    try:
        s.start_viewer()
    finally:
        subprocess.run(["wine", "reg", "delete", x11_key, "/v", "Decorated", "/f"],
                       env=s.env, capture_output=True)
    picture = s.sample("palette-byterun1.iff")
    s.open_picture(picture.path)
    s.driver.cmd("key", s.hwnd, VK_PRIOR)
    s.check_client_shows(picture, 2, "screenshot picture")
    time.sleep(0.3)  # let the caption finish painting
    left, top, right, bottom = (int(v) for v in s.driver.cmd("window-rect", s.hwnd).split())
    s.save_screenshot(out, (left, top, right - left, bottom - top))
    s.stop_viewer()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build_dir")
    parser.add_argument("--only", nargs="*", default=None, help="scenario names to run")
    parser.add_argument("--keep", action="store_true", help="keep the work folder")
    parser.add_argument("--screenshot", help="only write a screenshot PNG of the viewer")
    args = parser.parse_args()

    # A terminated run still stops its viewer, Wine and Xvfb.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    work = Path(tempfile.mkdtemp(prefix="brackwen-e2e-"))
    started = time.monotonic()
    session = None
    failures = []
    try:
        session = Session(args.build_dir, work, args.keep)
        if args.screenshot:
            take_screenshot(session, Path(args.screenshot).resolve())
            print(Path(args.screenshot).resolve())
            return 0
        print(f"e2e: display {session.display.name}, screen {session.screen}, maximised "
              f"{session.maximised}, frame {session.frame_width} x {session.frame_height}, "
              f"pixels expected from "
              f"{'brackwen-convert' if session.converter.exists() else 'make-samples'}",
              flush=True)
        for scenario in collect_scenarios():
            name = scenario.__name__[len("scenario_"):]
            if args.only and name not in args.only:
                continue
            # A scenario that shows a known fault runs only when named.
            if getattr(scenario, "expected_failure", None) and not args.only:
                print(f"SKIP {name}: {scenario.expected_failure}", flush=True)
                continue
            began = time.monotonic()
            try:
                scenario(session)
                session.stop_viewer()
                print(f"PASS {name} ({time.monotonic() - began:.1f} s)", flush=True)
            except Exception as error:  # one failing scenario must not stop the others
                failures.append(name)
                detail = str(error) if isinstance(error, E2EFailure) else traceback.format_exc()
                print(f"FAIL {name}: {detail}", flush=True)
                try:
                    session.stop_viewer()
                except Exception:
                    pass
    finally:
        if session:
            session.stop()
        if failures or args.keep:
            print(f"e2e: work folder kept: {work}")
        else:
            shutil.rmtree(work, ignore_errors=True)
    print(f"e2e: {'FAILED ' + ', '.join(failures) if failures else 'all passed'} "
          f"in {time.monotonic() - started:.0f} s")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
