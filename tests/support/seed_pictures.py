"""Small ILBM files that take the decoder down every path: plain and ByteRun1 bodies, 1 to 8 and
24 planes, every masking kind, HAM6, HAM8 and EHB, odd chunk layouts, FORM DEEP and deep ILBMs for
the extended reading, and one file per failure of
every reader and of the walk. The fuzzer and the leak loop start from them (fuzz/make-seeds writes
them), and the product fuzz mutates them. Deterministic: the same bytes every run."""
import random
import struct

from ilbm_writer import CAMG_EHB as EHB, CAMG_HAM as HAM
from ilbm_writer import be32, bmhd, byterun1, camg, chunk, cmap, form, pbm, pchg, planar


def contiguous(width, height, planes, pixel, mask=None):
    """FORM ACBM's ABIT: whole planes one after another, then the mask plane when given."""
    row_bytes = (width + 15) // 16 * 2
    layers = planes + (1 if mask else 0)
    data = bytearray(layers * height * row_bytes)
    for y in range(height):
        for x in range(width):
            bits = pixel(x, y)
            for p in range(layers):
                on = (bits >> p) & 1 if p < planes else mask(x, y)
                if on:
                    data[(p * height + y) * row_bytes + x // 8] |= 0x80 >> (x % 8)
    return bytes(data)


def runs(records, nibbles):
    """RGBN (nibbles) or RGB8 BODY records (r, g, b, genlock, count); a count beyond the record's
    own bits goes into the UBYTE, or the UWORD, that follows a count of 0."""
    out = bytearray()
    limit = 7 if nibbles else 127
    for r, g, b, genlock, count in records:
        bits = count if 1 <= count <= limit else 0
        if nibbles:
            out += bytes([(r & 0xF0) | g >> 4, (b & 0xF0) | (8 if genlock else 0) | bits])
        else:
            out += bytes([r, g, b, (0x80 if genlock else 0) | bits])
        if not bits:
            out += bytes([count]) if 1 <= count <= 255 else b"\0" + count.to_bytes(2, "big")
    return bytes(out)


def extended_forms(rng):
    """The extended reading's forms: PBM, ACBM and RGB8/RGBN pictures, plain and broken."""
    out = {}
    for width, compression in ((5, 0), (5, 1), (8, 1)):
        rows = [[rng.randrange(16) for _ in range(width)] for _ in range(3)]
        out[f"pbm-{width}-{'byterun1' if compression else 'plain'}"] = pbm(width, 3, rows, palette(16, rng),
                                                                            compression)
    for planes, mode in ((4, None), (6, HAM), (6, EHB), (24, None)):
        values = [[rng.getrandbits(planes) for _ in range(19)] for _ in range(4)]
        chunks = [bmhd(19, 4, planes)]
        if planes < 24:
            chunks.append(cmap(palette(1 << min(planes, 5), rng)))
        if mode is not None:
            chunks.append(camg(mode))
        chunks.append(chunk(b"ABIT", contiguous(19, 4, planes, lambda x, y: values[y][x])))
        out[f"acbm-{planes}{'-ham' if mode == HAM else '-ehb' if mode == EHB else ''}"] = form(
            chunks, form_type=b"ACBM")
    masked = contiguous(20, 3, 3, lambda x, y: x % 8, mask=lambda x, y: (x + y) & 1)
    out["acbm-mask"] = form([bmhd(20, 3, 3, 1), cmap(palette(8, rng)), chunk(b"ABIT", masked)],
                            form_type=b"ACBM")
    out["acbm-short"] = form([bmhd(20, 3, 3), cmap(palette(8, rng)), chunk(b"ABIT", masked[:13])],
                             form_type=b"ACBM")
    records = [(255, 0, 0, False, 3), (0, 255, 0, False, 9), (0, 0, 255, True, 200),
               (9, 9, 9, False, 400), (1, 2, 3, False, 0)]
    for name, nibbles, planes in (("rgbn", True, 13), ("rgb8", False, 25)):
        body = runs(records[:4], nibbles)
        out[name] = form([bmhd(23, 11, planes, 0, 4), chunk(b"BODY", body)], form_type=name.upper().encode())
        out[name + "-no-pixels"] = form([bmhd(23, 11, planes, 0, 4), chunk(b"BODY", runs(records, nibbles))],
                                        form_type=name.upper().encode())
        out[name + "-cut"] = form([bmhd(23, 11, planes, 0, 4), chunk(b"BODY", body[:-1], declared=len(body) + 40)],
                                  form_type=name.upper().encode())
    return out


def palette(count, rng):
    return [(rng.randrange(256), rng.randrange(256), rng.randrange(256)) for _ in range(count)]


def picture(width, height, planes, compression=0, masking=0, mode=None, colours=None, rng=None,
            extra=(), packed_override=None):
    rng = rng or random.Random(width * 7919 + height * 31 + planes)
    pixel_bits = planes if planes <= 24 else 24
    values = [[rng.getrandbits(pixel_bits) for _ in range(width)] for _ in range(height)]
    data = planar(width, height, planes, masking, lambda x, y: values[y][x])
    if compression == 1:
        data = packed_override if packed_override is not None else byterun1(data)
    chunks = [bmhd(width, height, planes, masking, compression)]
    if colours is None:
        colours = 0 if planes >= 24 else min(1 << planes, 256)
    if colours:
        chunks.append(cmap(palette(colours, rng)))
    if mode is not None:
        chunks.append(camg(mode))
    chunks.extend(extra)
    chunks.append(chunk(b"BODY", data))
    return form(chunks)


def seeds():
    rng = random.Random(1985)
    out = {}
    for planes in list(range(1, 9)) + [24]:
        for compression in (0, 1):
            name = f"planes{planes:02d}-{'byterun1' if compression else 'plain'}"
            out[name] = picture(17, 3, planes, compression)
    for masking in (1, 2, 3):
        for compression in (0, 1):
            out[f"mask{masking}-{'byterun1' if compression else 'plain'}"] = picture(
                20, 4, 4, compression, masking)
    out["mask1-24planes"] = picture(5, 2, 24, 1, 1)
    out["ham6"] = picture(33, 3, 6, 1, mode=HAM, colours=16)
    out["ham6-plain"] = picture(21, 2, 6, 0, mode=HAM, colours=16)
    out["ham5"] = picture(19, 2, 5, 1, mode=HAM, colours=16)
    out["ham7"] = picture(18, 2, 7, 0, mode=HAM, colours=16)
    out["ham8"] = picture(34, 3, 8, 1, mode=HAM, colours=64)
    out["ham8-few-colours"] = picture(17, 2, 8, 0, mode=HAM, colours=3)
    out["ehb"] = picture(33, 3, 6, 1, mode=EHB, colours=32)
    out["ehb-8planes"] = picture(17, 2, 8, 0, mode=EHB, colours=64)
    out["ehb-and-ham"] = picture(16, 2, 6, 0, mode=HAM | EHB, colours=32)
    out["ham-24planes"] = picture(3, 2, 24, 0, mode=HAM)
    out["deep32"] = picture(4, 2, 32, 1)
    out["planes12"] = picture(9, 2, 12, 0, colours=256)
    out["width1"] = picture(1, 5, 3, 1)
    out["width16"] = picture(16, 2, 2, 0)
    out["compression2"] = picture(16, 2, 4, 2)
    out["no-cmap"] = picture(10, 2, 4, 0, colours=0)
    out["cmap-too-small"] = picture(10, 2, 4, 0, colours=3)
    out["cmap-odd-length"] = form([bmhd(8, 1, 2), chunk(b"CMAP", bytes(range(13))),
                                   chunk(b"BODY", planar(8, 1, 2, 0, lambda x, y: x % 4))])
    out["cmap-empty"] = form([bmhd(8, 1, 4), chunk(b"CMAP", b""),
                              chunk(b"BODY", planar(8, 1, 4, 0, lambda x, y: x))])
    out["two-cmaps"] = form([bmhd(8, 1, 1), cmap(palette(2, rng)), cmap(palette(5, rng)),
                             chunk(b"BODY", planar(8, 1, 1, 0, lambda x, y: x & 1))])
    out["two-bodies"] = form([bmhd(8, 2, 1), cmap(palette(2, rng)),
                              chunk(b"BODY", planar(8, 2, 1, 0, lambda x, y: x & 1)),
                              bmhd(24, 1, 24),
                              chunk(b"BODY", planar(24, 1, 24, 0, lambda x, y: x * 99991))])
    out["deep-then-palette"] = form([cmap(palette(2, rng)), bmhd(5, 2, 24),
                                     chunk(b"BODY", planar(5, 2, 24, 0, lambda x, y: x * 70001 + y)),
                                     bmhd(17, 2, 4), chunk(b"BODY", planar(17, 2, 4, 0, lambda x, y: x))])
    out["cmap-300-entries"] = form([bmhd(9, 2, 8), cmap(palette(300, rng)),
                                    chunk(b"BODY", planar(9, 2, 8, 0, lambda x, y: 255 - x))])
    # Larger than the reader's 64 KiB buffer, behind a skipped chunk: the direct block read.
    out["large-plain-after-skip"] = form([bmhd(320, 256, 7), cmap(palette(128, rng)),
                                          chunk(b"ANNO", b"x" * 101),
                                          chunk(b"BODY", planar(320, 256, 7, 0, lambda x, y: (x // 8 + y) & 127))])
    # A skip past everything the reader holds, then a body read mostly straight from the file.
    out["long-skip-then-large-body"] = form([bmhd(640, 256, 8), chunk(b"ANNO", b"y" * 70001),
                                             chunk(b"BODY", planar(640, 256, 8, 0, lambda x, y: (x ^ y) & 255))])
    out["body-before-bmhd"] = form([chunk(b"BODY", bytes(range(40))), bmhd(6, 2, 3),
                                    cmap(palette(8, rng))])
    out["camg-before-bmhd"] = form([camg(HAM), bmhd(8, 1, 6), cmap(palette(16, rng)),
                                    chunk(b"BODY", planar(8, 1, 6, 0, lambda x, y: x * 9))])
    out["anno-odd"] = form([chunk(b"ANNO", b"made by hand!"), bmhd(8, 1, 2),
                            cmap(palette(4, rng)), chunk(b"GRAB", be32(0)),
                            chunk(b"BODY", planar(8, 1, 2, 0, lambda x, y: x % 4))])
    out["bmhd-21"] = form([chunk(b"BMHD", struct.pack(">HHHHBBBBHBBHH", 8, 1, 0, 0, 1, 0, 0, 0,
                                                        0, 1, 1, 8, 1) + b"\0"),
                           chunk(b"BODY", b"\xf0\x00")])
    out["bmhd-22"] = form([chunk(b"BMHD", struct.pack(">HHHHBBBBHBBHH", 8, 1, 0, 0, 1, 0, 0, 0,
                                                        0, 1, 1, 8, 1) + b"\0\0"),
                           chunk(b"BODY", b"\xf0\x00")])
    out["short-plain-body"] = form([bmhd(20, 4, 3), cmap(palette(8, rng)),
                                    chunk(b"BODY", bytes(range(17)))])
    out["long-plain-body"] = form([bmhd(8, 1, 1), cmap(palette(2, rng)), chunk(b"BODY", bytes(30))])
    out["empty-plain-body"] = form([bmhd(8, 3, 2), chunk(b"BODY", b"")])
    out["short-masked-body"] = form([bmhd(16, 3, 2, 1, 0), chunk(b"BODY", bytes(range(10)))])
    packed = byterun1(planar(32, 2, 2, 0, lambda x, y: (x ^ y) & 3))
    out["packed-crosses-chunk"] = form([bmhd(32, 2, 2, 0, 1),
                                        chunk(b"BODY", packed[: len(packed) // 2], pad=False),
                                        packed[len(packed) // 2:]])
    out["packed-spare-bytes"] = form([bmhd(16, 1, 1, 0, 1), cmap(palette(2, rng)),
                                      chunk(b"BODY", b"\x01\xaa\x55" + b"ANNO" + be32(2) + b"hi")])
    out["packed-runs"] = form([bmhd(64, 2, 1, 0, 1),
                               chunk(b"BODY", b"\x80\x81\x11\x7f" + bytes(range(128)) +
                                     b"\xff\x22\x00\x33\x80\x9c\x44")])
    out["form-length-short"] = form([bmhd(8, 1, 1), chunk(b"BODY", b"\xff\x00")], length=4)
    out["form-length-long"] = form([bmhd(8, 1, 1), chunk(b"BODY", b"\xff\x00")], length=0xFFFFFFF0)
    out["form-stray-bytes"] = form([bmhd(8, 1, 1), chunk(b"BODY", b"\xff\x00"), b"\0" * 7])
    out["skip-huge-chunk"] = form([bmhd(8, 1, 1), chunk(b"BODY", b"\xff\x00"),
                                   chunk(b"XTRA", b"abc", declared=0xFFFFFFFF)])
    out["only-type"] = form([])
    out["not-ilbm"] = form([bmhd(8, 1, 1)], form_type=b"PBM ")
    out["list-container"] = form([], form_id=b"LIST")
    out["big-header-short-body"] = form([bmhd(4000, 3000, 8, 0, 0), chunk(b"BODY", bytes(64))])
    out.update(extended_forms(rng))
    out.update(extended_seeds())
    out.update(line_palette_seeds(rng))
    return out


def deep_form(width, height, elements, compression, body, extra=(), location=None):
    """A FORM DEEP: DGBL, DPEL (type, depth pairs), DLOC when given, extra chunks, the DBOD."""
    chunks = [chunk(b"DGBL", struct.pack(">HHHBB", width, height, compression, 1, 1)),
              chunk(b"DPEL", be32(len(elements)) +
                    b"".join(struct.pack(">HH", t, d) for t, d in elements))]
    if location is not None:
        chunk_data = struct.pack(">HHHH", *location)
        chunks.append(chunk(b"DLOC", chunk_data))
    chunks.extend(extra)
    chunks.append(chunk(b"DBOD", body))
    return form(chunks, form_type=b"DEEP")


def deep_runs(pixels, size):
    """Runs of whole pixels (size bytes each): repeats of 2 to 128, literals of up to 128."""
    out = bytearray()
    count = len(pixels) // size
    at = lambda i: pixels[i * size:(i + 1) * size]
    i = 0
    while i < count:
        run = 1
        while i + run < count and run < 128 and at(i + run) == at(i):
            run += 1
        if run >= 2:
            out += bytes([257 - run]) + at(i)
            i += run
            continue
        start = i
        while i < count and i - start < 128 and not (i + 1 < count and at(i) == at(i + 1)):
            i += 1
        out += bytes([i - start - 1]) + pixels[start * size:i * size]
    return bytes(out)


TVDC_STEPS = [0, 1, -1, 2, -2, 4, -4, 8, -8, 16, -16, 32, -32, 64, -64, 128]


def deep_deltas(width, height, element_count, rng, steps=TVDC_STEPS):
    """A TVDC-coded DBOD (compression 5) of drawn codes: per row, one line an element, each a
    whole number of bytes of 4-bit codes through `steps`, where a code of step 0 takes the next
    code as its repeat count less one. Every line ends at exactly `width` values."""
    out = bytearray()
    for _ in range(height * element_count):
        codes, x = [], 0
        while x < width:
            k = rng.randrange(16)
            codes.append(k)
            if steps[k] == 0:
                repeat = rng.randrange(min(16, width - x))
                codes.append(repeat)
                x += repeat + 1
            else:
                x += 1
        codes += [0] * (len(codes) % 2)
        out += bytes(codes[i] << 4 | codes[i + 1] for i in range(0, len(codes), 2))
    return bytes(out)


def extended_seeds():
    """Pictures only the extended reading reads: FORM DEEP of every coding and layout kind, and
    deep ILBMs of 9 to 64 planes."""
    rng = random.Random(1991)
    out = {}
    rgb = [(1, 8), (2, 8), (3, 8)]
    rgba = rgb + [(4, 8)]
    for name, elements in [("rgb", rgb), ("rgba", rgba), ("argb17", [(17, 8)] + rgb),
                           ("rgb16", [(1, 16), (2, 16), (3, 16)]), ("rgb565", [(1, 5), (2, 6), (3, 5)]),
                           ("grey1", [(1, 1)]), ("rgb-z", rgb + [(10, 16)])]:
        size = (sum(d for _, d in elements) + 7) // 8
        pixels = bytearray()
        for i in range(13 * 3):
            pixels += bytes(rng.randrange(256) for _ in range(size)) if i % 3 == 0 or not pixels \
                else pixels[-size:]
        out[f"deep-{name}-plain"] = deep_form(13, 3, elements, 0, bytes(pixels))
        out[f"deep-{name}-runs"] = deep_form(13, 3, elements, 1, deep_runs(bytes(pixels), size))
    deltas = b"".join(struct.pack(">h", d) for d in TVDC_STEPS)
    out["deep-tvdc"] = deep_form(9, 2, rgba, 5, bytes(rng.randrange(256) for _ in range(40)),
                                 extra=[chunk(b"TVDC", deltas)])
    out["deep-location"] = deep_form(64, 48, rgb, 1, b"\xf1\x10\x20\x30\x00\x01\x02\x03",
                                     location=(5, 3, 7, 9))
    out["deep-run-129"] = deep_form(130, 1, [(1, 8)], 1, b"\x80\x55\x00\xaa")
    out["deep-short-body"] = deep_form(8, 4, rgba, 1, b"\xfe\x01\x02\x03\x04")
    out["deep-jpeg"] = deep_form(4, 4, rgb, 4, bytes(16))
    out["deep-cmyk"] = deep_form(2, 2, [(6, 8), (7, 8), (5, 8), (8, 8)], 0, bytes(16))
    out["deep-body-first"] = form([chunk(b"DBOD", bytes(12)),
                                   chunk(b"DGBL", struct.pack(">HHHBB", 2, 2, 0, 1, 1))],
                                  form_type=b"DEEP")
    for planes in (9, 10, 12, 15, 16, 18, 21, 27, 30, 32, 36, 48, 64):
        for compression in (0, 1):
            name = f"ilbm{planes}-{'byterun1' if compression else 'plain'}"
            out[name] = picture(11, 2, planes, compression, colours=0)
    out["ilbm12-masked"] = picture(11, 2, 12, 1, 1, colours=0)
    out["ilbm32-masked"] = picture(11, 2, 32, 0, 1, colours=0)
    out["ilbm10-full-cmap"] = picture(9, 2, 10, 0, colours=1024)
    out["ilbm12-small-cmap"] = picture(9, 2, 12, 1, colours=16)
    out["ilbm10-transparent"] = picture(9, 2, 10, 0, 2, colours=1024)
    return out


def line_palette_seeds(rng):
    """Pictures with per-line palettes (read with the extended reading on): PCHG small and big,
    plain and Huffman-packed, from above the picture's top; SHAM a slice a row and every two rows;
    CTBL of 16 and 32 colours a row; BEAM; PCHG beside SHAM."""
    def words(count, salt):
        return b"".join(struct.pack(">H", (salt * 7 + i * 3) & 0xFFF) for i in range(count))

    small = {-1: [(0, 0xF00), (17, 0x0F0)], 1: [(3, 0x00F), (31, 0x123)], 4: [(2, 0xABC)]}
    big = {0: [(0, 10, 20, 30), (1, 255, 0, 0), (40, 0, 255, 0)], 2: [(5, 1, 2, 3), (300, 9, 9, 9)], 3: [(63, 7, 7, 7)]}
    out = {}
    for huffman in (False, True):
        suffix = "-huffman" if huffman else "-plain"
        out["pchg-small" + suffix] = picture(24, 6, 5, 1, colours=32, rng=rng,
                                             extra=[pchg(small, start=-1, huffman=huffman)])
        out["pchg-big-ham8" + suffix] = picture(18, 5, 8, 0, mode=HAM, colours=64, rng=rng,
                                                extra=[pchg(big, big=True, huffman=huffman)])
    out["pchg-ehb"] = picture(20, 6, 6, 1, mode=EHB, colours=32, rng=rng, extra=[pchg(small, start=-1)])
    out["sham-row-a-slice"] = picture(20, 6, 6, 1, mode=HAM, colours=16, rng=rng,
                                      extra=[chunk(b"SHAM", b"\0\0" + b"".join(words(16, i) for i in range(6)))])
    out["sham-lace"] = picture(20, 7, 6, 0, mode=HAM | 0x4, colours=16, rng=rng,
                               extra=[chunk(b"SHAM", b"\0\0" + b"".join(words(16, i) for i in range(2)))])
    out["ctbl-16"] = picture(20, 4, 6, 1, mode=HAM, colours=16, rng=rng,
                             extra=[chunk(b"CTBL", b"".join(words(16, i) for i in range(4)))])
    out["ctbl-32-ehb"] = picture(20, 4, 6, 0, mode=EHB, colours=32, rng=rng,
                                 extra=[chunk(b"CTBL", b"".join(words(32, i) for i in range(4)))])
    out["beam"] = picture(20, 4, 5, 1, colours=32, rng=rng,
                          extra=[chunk(b"BEAM", b"".join(words(16, i) for i in range(4)))])
    out["pchg-and-sham"] = picture(20, 6, 6, 1, mode=HAM, colours=16, rng=rng,
                                   extra=[chunk(b"SHAM", b"\0\0" + words(16, 1) * 6), pchg(small, start=-1)])
    return out


def failures():
    """One file per failure the walk and each reader can report."""
    good_bmhd = bmhd(16, 2, 4)
    out = {
        "fail-empty": b"",
        "fail-form-bytes": b"FO",
        "fail-not-iff": b"RIFF" + be32(4) + b"WAVE",
        "fail-form-length": b"FORM\0\0",
        "fail-form-type": b"FORM" + be32(4) + b"IL",
        "fail-form-type-other": form([], form_type=b"8SVX"),
        "fail-chunk-id": form([good_bmhd], length=200) + b"BO",
        "fail-chunk-length": form([good_bmhd], length=200) + b"BODY\0\0",
        "fail-bmhd-short": form([chunk(b"BMHD", b"\0" * 10)], length=100),
        "fail-bmhd-zero": form([bmhd(0, 2, 4)]),
        "fail-cmap-short": form([good_bmhd, chunk(b"CMAP", b"\1\2\3", declared=48)]),
        "fail-cmap-huge": form([good_bmhd, chunk(b"CMAP", b"\1\2", declared=0xFFFFFFFF)]),
        "fail-camg-short": form([good_bmhd, chunk(b"CAMG", b"\0\0", declared=4)]),
        "fail-body-short": form([good_bmhd, chunk(b"BODY", b"\0" * 10, declared=16)]),
        "fail-body-huge": form([good_bmhd, chunk(b"BODY", b"\1\2", declared=0xFFFFFFFF)]),
        "fail-packed-control": form([bmhd(16, 2, 4, 0, 1), chunk(b"BODY", b"\x03abcd", pad=False)]),
        "fail-packed-literal": form([bmhd(16, 2, 4, 0, 1), chunk(b"BODY", b"\x10abc")]),
        "fail-packed-repeat": form([bmhd(16, 2, 4, 0, 1), chunk(b"BODY", b"\xf0", pad=False)]),
        "fail-packed-huge": form([bmhd(65535, 65535, 24, 0, 1), chunk(b"BODY", b"\x80")]),
        "fail-rgb-huge": form([bmhd(65535, 65535, 24, 0, 0), chunk(b"BODY", b"\0" * 16)]),
        "fail-after-body": form([good_bmhd, cmap([(1, 2, 3)] * 16),
                                 chunk(b"BODY", planar(16, 2, 4, 0, lambda x, y: x)),
                                 chunk(b"CAMG", b"\0", declared=4)]),
    }
    return out
