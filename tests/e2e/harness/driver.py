"""The driver program (driver.cpp) in serve mode, which acts on the Wine processes' windows as a
user would, and the Windows numbers sent through it: window classes, control ids, messages,
system commands and keys."""
import os
import re
import select
import subprocess
import time

from harness.checks import EXIT_WAIT, check

DIALOG_CLASS = "#32770"
MENU_POPUP_CLASS = "#32768"
FILE_NAME_BOX = 0x47C  # the common open dialog's file name and file type boxes
FILE_TYPE_BOX = 0x470
MESSAGE_BOX_TEXT = 0xFFFF
IDOK, IDCANCEL = 1, 2
CB_GETCURSEL, CB_SETCURSEL, CBN_SELCHANGE, CBN_SELENDOK = 0x147, 0x14E, 1, 9
WM_NULL, WM_PAINT, WM_CLOSE, WM_CANCELMODE = 0x0000, 0x000F, 0x0010, 0x001F
WM_COMMAND, WM_SYSCOMMAND = 0x0111, 0x0112
SC_MINIMIZE, SC_CLOSE, SC_RESTORE = 0xF020, 0xF060, 0xF120
VK_BACK, VK_ESCAPE, VK_SPACE, VK_PRIOR, VK_NEXT = 0x08, 0x1B, 0x20, 0x21, 0x22
VK_TAB = 0x09
VK_LEFT, VK_UP, VK_RIGHT, VK_DOWN = 0x25, 0x26, 0x27, 0x28
PER_MONITOR_DPI_AWARE = "2"  # the driver's dpi-awareness answer: DPI_AWARENESS_PER_MONITOR_AWARE
WHEEL_IN, WHEEL_OUT = 120, 65416

DRIVER_SLACK = 120.0  # the driver's answer beyond a command's own timeout; Wine may be starting
# The commands whose last word, when a number, is a timeout in milliseconds.
TIMED_COMMANDS = ("find", "wait-dialog", "wait-gone", "wait-exit", "exit-code", "fence")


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
        waits = words[-1] if words and isinstance(words[-1], int) and \
            words[0] in TIMED_COMMANDS else 0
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

    def windows(self, process="*"):
        """(handle, class, title) of each visible top-level window of the process id, or of all."""
        found = []
        for line in self.cmd("windows", process).split("\n")[1:]:
            match = re.match(r'(0x[0-9a-f]+) \d+ \[(.*?)\] "(.*)"$', line)
            if match:
                found.append(match.groups())
        return found

    def stop(self):
        if self.process.poll() is None:
            try:
                self.process.stdin.write(b"quit\n")
                self.process.stdin.flush()
                self.process.wait(EXIT_WAIT)
            except (BrokenPipeError, subprocess.TimeoutExpired):
                self.process.kill()
                self.process.wait()
