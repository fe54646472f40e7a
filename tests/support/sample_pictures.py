"""The sample pictures of samples/ and the colours each must show, built from those colours: palette
pictures stored plain and ByteRun1-packed, HAM6, HAM8, Extra-Half-Brite and 24-plane. Written by
scripts/make-samples; the end-to-end tests open them and compare the screen with their colours."""
import math

from ilbm_writer import CAMG_EHB, CAMG_HAM, ilbm


# ------------------------------------------------ the colours a picture shows

def palette_rgb(pixel_rows, colour_map):
    return [[colour_map[v & 0xFF] for v in row] for row in pixel_rows]


def deep_rgb(pixel_rows):
    return [[(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF) for v in row] for row in pixel_rows]


def ehb_rgb(pixel_rows, colour_map):
    out = []
    for row in pixel_rows:
        line = []
        for v in row:
            r, g, b = colour_map[v & 31]
            line.append((r >> 1, g >> 1, b >> 1) if v & 32 else (r, g, b))
        out.append(line)
    return out


def ham_rgb(pixel_rows, colour_map, planes):
    """HAM rule: control 0 takes an entry (HAM6 shifts a component with non-zero low nibble left
    by 4), 1 modifies red, 2 blue, 3 green; every row starts from entry 0 as stored."""
    index_bits = planes - 2
    shift = 8 - index_bits
    out = []
    for row in pixel_rows:
        colour = list(colour_map[0])
        line = []
        for v in row:
            index = v & ((1 << index_bits) - 1)
            control = 2 * ((v >> index_bits) & 1) + ((v >> (index_bits + 1)) & 1)
            if control == 0:
                colour = list(colour_map[index])
                if planes == 6:
                    colour = [(c << 4) & 0xFF if c & 0x0F else c for c in colour]
            elif control == 1:
                colour[0] = (index << shift) & 0xFF
            elif control == 2:
                colour[2] = (index << shift) & 0xFF
            else:
                colour[1] = (index << shift) & 0xFF
            line.append(tuple(colour))
        out.append(line)
    return out


# ------------------------------------------------------------ the pictures

def spectrum_map(count):
    colours = []
    for i in range(count):
        hue = i / count
        r = int(127.5 + 127.5 * math.cos(2 * math.pi * hue))
        g = int(127.5 + 127.5 * math.cos(2 * math.pi * (hue - 1 / 3)))
        b = int(127.5 + 127.5 * math.cos(2 * math.pi * (hue - 2 / 3)))
        colours.append((r & 0xF0, g & 0xF0, b & 0xF0))
    return colours


def palette_plain():
    """4 planes, 130 x 80, plain: 16 colour bars over a grey ramp, a white frame."""
    width, height = 130, 80
    colours = spectrum_map(14) + [(0, 0, 0), (255, 255, 255)]
    rows = []
    for y in range(height):
        row = []
        for x in range(width):
            if x in (0, width - 1) or y in (0, height - 1):
                row.append(15)
            elif y < 56:
                row.append(min(13, (x - 1) * 14 // (width - 2)))
            else:
                row.append(14 if (x // 8 + y // 8) % 2 else 15)
        rows.append(row)
    return ilbm(width, height, 4, rows, colours), palette_rgb(rows, colours)


def palette_byterun1():
    """5 planes, 201 x 121, ByteRun1: concentric rings in 32 colours."""
    width, height = 201, 121
    colours = spectrum_map(32)
    rows = [[int(math.hypot(x - 100, y - 60) / 3) % 32 for x in range(width)]
            for y in range(height)]
    return ilbm(width, height, 5, rows, colours, compression=1), palette_rgb(rows, colours)


def ham(planes):
    """HAM6 or HAM8, 150 x 100, ByteRun1: red rises to the right, blue downwards, green in steps;
    each pixel modifies one component, cycling through red, green and blue."""
    width, height = 150, 100
    index_bits = planes - 2
    top = (1 << index_bits) - 1
    entries = 1 << index_bits
    colours = [(0x10 * (i % 16), 0x20 * (i % 8), 0xF0 - 0x10 * (i % 16)) for i in range(entries)]
    colours[0] = (0, 0, 0)
    rows = []
    for y in range(height):
        row = []
        for x in range(width):
            if x % 37 == 0:
                row.append(x // 37 + 1)  # a colour-map entry now and then
                continue
            component = ("red", "green", "blue")[x % 3]
            value = {"red": x * top // (width - 1), "green": (x // 10 + y // 10) % (top + 1),
                     "blue": y * top // (height - 1)}[component]
            control = {"red": 2, "blue": 1, "green": 3}[component]
            row.append(value | (control << index_bits))
        rows.append(row)
    data = ilbm(width, height, planes, rows, colours, camg_word=CAMG_HAM, compression=1)
    return data, ham_rgb(rows, colours, planes)


def ehb():
    """6 planes Extra-Half-Brite, 160 x 100, ByteRun1: 32 colours in the upper half, the same
    at half brightness below."""
    width, height = 160, 100
    colours = spectrum_map(32)
    rows = [[(x * 32 // width) | (32 if y >= height // 2 else 0) for x in range(width)]
            for y in range(height)]
    data = ilbm(width, height, 6, rows, colours, camg_word=CAMG_EHB, compression=1)
    return data, ehb_rgb(rows, colours)


def deep24():
    """24 planes, 99 x 75, ByteRun1: a smooth red-green field with a blue disc."""
    width, height = 99, 75
    rows = []
    for y in range(height):
        row = []
        for x in range(width):
            r = x * 255 // (width - 1)
            g = y * 255 // (height - 1)
            b = 220 if math.hypot(x - 49, y - 37) < 20 else 30
            row.append(r | (g << 8) | (b << 16))
        rows.append(row)
    return ilbm(width, height, 24, rows, compression=1), deep_rgb(rows)


# Name: a function returning (file bytes, rows of (r, g, b) the picture shows, top row first).
SAMPLES = {
    "palette-plain.iff": palette_plain,
    "palette-byterun1.iff": palette_byterun1,
    "ham6.iff": lambda: ham(6),
    "ham8.iff": lambda: ham(8),
    "ehb.iff": ehb,
    "deep24.iff": deep24,
}
