"""The product fuzzed: N mutated pictures (tests/support/ilbm_mutations.py, from the samples and the
seed pictures) each opened from the command line in a fresh brackwen.exe under Wine (every odd
index with --extended, and the converter it is held against too), several viewers
at a time on one Xvfb and one Wine prefix, each told from the others by its process id. Each must
show its title or exactly one box, the box the native decoder gives for the same file (the
converter's error line) and, for a picture, the title, trace and pixels the converter gives; it
must answer, paint, end with status 0 on WM_CLOSE and leave no crash report. Failing inputs are
kept with their seed and index for a replay (--only)."""
import argparse
import re
import shutil
import sys
import threading
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path[:0] = [str(HERE), str(HERE.parents[1] / "tests" / "support")]

from harness.checks import EXIT_WAIT, ROOT, START_WAIT, WAIT, E2EFailure  # noqa: E402
from harness.driver import (DIALOG_CLASS, IDOK, MESSAGE_BOX_TEXT, WM_CLOSE, WM_NULL,  # noqa: E402
                            Driver)
from harness.oracle import (CONVERTER_NO_PICTURE as CONVERTER_NO_PICTURE_TEXT,  # noqa: E402
                            Conversion, converted_picture, read_ppm, trace_lines)
from harness.viewer import (CLASS_NAME, LAST_TRACE_LINE, NO_PICTURE, TITLE,  # noqa: E402
                            expected_client, screen_mismatch)
from harness.wine import Wine, windows_path  # noqa: E402
from ilbm_mutations import base_files, mutate, pick_base  # noqa: E402

DEFAULT_SEED = 1985
CRASH_DIALOG = "Program Error"  # winedbg's
CRASH_WORDS = (b"Unhandled", b"starting debugger")
POLL = 0.02
PIXEL_CHECK_LIMIT = 400_000  # pixels of a picture whose screen is compared; larger ones are not
# A buffer the 64-bit decoder places and the 32-bit viewer may not find room for in one piece:
# from here up to the decoder's own limit, which both apply alike.
ALLOCATION_ROOM = 512 << 20
DECODER_LIMIT = 0x7FFFFFFF


def box_line(caption, text):
    """A box as the converter's error line gives it: "<caption>: <text>", in bytes."""
    return caption + b": " + text


def decoder_allocation_texts():
    """The decoder's allocation messages, read from where they are spelt."""
    header = (ROOT / "picture" / "decoder_messages.h").read_text()
    found = dict(re.findall(r'constexpr char (MESSAGE_\w+_ALLOCATION)\[\] = "([^"]*)";', header))
    return {name: text.encode() for name, text in found.items()}


ALLOCATION = decoder_allocation_texts()
CONVERTER_NO_PICTURE = box_line(b"Error", CONVERTER_NO_PICTURE_TEXT.encode())
VIEWER_NO_PICTURE = box_line(NO_PICTURE[0].encode(), NO_PICTURE[1].encode())


# ------------------------------------------- where only the 64-bit converter found room

def trace_fields(lines):
    """The last header fields and chunk length a trace gives, by name."""
    fields = {}
    for line in lines:
        match = re.match(rb"IFF (Width|Height|Bitplanes|Masking|Compression|Chunk Length) = (\d+)",
                         line)
        if match:
            fields[match.group(1).decode()] = int(match.group(2))
    return fields


def claimed_size(box, lines):
    """The size of the buffer whose allocation box this is, as the trace before it gives it."""
    fields = trace_fields(lines)
    width, height = fields.get("Width", 0), fields.get("Height", 0)
    if box == ALLOCATION["MESSAGE_COLOUR_MAP_ALLOCATION"]:
        return fields.get("Chunk Length", 0) // 3 * 3
    if box == ALLOCATION["MESSAGE_BODY_ALLOCATION"]:
        return fields.get("Chunk Length", 0)
    if box == ALLOCATION["MESSAGE_PACKED_BODY_ALLOCATION"]:
        planes = fields.get("Bitplanes", 0) + (1 if fields.get("Masking") == 1 else 0)
        return height * planes * ((width + 15) // 16) * 2
    if box == ALLOCATION["MESSAGE_RGB_ALLOCATION"]:
        return height * (3 * width + width % 4)
    return 0


def box_kind(box):
    """A box as the report counts it: the form-type boxes as one kind, whatever the type."""
    if box.startswith(b"IFF TYPE: "):
        return b"IFF TYPE: ...: This program cannot read ... format IFF files!"
    return box


def allocation_difference(viewer_box, viewer_trace, native):
    """The size of the buffer when the viewer's box is an allocation failure where the native
    decoder went on (or failed otherwise) only because the 64-bit process found room: a box of
    the decoder's, for a buffer from ALLOCATION_ROOM to the decoder's limit, after the same trace;
    else None."""
    if viewer_box is None or native.failure == viewer_box:
        return None
    text = viewer_box.split(b": ", 1)[-1]
    if text not in ALLOCATION.values():
        return None
    lines = trace_lines(viewer_trace)
    if lines and lines[-1] == b"":
        lines.pop()  # what follows the last newline: nothing, where the native trace goes on
    size = claimed_size(text, lines)
    if ALLOCATION_ROOM <= size <= DECODER_LIMIT and native.trace[:len(lines)] == lines:
        return size
    return None


# ------------------------------------------------------------------------- one file

class Case:
    def __init__(self, seed, index, base, data, mutations):
        self.seed, self.index, self.base, self.data, self.mutations = seed, index, base, data, mutations
        self.name = f"fuzz-{seed}-{index:06d}.iff"
        # Half the files are read with every Amiga form and chunk, in the viewer and the converter.
        self.switches = ("--extended",) if index % 2 == 1 else ()


class Outcome:
    def __init__(self):
        self.failures = []
        self.kind = None          # "picture", "palette", "box" or "allocation"
        self.box = None
        self.claimed = None       # the buffer's size, for an allocation box
        self.pixels_checked = False
        self.seconds = 0.0
        self.phases = {}  # seconds spent in each step, for the report's averages
        self._phase_start = time.monotonic()

    def phase(self, name):
        now = time.monotonic()
        self.phases[name] = self.phases.get(name, 0.0) + now - self._phase_start
        self._phase_start = now

    def fail(self, what):
        self.failures.append(what)


class Worker(threading.Thread):
    """Opens files one after another, each in a viewer of its own, through a driver of its own
    (whose standard error, where Wine reports an unhandled exception, is this worker's log)."""

    def __init__(self, run, number):
        super().__init__(name=f"worker-{number}", daemon=True)
        self.run_state = run
        self.folder = run.work / f"worker-{number}"
        self.folder.mkdir(parents=True, exist_ok=True)
        self.log_path = self.folder / "driver-stderr.txt"
        self.log = open(self.log_path, "wb")
        self.driver = Driver(run.wine.driver_exe, run.wine.env, stderr=self.log)
        self.pid = None
        self.log_start = 0  # where this viewer's part of the log begins

    def wine_report(self):
        """What Wine wrote on standard error since this viewer started, when it reports a crash."""
        self.log.flush()
        with open(self.log_path, "rb") as log:
            log.seek(self.log_start)
            data = log.read()
        return data if any(word in data for word in CRASH_WORDS) else None

    def run(self):
        try:
            while True:
                case = self.run_state.next_case()
                if case is None:
                    break
                started = time.monotonic()
                outcome = Outcome()
                try:
                    self.check(case, outcome)
                except E2EFailure as failure:
                    outcome.fail(str(failure))
                except Exception as error:  # noqa: BLE001 - a file this run could not judge fails
                    outcome.fail(f"{type(error).__name__}: {error}")
                if outcome.failures and self.pid is not None:
                    self.driver.ask("kill", self.pid)
                    self.run_state.close_crash_dialogs()
                self.pid = None
                outcome.seconds = time.monotonic() - started
                self.run_state.record(case, outcome, self.folder)
        finally:
            self.driver.stop()
            self.log.close()

    # ---- the viewer's windows

    def windows(self):
        return self.driver.windows(self.pid)

    def ended(self):
        ok, code = self.driver.ask("exit-code", self.pid)
        return int(code) if ok else None

    def wait(self, probe, what, deadline=WAIT):
        limit = time.monotonic() + deadline
        while True:
            value = probe()
            if value:
                return value
            report = self.wine_report()
            if report:
                raise E2EFailure(f"a crash report while waiting for {what}: {report[:400]!r}")
            code = self.ended()
            if code is not None:
                self.pid = None
                raise E2EFailure(f"the viewer ended with status {code:#x} while waiting for {what}")
            if time.monotonic() >= limit:
                raise E2EFailure(f"waited {deadline:.0f} s for {what}; windows {self.windows()}")
            time.sleep(POLL)

    def main_window(self, windows):
        return next((w for w, cls, _ in windows if cls == CLASS_NAME), None)

    def boxes(self, windows):
        return [w for w, cls, _ in windows if cls == DIALOG_CLASS]

    def text(self, window, item=None):
        return bytes.fromhex(self.driver.cmd("text-hex", window, *([item] if item else [])))

    def answers_and_paints(self, main, outcome, what):
        ok, answer = self.driver.ask("send", main, WM_NULL)
        if not ok:
            outcome.fail(f"{what}: the window does not answer: {answer}")
            return False
        ok, answer = self.driver.ask("fence", main, int(WAIT * 1000))
        if not ok:
            outcome.fail(f"{what}: the window is not painted: {answer}")
        return ok

    # ---- one file

    def check(self, case, outcome):
        run = self.run_state
        path = self.folder / case.name
        path.write_bytes(case.data)
        ppm = run.scratch / f"{case.name}.ppm"
        native = Conversion(run.converter, path, ppm, case.switches)
        outcome.phase("native decode")
        try:
            self.open_in_viewer(case, path, native, outcome)
        finally:
            ppm.unlink(missing_ok=True)

    def open_in_viewer(self, case, path, native, outcome):
        run = self.run_state
        trace_path = self.folder / "trace.txt"
        error_path = self.folder / "stderr.txt"
        self.log.flush()
        self.log_start = self.log_path.stat().st_size
        self.pid = self.driver.cmd("spawn", windows_path(trace_path), windows_path(error_path),
                                   windows_path(self.folder), windows_path(run.wine.viewer_exe),
                                   *case.switches, windows_path(path))
        titled = case.name + " - " + TITLE

        def first_sign():
            windows = self.windows()
            main = self.main_window(windows)
            if self.boxes(windows) or (main and any(t == titled for w, _, t in windows if w == main)):
                return windows
            return None
        windows = self.wait(first_sign, "the title or a box", START_WAIT)
        outcome.phase("start to title or box")
        main = self.main_window(windows) or self.wait(lambda: self.main_window(self.windows()),
                                                       "the main window")
        boxes = self.boxes(windows)
        viewer_box = None
        if boxes:
            box = boxes[0]
            viewer_box = box_line(self.text(box), self.text(box, MESSAGE_BOX_TEXT))
            self.answers_and_paints(main, outcome, "under the box")
            up = self.boxes(self.windows())
            if len(up) != 1:
                outcome.fail(f"{len(up)} boxes up, wanted one")
            self.driver.cmd("click", box, IDOK)
            self.wait(lambda: box not in self.boxes(self.windows()), "the box to go")
        if self.answers_and_paints(main, outcome, "after the load"):
            left = self.boxes(self.windows())
            if left:
                outcome.fail(f"boxes up after the first: {[self.text(b, MESSAGE_BOX_TEXT) for b in left]}")
        title = self.driver.cmd("title", main)
        outcome.phase("box, answer, paint")
        trace_before_exit = trace_path.read_bytes()
        self.judge(case, native, viewer_box, title, titled, trace_before_exit, outcome)
        if outcome.kind == "picture" and not outcome.failures:
            self.check_pixels(main, native, outcome)
        outcome.phase("pixels")

        self.driver.cmd("post", main, WM_CLOSE)
        ok, code = self.driver.ask("exit-code", self.pid, int(EXIT_WAIT * 1000))
        if not ok:
            outcome.fail(f"WM_CLOSE: the viewer did not end: {code}")
        else:
            self.pid = None
            if int(code) != 0:
                outcome.fail(f"WM_CLOSE: exit status {int(code):#x}")
        outcome.phase("close to exit")
        trace = trace_path.read_bytes()
        if not trace.replace(b"\r\n", b"\n").endswith(LAST_TRACE_LINE.encode() + b"\n"):
            outcome.fail(f"the trace ends {trace[-80:]!r}")
        reports = [(name, data) for name, data in (
            ("Wine's standard error", self.wine_report() or b""),
            ("the viewer's standard error", error_path.read_bytes()),
            ("the trace", trace)) if any(word in data for word in CRASH_WORDS)]
        for name, data in reports:
            outcome.fail(f"a crash report in {name}: {data[:400]!r}")

    def judge(self, case, native, viewer_box, title, titled, trace, outcome):
        viewer_trace = trace_lines(trace)
        outcome.claimed = allocation_difference(viewer_box, trace, native)
        if outcome.claimed is not None:
            outcome.kind, outcome.box = "allocation", viewer_box
            if title != TITLE:
                outcome.fail(f"title {title!r} after the allocation box, wanted {TITLE!r}")
            return
        if native.failure is None:
            outcome.kind = "picture"
            if viewer_box is not None:
                outcome.fail(f"box {viewer_box!r}; the native decoder shows the picture")
            if title != titled:
                outcome.fail(f"title {title!r}, wanted {titled!r}")
        elif native.failure == CONVERTER_NO_PICTURE:
            # A file with a header and a colour map keeps its name in the title after the box.
            outcome.kind = "palette" if title == titled else "box"
            outcome.box = viewer_box
            if viewer_box != VIEWER_NO_PICTURE:
                outcome.fail(f"box {viewer_box!r}, wanted {VIEWER_NO_PICTURE!r}")
            if title not in (TITLE, titled):
                outcome.fail(f"title {title!r} after the box")
        else:
            outcome.kind, outcome.box = "box", viewer_box
            if viewer_box != native.failure:
                outcome.fail(f"box {viewer_box!r}, the native decoder's {native.failure!r}")
            if title != TITLE:
                outcome.fail(f"title {title!r} after the box, wanted {TITLE!r}")
        if viewer_trace != native.trace:
            first = next((i for i, (a, b) in enumerate(zip(viewer_trace, native.trace)) if a != b),
                         min(len(viewer_trace), len(native.trace)))
            outcome.fail(f"trace differs from line {first + 2}: viewer "
                         f"{viewer_trace[first:first + 2]!r}, native {native.trace[first:first + 2]!r}")

    def check_pixels(self, main, native, outcome):
        data = native.ppm.read_bytes()
        width, height, _ = read_ppm(data[:64])
        if width * height > PIXEL_CHECK_LIMIT:
            return
        picture = converted_picture(native.ppm, data)
        size = tuple(int(v) for v in self.driver.cmd("client-rect", main).split())
        wanted = expected_client(picture, 1, *size)
        screen = self.run_state.wine.screen
        limit = time.monotonic() + WAIT
        with screen.lock:
            while True:
                self.driver.cmd("raise", main)
                self.driver.cmd("fence", main, int(WAIT * 1000))
                origin = tuple(int(v) for v in self.driver.cmd("client-origin", main).split())
                mismatch = screen_mismatch(screen, origin, size,
                                           lambda row, first, last: wanted[row][first * 3:last * 3])
                if mismatch is None:
                    outcome.pixels_checked = True
                    return
                if time.monotonic() >= limit:
                    outcome.fail(f"pixels: {mismatch}")
                    return
                time.sleep(0.1)


# ------------------------------------------------------------------------- the run

class Run:
    def __init__(self, args):
        self.seed = args.seed
        self.indexes = list(args.only) if args.only else list(range(args.count))
        self.samples, self.generated = base_files(ROOT / "samples")
        self.converter = Path(args.converter).resolve()
        self.work = Path(args.work).resolve()
        shutil.rmtree(self.work, ignore_errors=True)
        self.work.mkdir(parents=True)
        self.scratch = self.work / "native"
        self.scratch.mkdir()
        self.failures_dir = Path(args.failures).resolve() / time.strftime("%Y%m%dT%H%M%SZ", time.gmtime())
        self.lock = threading.Lock()
        self.next = 0
        self.outcomes = []
        self.crash_dialogs_seen = set()
        self.wine = Wine(args.build_dir, args.wine_prefix)
        # Without a window manager, Wine waits 2 s for one whenever a managed window goes (a box,
        # the viewer at its end); unmanaged windows go at once, and that is all this changes.
        self.wine.set_managed(False)

    def next_case(self):
        with self.lock:
            if self.next >= len(self.indexes):
                return None
            index = self.indexes[self.next]
            self.next += 1
        name, base = pick_base(self.samples, self.generated, self.seed, index)
        data, mutations = mutate(base, self.seed, index)
        return Case(self.seed, index, name, data, mutations)

    def record(self, case, outcome, folder):
        with self.lock:
            self.outcomes.append((case, outcome))
            if outcome.failures:
                self.keep(case, outcome, folder)
                print(f"FAIL seed {case.seed} index {case.index} ({case.base}): "
                      + "; ".join(outcome.failures), flush=True)
            done = len(self.outcomes)
            if done % 100 == 0:
                print(f"  {done} of {len(self.indexes)} files", flush=True)
        (folder / case.name).unlink(missing_ok=True)

    def keep(self, case, outcome, folder):
        self.failures_dir.mkdir(parents=True, exist_ok=True)
        stem = self.failures_dir / f"seed-{case.seed}-index-{case.index}"
        stem.with_suffix(".iff").write_bytes(case.data)
        for name in ("trace.txt", "stderr.txt"):
            if (folder / name).exists():
                shutil.copy(folder / name, f"{stem}.{name}")
        stem.with_suffix(".txt").write_text(
            f"seed {case.seed} index {case.index}, from {case.base}\n"
            + "".join(f"  {m}\n" for m in case.mutations)
            + "".join(f"failed: {f}\n" for f in outcome.failures)
            + ("read with --extended\n" if case.switches else "")
            + f"replay: scripts/fuzz-viewer --seed {case.seed} --only {case.index}\n")

    def crash_dialogs(self):
        with self.lock:
            return [w for w in self.wine.driver.windows() if w[2] == CRASH_DIALOG]

    def close_crash_dialogs(self):
        """Closes winedbg's dialogs, which would keep their crashed viewers, and so a worker,
        waiting; noted, since a crash fails the run."""
        for window, _, _ in self.crash_dialogs():
            self.crash_dialogs_seen.add(window)
            with self.lock:
                self.wine.driver.ask("post", window, WM_CLOSE)

    def go(self, jobs):
        started = time.monotonic()
        workers = [Worker(self, number) for number in range(max(1, min(jobs, len(self.indexes))))]
        for worker in workers:
            worker.start()
        for worker in workers:
            worker.join()
        elapsed = time.monotonic() - started
        dialogs = sorted(self.crash_dialogs_seen | {w for w, _, _ in self.crash_dialogs()})
        return self.report(elapsed, len(workers), dialogs)

    def report(self, elapsed, jobs, dialogs):
        count = len(self.outcomes)
        kinds, boxes, allocations = {}, {}, {}
        for _, outcome in self.outcomes:
            kinds[outcome.kind] = kinds.get(outcome.kind, 0) + 1
            if outcome.kind == "box" and outcome.box:
                boxes[box_kind(outcome.box)] = boxes.get(box_kind(outcome.box), 0) + 1
            if outcome.kind == "allocation":
                allocations.setdefault(outcome.box, []).append(outcome.claimed)
        failed = [(c, o) for c, o in self.outcomes if o.failures]
        checked = sum(1 for _, o in self.outcomes if o.pixels_checked)
        print(f"\nfuzz-viewer: {count} files, seed {self.seed}, {jobs} viewers at a time, "
              f"{elapsed:.1f} s, {elapsed / max(1, count):.3f} s a file")
        print(f"  pictures shown {kinds.get('picture', 0)} (pixels compared for {checked}), "
              f"palette files {kinds.get('palette', 0)}, boxes {kinds.get('box', 0)}:")
        for box, number in sorted(boxes.items(), key=lambda item: (-item[1], item[0])):
            print(f"    {number:6d}  {box.decode('latin-1')}")
        print(f"  allocation boxes of the 32-bit viewer where the 64-bit converter found room "
              f"{kinds.get('allocation', 0)}" + (":" if allocations else ""))
        for box, sizes in sorted(allocations.items()):
            print(f"    {len(sizes):6d}  {box.decode('latin-1')} ({min(sizes) / 1e6:.0f} to "
                  f"{max(sizes) / 1e6:.0f} MB)")
        phases = {}
        for _, outcome in self.outcomes:
            for name, seconds in outcome.phases.items():
                phases[name] = phases.get(name, 0.0) + seconds
        print("  seconds a file in each step, in one viewer: " + ", ".join(
            f"{name} {seconds / max(1, count):.3f}" for name, seconds in phases.items()))
        if dialogs:
            print(f"  winedbg's crash dialogs seen: {len(dialogs)}")
        if count != len(self.indexes):
            print(f"  only {count} of {len(self.indexes)} files were judged")
            return 1
        if failed or dialogs:
            print(f"  {len(failed)} files failed; kept in {self.failures_dir}")
            return 1
        print("  no failures")
        return 0

    def stop(self):
        self.wine.stop()


def main(argv):
    parser = argparse.ArgumentParser(prog="fuzz-viewer", description=__doc__.split("\n")[0])
    parser.add_argument("count", type=int, nargs="?", default=0)
    parser.add_argument("--seed", type=int, default=DEFAULT_SEED)
    parser.add_argument("--only", type=lambda s: [int(v) for v in s.split(",")],
                        help="only these indexes (comma-separated), to replay failures")
    parser.add_argument("--jobs", type=int, default=4)
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--converter", required=True)
    parser.add_argument("--wine-prefix")
    parser.add_argument("--work", required=True)
    parser.add_argument("--failures", required=True)
    args = parser.parse_args(argv)
    print(f"fuzz-viewer: seed {args.seed} (replay with --seed {args.seed}), "
          f"{len(args.only) if args.only else args.count} files", flush=True)
    run = Run(args)
    try:
        return run.go(args.jobs)
    finally:
        run.stop()


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
