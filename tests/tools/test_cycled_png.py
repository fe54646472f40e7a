"""brackwen-convert --cycle SECONDS: the animated PNG decoded frame by frame (Python's zlib) and
every frame compared, on the canvas the frames build, with the picture at that frame's time by the
cycling rule; the frame count and delays; a still PNG without ranges; the usage errors.
Usage: test_cycled_png.py BRACKWEN_CONVERT"""
import math
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "support"))
from ilbm_writer import chunk, ilbm  # noqa: E402

CONVERTER = None
COLOURS = [((40 * i) & 0xFF, (70 * i + 10) & 0xFF, (110 * i + 30) & 0xFF) for i in range(16)]
WIDTH, HEIGHT = 32, 6
# Rows 0-1: registers 0-3 (a CRNG at 30 steps a second, forward); rows 2-3: 8-9 (a CCRT every
# 0.1 s, direction -1, CRNG's forward motion); rows 4-5: 12-15, which never cycle.
ROWS = [[x % 4 for x in range(WIDTH)]] * 2 + [[8 + x % 2 for x in range(WIDTH)]] * 2 + \
       [[12 + x % 4 for x in range(WIDTH)]] * 2


def crng(rate, flags, low, high):
    return chunk(b"CRNG", struct.pack(">hhhBB", 0, rate, flags, low, high))


def ccrt(direction, start, end, seconds, microseconds):
    return chunk(b"CCRT", struct.pack(">hBBiih", direction, start, end, seconds, microseconds, 0))


def palette_at(seconds):
    """The cycling rule at a time: steps = floor(t x rate x 60 / 16384) for the CRNG, floor(t /
    interval) for the CCRT; forward: register low + j shows low + (j - s) mod n."""
    crng_steps = math.floor(seconds * 8192 * 60 / 16384 + 1e-9)
    ccrt_steps = math.floor(seconds / 0.1 + 1e-9)
    colours = list(COLOURS)
    for j in range(4):
        colours[j] = COLOURS[(j - crng_steps) % 4]
    for j in range(2):
        colours[8 + j] = COLOURS[8 + (j - ccrt_steps) % 2]
    return colours


def picture_at(seconds):
    colours = palette_at(seconds)
    return [[colours[v] for v in row] for row in ROWS]


def png_chunks(data):
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    at = 8
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        crc, = struct.unpack(">I", data[at + 8 + length:at + 12 + length])
        assert zlib.crc32(kind + body) == crc, f"bad CRC in {kind}"
        yield kind, body
        at += 12 + length


def decode_frames(data):
    """[(delay in seconds, canvas rows)] frame by frame, and the acTL frame count (None without)."""
    width = height = None
    frames, declared, control, pending = [], None, None, b""
    canvas = None
    sequence = 0

    def finish():
        nonlocal canvas
        if control is None:
            return
        fw, fh, fx, fy, num, den = control
        raw = zlib.decompress(pending)
        stride = 1 + 3 * fw
        assert len(raw) == stride * fh, "frame data of the wrong size"
        for r in range(fh):
            line = raw[r * stride:(r + 1) * stride]
            assert line[0] == 0, "a filter this reader does not take"
            canvas[fy + r][fx:fx + fw] = [tuple(line[1 + 3 * x:4 + 3 * x]) for x in range(fw)]
        frames.append((num / (den or 100), [list(row) for row in canvas]))

    for kind, body in png_chunks(data):
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            assert (depth, colour) == (8, 2), "truecolour expected"
            canvas = [[(0, 0, 0)] * width for _ in range(height)]
        elif kind == b"acTL":
            declared, _ = struct.unpack(">II", body)
        elif kind == b"fcTL":
            finish()
            seq, fw, fh, fx, fy, num, den, dispose, blend = struct.unpack(">IIIIIHHBB", body)
            assert seq == sequence, "sequence numbers out of order"
            sequence += 1
            assert (dispose, blend) == (0, 0) and fx + fw <= width and fy + fh <= height
            control, pending = (fw, fh, fx, fy, num, den), b""
        elif kind == b"IDAT":
            if control is None:
                control = (width, height, 0, 0, 0, 1)
            pending += body
        elif kind == b"fdAT":
            seq, = struct.unpack(">I", body[:4])
            assert seq == sequence, "sequence numbers out of order"
            sequence += 1
            pending += body[4:]
    finish()
    return frames, declared


class CycledPngTest(unittest.TestCase):
    def setUp(self):
        self.folder = Path(tempfile.mkdtemp())

    def convert(self, *args):
        return subprocess.run([CONVERTER, *args], capture_output=True)

    def test_frames_follow_the_rotation(self):
        source = self.folder / "cycle.iff"
        source.write_bytes(ilbm(WIDTH, HEIGHT, 4, ROWS, COLOURS, compression=1,
                                extra=[crng(8192, 1, 0, 3), ccrt(-1, 8, 9, 0, 100000),
                                       crng(16384, 0, 12, 15)]))
        out = self.folder / "cycle.png"
        result = self.convert("--cycle", "1", str(source), str(out))
        self.assertEqual(result.returncode, 0, result.stderr)
        frames, declared = decode_frames(out.read_bytes())
        # Steps at k/30 s (k = 1..29) and the CCRT's at tenths, which fall among them: 30 frames.
        self.assertEqual(declared, 30)
        self.assertEqual(len(frames), 30)
        start = 0.0
        for number, (delay, canvas) in enumerate(frames):
            # Frame times are whole milliseconds: the picture is the rule's within half of one.
            wanted = [picture_at(start + 0.0005), picture_at(max(0.0, start - 0.0005))]
            self.assertIn(canvas, wanted, f"frame {number} at {start:.3f} s")
            self.assertIn(round(delay * 1000), (33, 34), f"frame {number}'s delay")
            start += delay
        self.assertAlmostEqual(start, 1.0, places=6)

    def test_a_picture_without_ranges_gives_a_still_png(self):
        source = self.folder / "still.iff"
        source.write_bytes(ilbm(WIDTH, HEIGHT, 4, ROWS, COLOURS, extra=[crng(8192, 0, 0, 3)]))
        out = self.folder / "still.png"
        result = self.convert("--cycle", "2.5", str(source), str(out))
        self.assertEqual(result.returncode, 0, result.stderr)
        frames, declared = decode_frames(out.read_bytes())
        self.assertIsNone(declared)
        self.assertEqual(len(frames), 1)
        self.assertEqual(frames[0][1], picture_at(0))

    def test_usage_errors(self):
        source = self.folder / "cycle.iff"
        source.write_bytes(ilbm(WIDTH, HEIGHT, 4, ROWS, COLOURS, extra=[crng(8192, 1, 0, 3)]))
        for args in (["--cycle", "1", str(source), str(self.folder / "a.ppm")],
                     ["--cycle", "0", str(source), str(self.folder / "a.png")],
                     ["--cycle", "3601", str(source), str(self.folder / "a.png")],
                     ["--cycle", "1.", str(source), str(self.folder / "a.png")],
                     ["--cycle", "-1", str(source), str(self.folder / "a.png")],
                     ["--cycle", "1", "--aspect", str(source), str(self.folder / "a.png")],
                     ["--cycle"]):
            result = self.convert(*args)
            self.assertEqual(result.returncode, 2, args)
            self.assertIn(b"brackwen-convert: ", result.stderr)
            self.assertFalse((self.folder / "a.png").exists())


if __name__ == "__main__":
    CONVERTER = sys.argv.pop(1)
    unittest.main(verbosity=2)
