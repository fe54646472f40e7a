"""Writes IFF ILBM files from their fields for the scripts and tests (Python 3 standard library
only): chunks with any id, declared length and pad, the FORM with a length override, BMHD, CMAP,
CAMG, interleaved plane rows and the ByteRun1 packer. Able to write broken files on purpose."""
import struct

CAMG_HAM = 0x800
CAMG_EHB = 0x80


def be32(value):
    return struct.pack(">I", value & 0xFFFFFFFF)


def chunk(chunk_id, data, declared=None, pad=None):
    """A chunk holding `data`. declared: the length its header claims instead of len(data); pad:
    whether a pad byte follows (by default, when data is odd)."""
    out = chunk_id + be32(len(data) if declared is None else declared) + data
    if (len(data) % 2 == 1) if pad is None else pad:
        out += b"\0"
    return out


def cut(chunk_id, declared, data):
    """A chunk header declaring `declared` bytes followed by only `data`: the file ends inside it."""
    return chunk(chunk_id, data, declared=declared, pad=False)


def form(chunks, form_type=b"ILBM", length=None, form_id=b"FORM"):
    """A FORM holding `chunks` (bytes, or a list of them) after its type; `length` overrides the
    FORM length (for files that end before the FORM does, or go on behind it)."""
    if not isinstance(chunks, (bytes, bytearray)):
        chunks = b"".join(chunks)
    data = form_type + chunks
    return form_id + be32(len(data) if length is None else length) + data


def bmhd(width, height, planes, masking=0, compression=0, x=0, y=0, pad=0, trans=0,
         aspect=(1, 1), page=(320, 256)):
    """The BMHD chunk with all thirteen fields (16-bit fields unsigned as stored)."""
    return chunk(b"BMHD", struct.pack(">HHHHBBBBHBBHH", width, height, x & 0xFFFF, y & 0xFFFF,
                                      planes, masking, compression, pad, trans, aspect[0],
                                      aspect[1], page[0] & 0xFFFF, page[1] & 0xFFFF))


def cmap(entries):
    return chunk(b"CMAP", bytes(c for rgb in entries for c in rgb))


def camg(word):
    return chunk(b"CAMG", be32(word))


def byterun1(row):
    """Packs bytes: literal runs of up to 128 bytes, repeats of 3 to 128 bytes."""
    out = bytearray()
    i = 0
    while i < len(row):
        run = 1
        while i + run < len(row) and run < 128 and row[i + run] == row[i]:
            run += 1
        if run >= 3:
            out += bytes([257 - run, row[i]])
            i += run
            continue
        start = i
        while i < len(row) and i - start < 128:
            if i + 2 < len(row) and row[i] == row[i + 1] == row[i + 2]:
                break
            i += 1
        out += bytes([i - start - 1]) + bytes(row[start:i])
    return bytes(out)


def plane_rows(values, width, planes):
    """Interleaved plane rows of one picture row whose pixels hold `values` (bit p: plane p)."""
    words = (width + 15) // 16
    rows = []
    for plane in range(planes):
        row = bytearray(2 * words)
        for x, value in enumerate(values):
            if (value >> plane) & 1:
                row[x // 8] |= 0x80 >> (x % 8)
        rows.append(bytes(row))
    return rows


def planar(width, height, planes, masking, pixel):
    """A plain BODY, top row first: pixel(x, y) gives the value whose bit p is plane p; with
    masking 1 each row carries a mask plane with every pixel set."""
    mask = 1 << planes if masking == 1 else 0
    count = planes + (1 if masking == 1 else 0)
    body = bytearray()
    for y in range(height):
        for row in plane_rows([pixel(x, y) & ((1 << planes) - 1) | mask for x in range(width)],
                              width, count):
            body += row
    return bytes(body)


def ilbm(width, height, planes, pixel_rows, colour_map=None, camg_word=None, compression=0,
         masking=0, x=0, y=0, pad=0, trans=0, aspect=(10, 11), page=None, extra=()):
    """A whole picture. pixel_rows: top row first, each a list of plane values (palette index plus
    control bits, or 0xBBGGRR for 24 planes); the BODY is packed when compression is 1. extra:
    chunks placed before the BODY."""
    count = planes + (1 if masking == 1 else 0)
    mask = 1 << planes if masking == 1 else 0
    body = bytearray()
    for values in pixel_rows:
        for row in plane_rows([v | mask for v in values], width, count):
            body += byterun1(row) if compression == 1 else row
    chunks = [bmhd(width, height, planes, masking, compression, x, y, pad, trans, aspect,
                   page or (width, height))]
    if colour_map:
        chunks.append(cmap(colour_map))
    if camg_word is not None:
        chunks.append(camg(camg_word))
    chunks.extend(extra)
    chunks.append(chunk(b"BODY", bytes(body)))
    return form(chunks)


def pbm(width, height, pixel_rows, colour_map, compression=0, aspect=(10, 11)):
    """A FORM PBM picture (PC Deluxe Paint): one byte a pixel, each row padded to an even length
    and, when compression is 1, packed as one ByteRun1 unit with its pad byte."""
    body = bytearray()
    for values in pixel_rows:
        row = bytes(values) + (b"\0" if width % 2 else b"")
        body += byterun1(row) if compression == 1 else row
    chunks = [bmhd(width, height, 8, 0, compression, 0, 0, 0, 0, aspect, (width, height)),
              cmap(colour_map), chunk(b"BODY", bytes(body))]
    return form(chunks, form_type=b"PBM ")
