"""The running viewer for the end-to-end tests: a private Xvfb, the Wine prefix, brackwen.exe started
and stopped, the protocol of the driver program (driver.cpp), screenshots compared pixel for pixel
with the picture the converter makes, and the menu's item states read from the screen. Every wait
polls a condition up to a deadline and, when it runs out, says what it waited for and what it saw."""
import os
import re
import select
import subprocess
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]

SCREEN_WIDTH, SCREEN_HEIGHT = 1024, 768
TITLE = "Brackwen"
CLASS_NAME = "Tolvane3D"
DIALOG_CLASS = "#32770"
MENU_POPUP_CLASS = "#32768"
OPEN_DIALOG_TITLE = "Open Amiga IFF Picture File"
FILE_NAME_BOX = 0x47C
FILE_TYPE_BOX = 0x470
MESSAGE_BOX_TEXT = 0xFFFF
IDOK, IDCANCEL = 1, 2
CB_GETCURSEL, CB_SETCURSEL, CBN_SELCHANGE, CBN_SELENDOK = 0x147, 0x14E, 1, 9
WM_NULL, WM_PAINT, WM_CLOSE, WM_CANCELMODE = 0x0000, 0x000F, 0x0010, 0x001F
WM_COMMAND, WM_SYSCOMMAND = 0x0111, 0x0112
SC_MINIMIZE, SC_CLOSE, SC_RESTORE = 0xF020, 0xF060, 0xF120
CMD_OPEN, CMD_PROPERTIES, CMD_EXIT, CMD_ABOUT, CMD_EXPORT_PALETTE_16 = 1000, 1001, 1002, 2001, 40003
VK_ESCAPE, VK_PRIOR, VK_NEXT = 0x1B, 0x21, 0x22
VK_LEFT, VK_UP, VK_RIGHT, VK_DOWN = 0x25, 0x26, 0x27, 0x28
PER_MONITOR_DPI_AWARE = "2"  # the driver's dpi-awareness answer: DPI_AWARENESS_PER_MONITOR_AWARE
WHEEL_IN, WHEEL_OUT = 120, 65416
LAST_TRACE_LINE = "Destructor Function: Allocated RAM has been restored!"
# The viewer's box for a file that loads but holds no picture of its own.
NO_PICTURE = ("Error", "This IFF file holds no picture to show!")

# Deadlines in seconds: generous for a slow machine under load; only a failing test waits them out.
WAIT = 30.0            # a window, title or picture to appear as expected
DIALOG_WAIT = 60.0     # a dialog or box to come up or go
START_WAIT = 120.0     # the viewer's first window (Wine may still be starting)
EXIT_WAIT = 60.0       # a process to end
DRIVER_SLACK = 120.0   # the driver's answer beyond a command's own timeout; Wine may be starting
MENU_ATTEMPTS = 5      # clicks on a menu-bar title until its popup shows
POLL = 0.05


class E2EFailure(AssertionError):
    pass


def check(condition, message):
    if not condition:
        raise E2EFailure(message)


def wait_for(probe, what, deadline=WAIT, seen=None):
    """Polls probe() until it returns something true and returns that. When the deadline passes,
    fails naming `what` it waited for and what it saw last: seen(), or else probe()'s value."""
    limit = time.monotonic() + deadline
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() >= limit:
            last = seen() if seen else value
            raise E2EFailure(f"waited {deadline:.0f} s for {what}; saw {last}")
        time.sleep(POLL)


def poll(probe, deadline=WAIT):
    """Polls probe() until it returns something true or the deadline passes; returns the last
    value. For callers that report the failure themselves."""
    limit = time.monotonic() + deadline
    while True:
        value = probe()
        if value or time.monotonic() >= limit:
            return value
        time.sleep(POLL)


class Findings:
    """Collects every mismatch of a test, so one run reports them all."""

    def __init__(self):
        self.failures = []

    def equal(self, what, got, wanted):
        if got != wanted:
            shown = [v.hex(" ") if isinstance(v, bytes) else repr(v) for v in (got, wanted)]
            self.failures.append(f"{what}: got {shown[0]}, wanted {shown[1]}")
        return got == wanted

    def true(self, condition, what):
        if not condition:
            self.failures.append(what)
        return bool(condition)

    def finish(self):
        check(not self.failures, "\n  ".join([""] + self.failures))


def windows_path(path):
    return "Z:" + str(Path(path).resolve()).replace("/", "\\")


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
                self.process.wait(EXIT_WAIT)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


def wine_settings():
    """Wine's environment for the Windows build, as the scripts set it (scripts/wine.env)."""
    settings = {}
    for line in (ROOT / "scripts" / "wine.env").read_text().splitlines():
        if line and not line.startswith("#"):
            name, _, value = line.partition("=")
            settings[name] = value
    return settings


def wine_environment(prefix, display=None):
    """This process's environment with the Wine prefix and settings; with no display, none."""
    env = dict(os.environ)
    env.update(wine_settings(), WINEPREFIX=str(Path(prefix).resolve()))
    env.pop("WINELOADERNOEXEC", None)
    if display:
        env["DISPLAY"] = display
    else:
        env.pop("DISPLAY", None)
    return env


def ensure_prefix(prefix, env):
    if (Path(prefix) / "system.reg").exists():
        return
    Path(prefix).mkdir(parents=True, exist_ok=True)
    subprocess.run(["wineboot", "-i"], env=env, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, check=True)
    subprocess.run(["wineserver", "-w"], env=env, check=False)


class Driver:
    """driver.exe in serve mode: one command per line, answered by lines ending in '.'."""

    def __init__(self, exe, env, stderr=None):
        self.process = subprocess.Popen(["wine", str(exe), "serve"], env=env,
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.DEVNULL if stderr is None else stderr)
        self.pending = b""

    def _line(self, limit, command):
        while b"\n" not in self.pending:
            left = limit - time.monotonic()
            check(left > 0, f"the driver gave no answer to {command!r}")
            ready, _, _ = select.select([self.process.stdout], [], [], left)
            if ready:
                data = os.read(self.process.stdout.fileno(), 65536)
                check(data, f"the driver ended while answering {command!r}")
                self.pending += data
        line, _, self.pending = self.pending.partition(b"\n")
        return line.decode("utf-8", "replace").rstrip("\r")

    def ask(self, *words):
        """Returns (ok, text) for one command. A command whose last word is a timeout in
        milliseconds gets that long and some more to answer."""
        line = " ".join(f'"{w}"' if isinstance(w, str) and (" " in w or w == "") else str(w)
                        for w in words)
        waits = words[-1] if words and isinstance(words[-1], int) and words[0] in (
            "find", "wait-dialog", "wait-gone", "wait-exit", "fence") else 0
        limit = time.monotonic() + waits / 1000 + DRIVER_SLACK
        self.process.stdin.write((line + "\n").encode())
        self.process.stdin.flush()
        answer = []
        while True:
            reply = self._line(limit, line)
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
                self.process.stdin.write(b"quit\n")
                self.process.stdin.flush()
                self.process.wait(EXIT_WAIT)
            except (BrokenPipeError, subprocess.TimeoutExpired):
                self.process.kill()
                self.process.wait()


class Wine:
    """Xvfb, the Wine prefix and the driver, shared by every test of a run; the build's viewer,
    driver and GL-strings programs."""

    def __init__(self, build_dir, prefix=None):
        self.build_dir = Path(build_dir).resolve()
        self.viewer_exe = self.build_dir / "viewer" / "brackwen.exe"
        self.driver_exe = self.build_dir / "tests" / "e2e" / "driver.exe"
        self.gl_strings_exe = self.build_dir / "tests" / "e2e" / "gl_strings.exe"
        for exe in (self.viewer_exe, self.driver_exe, self.gl_strings_exe):
            check(exe.exists(), f"{exe} is missing")
        self.prefix = Path(prefix).resolve() if prefix else self.build_dir / "wineprefix"
        self.driver = None
        self.display = Display()
        try:
            self.env = wine_environment(self.prefix, self.display.name)
            ensure_prefix(self.prefix, self.env)
            self.driver = Driver(self.driver_exe, self.env)
            metrics = [int(v) for v in self.driver.cmd("metrics").split()]
        except BaseException:
            self.stop()
            raise
        self.screen = (metrics[0], metrics[1])
        self.maximised = (metrics[2], metrics[3])
        left, top = metrics[4], metrics[5]
        self.frame_width = 2 * -left
        self.frame_height = -left + -top
        self.centre = (self.maximised[0] >> 1, self.maximised[1] >> 1)
        # The platform keeps a window within its largest tracking size, whatever it is asked.
        self.max_track = (metrics[8], metrics[9])

    def describe(self):
        return (f"display {self.display.name}, screen {self.screen}, maximised {self.maximised}, "
                f"frame {self.frame_width} x {self.frame_height}, prefix {self.prefix}")

    def stop(self):
        try:
            if self.driver:
                self.driver.stop()
                try:
                    subprocess.run(["wineserver", "-w"], env=self.env, check=False,
                                   timeout=EXIT_WAIT)
                except subprocess.TimeoutExpired:
                    pass  # something of Wine's own (a crash dialog) is still up; it ends with Xvfb
        finally:
            self.display.stop()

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

    def set_managed(self, managed):
        """Whether Wine hands its windows to a window manager (read when a process starts). With
        none running, Wine waits 2 s for one whenever a managed window is hidden or destroyed."""
        subprocess.run(["wine", "reg", "add", r"HKCU\Software\Wine\X11 Driver", "/v", "Managed",
                        "/d", "Y" if managed else "N", "/f"], env=self.env, capture_output=True,
                       check=True)

    def set_decorated(self, decorated):
        """Whether Wine draws window captions itself (read when a process starts). Without a
        window manager nothing else draws them; only screenshots want them."""
        key = r"HKCU\Software\Wine\X11 Driver"
        if decorated:
            command = ["wine", "reg", "add", key, "/v", "Decorated", "/d", "N", "/f"]
        else:
            command = ["wine", "reg", "delete", key, "/v", "Decorated", "/f"]
        subprocess.run(command, env=self.env, capture_output=True, check=decorated)


def drop_files(viewer, paths):
    """Drops files on the client area near its lower-left corner: a message box closed before
    keeps its X window mapped over the screen's centre for a while under Wine without a window
    manager, and a drop goes to the window on top."""
    from xdnd_drop import drop
    x, y = viewer.client_origin()
    _, height = viewer.client_size()
    check(drop(viewer.wine.display.name, x + 8, y + height - 8, [str(p) for p in paths]) == 0,
          f"the drop of {[Path(p).name for p in paths]} was not taken")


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


class Pictures:
    """Writes pictures into a test's folder. What each must show comes from the native converter
    when one is given, else from the colours the picture was made from."""

    def __init__(self, folder, converter=None):
        self.folder = Path(folder)
        self.converter = Path(converter) if converter else None

    def make(self, name, data, rgb_rows):
        path = self.folder / name
        path.write_bytes(data)
        if self.converter:
            ppm = self.folder / (name + ".ppm")
            result = subprocess.run([str(self.converter), str(path), str(ppm)],
                                    capture_output=True)
            check(result.returncode == 0, f"brackwen-convert {name}: {result.stderr!r}")
            width, height, pixels = read_ppm(ppm.read_bytes())
            return Picture(path, rows_from_rgb(width, height, pixels), "brackwen-convert")
        return Picture(path, rgb_rows, "the colours it was made from")

    def sample(self, name):
        from sample_pictures import SAMPLES
        data, rgb = SAMPLES[name]()
        return self.make(name, data, rgb)


# The converter's text where the viewer's box (NO_PICTURE) words the same failure its own way.
CONVERTER_NO_PICTURE = re.search(r'NO_PICTURE = "([^"]*)"', (ROOT / "tools" /
                                 "conversion_failure.h").read_text()).group(1)


class Outcome:
    """What opening a file in a fresh viewer shows: the one box (caption, text) or None, the title
    after it, and for a picture its size and, when held, the Picture to compare the screen with."""

    def __init__(self, box, title, size=None, picture=None):
        self.box, self.title, self.size, self.picture = box, title, size, picture

    def __repr__(self):
        return f"Outcome(box={self.box!r}, title={self.title!r}, size={self.size!r})"


def converter_failure(line, path):
    """What the converter's failure line for `path` says behind "brackwen-convert: FILE: ", in
    bytes with its escapes undone (it writes every byte outside printable ASCII, and the
    backslash, as \\xHH), or None for another line; the line is bytes too."""
    prefix = f"brackwen-convert: {path}: ".encode()
    if not line.startswith(prefix):
        return None
    rest = line[len(prefix):].rstrip(b"\n")
    return re.sub(rb"\\x([0-9A-F]{2})", lambda m: bytes([int(m.group(1), 16)]), rest)


def converter_box(line, path):
    """(caption, text) of the box the converter's failure line (bytes) for `path` stands for, or
    None for another line. Its form is "CAPTION: TEXT", with ": REASON" behind TEXT when the
    system gave one; the only caption holding ": " is the form-type one."""
    said = converter_failure(line, path)
    if said is None:
        return None
    rest = said.decode("latin-1")
    caption_end = rest.index(": ", rest.index(": ") + 2) if rest.startswith("IFF TYPE: ") else \
        rest.index(": ")
    caption, text = rest[:caption_end], rest[caption_end + 2:]
    if "!: " in text:  # the system's reason, which no box shows
        text = text[:text.index("!: ") + 1]
    return caption, text


def converter_outcome(converter, path, hold_pixels=True):
    """The Outcome the native converter predicts for opening `path`: its failure as the viewer's
    box, or the picture (its pixels only with hold_pixels; the largest pictures are not held). A
    file without a picture that holds a header and a colour map stays open as a palette file,
    named in the title; the converter's trace tells which."""
    path = Path(path)
    with subprocess.Popen([str(converter), "-q", str(path), "-"], stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE) as process:
        if hold_pixels:
            output = process.stdout.read()
        else:  # only the size, from the PPM's header; the rows are read and dropped
            output = process.stdout.read(64)
            while process.stdout.read(1 << 20):
                pass
        errors = process.stderr.read().splitlines()
        status = process.wait()
    if status == 0:
        picture = None
        if hold_pixels:
            width, height, pixels = read_ppm(output)
            picture = Picture(path, rows_from_rgb(width, height, pixels), "brackwen-convert")
        else:
            width, height = (int(field) for field in output.split()[1:3])
        return Outcome(None, path.name + " - " + TITLE, (width, height), picture)
    boxes = [box for box in (converter_box(line, path) for line in errors) if box]
    check(status == 1 and len(boxes) == 1, f"brackwen-convert {path}: status {status}, {errors}")
    caption, text = boxes[0]
    if text != CONVERTER_NO_PICTURE:
        return Outcome((caption, text), TITLE)
    with_trace = subprocess.run([str(converter), "--trace", str(path), str(path) + ".ppm"],
                                capture_output=True, text=True, errors="replace").stderr
    palette = "IFF Bitplanes = " in with_trace and "Colour Map data has been successfully read" \
        in with_trace
    return Outcome(NO_PICTURE, path.name + " - " + TITLE if palette else TITLE)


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


# ------------------------------------------------------------------------- the viewer

MENU_AT_START = [
    ["enabled", "grayed", "enabled"],
    ["grayed", "grayed", "grayed", "separator", "grayed", "grayed", "grayed"],
    ["enabled"],
]
MENU_TITLES = len(MENU_AT_START)


class Viewer:
    """brackwen.exe under Wine (the build's, or `program`), started fresh by start_viewer() with
    `work` as its current folder, and what a user sees of it and does with it."""

    def __init__(self, wine, work, program=None):
        self.wine = wine
        self.program = Path(program) if program else wine.viewer_exe
        self.driver = wine.driver
        self.env = wine.env
        self.work = Path(work)
        self.screen, self.maximised, self.centre = wine.screen, wine.maximised, wine.centre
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
        """Compares the visible part of the client area with wanted(row, first column, end
        column), columns in client coordinates."""
        ox, oy = self.client_origin()
        screen_w, screen_h, pixels = self.screenshot()
        first_x, last_x = max(0, ox), min(screen_w, ox + width)

        def rows():
            for row in range(max(0, -oy), min(height, screen_h - oy)):
                start = ((oy + row) * screen_w + first_x) * 3
                yield (row, first_x - ox, pixels[start:start + (last_x - first_x) * 3],
                       wanted(row, first_x - ox, last_x - ox))
        return pixel_mismatch(rows())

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
        def whole_bar():
            items, bar_y = self.menu_bar_items()
            return (items, bar_y) if len(items) == MENU_TITLES else None
        items, y = wait_for(whole_bar, f"the menu bar's {MENU_TITLES} titles",
                            seen=lambda: f"titles at x {self.menu_bar_items()[0]}")
        x = items[title_index]
        clicks = []
        for attempt in range(MENU_ATTEMPTS):
            # A click that the X server or Wine loses opens nothing: click again.
            subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", "1"],
                           env=self.env, check=True)
            ok, popup = self.driver.ask("find", MENU_POPUP_CLASS, "*", 10000 * (attempt + 1))
            clicks.append(popup if ok else "no popup")
            if ok:
                break
            self.driver.cmd("send", self.hwnd, WM_CANCELMODE)
        else:
            raise E2EFailure(f"menu {title_index}: no popup after {MENU_ATTEMPTS} clicks at "
                             f"({x}, {y}); windows: {self.windows()}")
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

    def _popup_states(self, left, top, right, bottom):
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
