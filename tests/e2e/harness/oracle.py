"""The native converter as the oracle of the end-to-end tests: it decodes with the viewer's own
decoder, so its output says what opening a file must show: the picture's pixels (read from its
PPM), or the one box its failure line stands for, and the trace the viewer writes."""
import re
import subprocess
from pathlib import Path

from harness.checks import ROOT, check
from harness.viewer import LAST_TRACE_LINE, NO_PICTURE, TITLE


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


def converted_picture(path, ppm_data):
    """The Picture of the file at `path` as the converter's PPM of it shows it."""
    width, height, pixels = read_ppm(ppm_data)
    return Picture(path, rows_from_rgb(width, height, pixels), "brackwen-convert")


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

    def make(self, name, data, rgb_rows, switches=()):
        """switches: the converter's for the mode the picture is shown in (e.g. --extended)."""
        path = self.folder / name
        path.write_bytes(data)
        if self.converter:
            conversion = Conversion(self.converter, path, self.folder / (name + ".ppm"), switches)
            check(conversion.ppm, f"brackwen-convert {name}: {conversion.failure!r}")
            return converted_picture(path, conversion.ppm.read_bytes())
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
            picture = converted_picture(path, output)
            width, height = picture.width, picture.height
        else:
            width, height = (int(field) for field in output.split()[1:3])
        return Outcome(None, path.name + " - " + TITLE, (width, height), picture)
    boxes = [box for box in (converter_box(line, path) for line in errors) if box]
    check(status == 1 and len(boxes) == 1, f"brackwen-convert {path}: status {status}, {errors}")
    caption, text = boxes[0]
    if text != CONVERTER_NO_PICTURE:
        return Outcome((caption, text), TITLE)
    trace = b"\n".join(Conversion(converter, path, Path(str(path) + ".ppm")).trace)
    palette = b"IFF Bitplanes = " in trace and \
        b"Colour Map data has been successfully read" in trace
    return Outcome(NO_PICTURE, path.name + " - " + TITLE if palette else TITLE)


class Conversion:
    """The converter run on one file into a PPM, with `switches` before the names: its trace (as
    trace_lines gives it) and either the PPM written or what its one failure line says
    (converter_failure)."""

    def __init__(self, converter, path, ppm, switches=()):
        result = subprocess.run([str(converter), *switches, "--trace", str(path), str(ppm)],
                                capture_output=True, timeout=900)
        # Standard error holds the trace and, behind it, a failure's one line.
        trace, failure = result.stderr, b""
        if result.returncode != 0:
            cut = trace.rfind(f"brackwen-convert: {path}: ".encode())
            trace, failure = (trace[:cut], trace[cut:]) if cut >= 0 else (trace, b"")
        self.trace = trace_lines(trace, text_mode=False)
        self.ppm = Path(ppm) if result.returncode == 0 else None
        self.failure = None
        if result.returncode != 0:
            self.failure = converter_failure(failure, path)
            check(self.failure is not None and result.returncode == 1,
                  f"brackwen-convert {Path(path).name}: status {result.returncode}, "
                  f"{result.stderr!r}")


def trace_lines(data, text_mode=True):
    """A trace as the viewer's and the converter's compare: without the file-name line (the paths
    differ) and the line the record writes when it goes. The viewer's standard output is in text
    mode, where every newline, a chunk id's too, became CR LF."""
    lines = (data.replace(b"\r\n", b"\n") if text_mode else data).split(b"\n")[1:]
    if len(lines) >= 2 and lines[-1] == b"" and lines[-2] == LAST_TRACE_LINE.encode():
        lines = lines[:-2] + [b""]
    return lines
