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


def huffman_pack(data):
    """PCHG's Huffman packing of data: (tree words, root last; packed bits, most significant bit
    first). A node's own word is its 1-branch (a backwards link of -2 x the distance in words, or
    a leaf byte), the word below it its 0-branch (a leaf byte | 0x100, or the 0-child itself)."""
    import heapq
    counts = {}
    for b in data:
        counts[b] = counts.get(b, 0) + 1
    heap = [(n, i, b) for i, (b, n) in enumerate(sorted(counts.items()))]
    while len(heap) < 2:
        heap.append((0, len(heap), 1 if heap and heap[0][2] == 0 else 0))
    heapq.heapify(heap)
    order = len(heap)
    while len(heap) > 1:
        a, b = heapq.heappop(heap), heapq.heappop(heap)
        heapq.heappush(heap, (a[0] + b[0], order, (a[2], b[2])))
        order += 1
    words, codes = [], {}

    def place(node, q, path):
        while len(words) < q + 2:
            words.append(0)
        zero, one = node
        if isinstance(zero, int):
            words[q + 1] = zero | 0x100
            codes[zero] = path + "0"
            nxt = q + 2
        else:
            nxt = place(zero, q + 1, path + "0")
        if isinstance(one, int):
            words[q] = one
            codes[one] = path + "1"
        else:
            words[q] = -2 * (nxt - q)
            nxt = place(one, nxt, path + "1")
        return nxt

    del words[place(heap[0][2], 0, ""):]
    bits = "".join(codes[b] for b in data)
    bits += "0" * (-len(bits) % 8)
    return words[::-1], bytes(int(bits[i:i + 8], 2) for i in range(0, len(bits), 8))


def pchg(lines, big=False, start=0, line_count=None, huffman=False):
    """A PCHG chunk: lines maps a row (start or below) to its changes, (register, 0xRGB) for small
    records, (register, red, green, blue) for big ones; Huffman-packed when asked."""
    count = line_count if line_count is not None else (max(lines) - start + 1 if lines else 0)
    mask = bytearray(4 * ((count + 31) // 32))
    records = b""
    for row in sorted(lines):
        k = row - start
        mask[k // 8] |= 0x80 >> (k % 8)
        changes = lines[row]
        if big:
            records += struct.pack(">H", len(changes))
            for reg, red, green, blue in changes:
                records += struct.pack(">HBBBB", reg, 0, red, blue, green)
        else:
            low = [c for c in changes if c[0] < 16]
            high = [c for c in changes if c[0] >= 16]
            records += bytes([len(low), len(high)])
            records += b"".join(struct.pack(">H", (r & 15) << 12 | rgb & 0xFFF) for r, rgb in low + high)
    data = bytes(mask) + records
    total = sum(len(c) for c in lines.values())
    header = struct.pack(">HHhHHHHHI", 1 if huffman else 0, 2 if big else 1, start, count, len(lines), 0, 0, 0,
                         total)
    if huffman:
        tree, bits = huffman_pack(data)
        data = struct.pack(">II", 2 * len(tree), len(data)) + struct.pack(">%dh" % len(tree), *tree) + bits
    return chunk(b"PCHG", header + data)
