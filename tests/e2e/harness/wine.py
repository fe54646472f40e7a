"""The Windows build's world under Linux: a private Xvfb and its screen read back, the Wine prefix
and Wine's settings (scripts/wine.env), the paths Wine gives Linux files, and the session a run
shares: the display, the prefix, one driver and the screen metrics this Wine reports."""
import os
import subprocess
import threading
from pathlib import Path

from harness.checks import EXIT_WAIT, ROOT, check
from harness.driver import Driver

SCREEN_WIDTH, SCREEN_HEIGHT = 1024, 768


def windows_path(path):
    return "Z:" + str(Path(path).resolve()).replace("/", "\\")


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


class Screen:
    """The X screen's pixels as RGB bytes, read straight from the server. `lock`: for callers on
    several threads whose windows overlap, so that one raises its window and reads it alone."""

    def __init__(self, display_name):
        from Xlib import X, display
        self.format = X.ZPixmap
        self.display = display.Display(display_name)
        self.root = self.display.screen().root
        geometry = self.root.get_geometry()
        self.size = (geometry.width, geometry.height)
        self.lock = threading.Lock()

    def region(self, x, y, width, height):
        """RGB bytes of the part of the rectangle on the screen, its first column and row, its
        width and height."""
        x0, y0 = max(0, x), max(0, y)
        x1, y1 = min(self.size[0], x + width), min(self.size[1], y + height)
        if x1 <= x0 or y1 <= y0:
            return b"", x0, y0, 0, 0
        data = self.root.get_image(x0, y0, x1 - x0, y1 - y0, self.format, 0xFFFFFFFF).data
        rgb = bytearray(len(data) // 4 * 3)
        rgb[0::3], rgb[1::3], rgb[2::3] = data[2::4], data[1::4], data[0::4]
        return bytes(rgb), x0, y0, x1 - x0, y1 - y0

    def whole(self):
        """(width, height, RGB bytes) of the whole screen."""
        return self.size[0], self.size[1], self.region(0, 0, *self.size)[0]

    def close(self):
        self.display.close()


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


class Wine:
    """Xvfb, its screen, the Wine prefix and the driver, shared by every test of a run; the
    build's viewer, driver and GL-strings programs."""

    def __init__(self, build_dir, prefix=None):
        self.build_dir = Path(build_dir).resolve()
        self.viewer_exe = self.build_dir / "viewer" / "brackwen.exe"
        self.driver_exe = self.build_dir / "tests" / "e2e" / "driver.exe"
        self.gl_strings_exe = self.build_dir / "tests" / "e2e" / "gl_strings.exe"
        for exe in (self.viewer_exe, self.driver_exe, self.gl_strings_exe):
            check(exe.exists(), f"{exe} is missing")
        self.prefix = Path(prefix).resolve() if prefix else self.build_dir / "wineprefix"
        self.driver = None
        self.screen = None
        self.display = Display()
        try:
            self.env = wine_environment(self.prefix, self.display.name)
            self.screen = Screen(self.display.name)
            ensure_prefix(self.prefix, self.env)
            self.driver = Driver(self.driver_exe, self.env)
            metrics = [int(v) for v in self.driver.cmd("metrics").split()]
        except BaseException:
            self.stop()
            raise
        self.screen_size = (metrics[0], metrics[1])
        self.maximised = (metrics[2], metrics[3])
        left, top = metrics[4], metrics[5]
        self.frame_width = 2 * -left
        self.frame_height = -left + -top
        self.centre = (self.maximised[0] >> 1, self.maximised[1] >> 1)
        # The platform keeps a window within its largest tracking size, whatever it is asked.
        self.max_track = (metrics[8], metrics[9])

    def describe(self):
        return (f"display {self.display.name}, screen {self.screen_size}, maximised "
                f"{self.maximised}, frame {self.frame_width} x {self.frame_height}, prefix "
                f"{self.prefix}")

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
            if self.screen:
                self.screen.close()
            self.display.stop()

    def screenshot(self):
        """(width, height, RGB bytes) of the screen."""
        return self.screen.whole()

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
