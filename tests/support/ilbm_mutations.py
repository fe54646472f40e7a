"""The product fuzz's inputs: base files (the sample pictures and the seed pictures) and a few
mutations of one, drawn from a random generator (byte flips, chunk lengths made huge, zero, odd or
past the end, truncation, duplicated and reordered chunks, BMHD fields at their extremes, CMAP
lengths odd or huge). Python 3 standard library only; the same seed and index give the same file
and the same description every run."""
import random
import struct
from pathlib import Path

import seed_pictures
from ilbm_writer import be32

HEADER_FIELDS = [  # (name, offset in the BMHD data, struct format)
    ("width", 0, ">H"), ("height", 2, ">H"), ("x", 4, ">H"), ("y", 6, ">H"),
    ("bitplanes", 8, "B"), ("masking", 9, "B"), ("compression", 10, "B"), ("pad", 11, "B"),
    ("transColour", 12, ">H"), ("xAspect", 14, "B"), ("yAspect", 15, "B"),
    ("pageWidth", 16, ">H"), ("pageHeight", 18, ">H"),
]
EXTREMES_16 = [0, 1, 2, 3, 15, 16, 17, 0x7FFF, 0x8000, 0x8001, 0xFFFE, 0xFFFF]
EXTREMES_8 = [0, 1, 2, 3, 5, 6, 7, 8, 9, 12, 23, 24, 25, 31, 32, 33, 0x7F, 0x80, 0xFE, 0xFF]
HUGE_LENGTHS = [0xFFFFFFFF, 0xFFFFFFFE, 0x80000000, 0x7FFFFFFF, 0x7FFFFFFE, 0x40000000,
                0x20000001, 0x10000000, 0x01000000]


class Chunk:
    """A chunk found by walking the FORM: where its header starts, its id and declared length."""

    def __init__(self, start, chunk_id, length):
        self.start, self.id, self.length = start, chunk_id, length

    @property
    def data_start(self):
        return self.start + 8

    def end(self, size):
        """Where the chunk and its pad byte end, within a file of `size` bytes."""
        return min(size, self.data_start + self.length + (self.length & 1))


def walk(data):
    """The chunks of a FORM file in order, as far as their headers lie within the file."""
    chunks = []
    if len(data) < 12 or data[:4] != b"FORM":
        return chunks
    position = 12
    while position + 8 <= len(data):
        length = struct.unpack(">I", data[position + 4:position + 8])[0]
        chunks.append(Chunk(position, bytes(data[position:position + 4]), length))
        position += 8 + length + (length & 1)
    return chunks


def set_form_length(data, length):
    if len(data) >= 8 and data[:4] == b"FORM":
        data[4:8] = be32(length)


def fit_form(data, rng):
    """Mostly the FORM length made to fit the file again after a change of its size."""
    if rng.random() < 0.8:
        set_form_length(data, max(0, len(data) - 8))


# -------------------------------------------------------------------- the mutations
# Each takes the file (a bytearray) and the generator, changes the file and returns what it did.

def flip_bytes(data, rng):
    if not data:
        data += bytes([rng.randrange(256)])
        return "one byte added to an empty file"
    count = rng.choice([1, 1, 2, 3, 5, 8])
    # Most of a file is its body: half the flips go to the first 64 bytes, the headers.
    span = len(data) if rng.random() < 0.5 else min(len(data), 64)
    places = []
    for _ in range(count):
        at = rng.randrange(span)
        if rng.random() < 0.5:
            data[at] ^= 1 << rng.randrange(8)
        else:
            data[at] = rng.randrange(256)
        places.append(at)
    return "bytes changed at " + ",".join(map(str, places))


def chunk_length(data, rng):
    chunks = walk(data)
    if not chunks:
        return flip_bytes(data, rng)
    target = rng.choice(chunks + [None])  # None: the FORM's own length
    at = 4 if target is None else target.start + 4
    old = struct.unpack(">I", data[at:at + 4])[0]
    after = len(data) - (8 if target is None else target.data_start)
    kind = rng.choice(["huge", "zero", "odd", "past the end", "large"])
    if kind == "huge":
        new = rng.choice(HUGE_LENGTHS)
    elif kind == "zero":
        new = 0
    elif kind == "odd":
        new = max(0, old + rng.choice([-3, -1, 1, 3])) | 1
    elif kind == "past the end":
        new = after + rng.randrange(1, 65)
    else:  # what a 64-bit decoder places and a 32-bit process may not: 0.5 to 2 GB
        new = rng.randrange(0x20000000, 0x80000000)
    data[at:at + 4] = be32(new)
    name = "FORM" if target is None else target.id.decode("latin-1")
    return f"{name} length {old} -> {new} ({kind})"


def truncate(data, rng):
    if len(data) <= 1:
        data[:] = b""
        return "cut to nothing"
    chunks = walk(data)
    if chunks and rng.random() < 0.5:
        # Near a chunk's start: in its header, or just into its data.
        target = rng.choice(chunks)
        at = min(len(data) - 1, max(0, target.start + rng.randrange(-2, 12)))
    else:
        at = rng.randrange(len(data))
    del data[at:]
    if rng.random() < 0.5:
        fit_form(data, rng)
    return f"cut at {at}"


def duplicate_chunk(data, rng):
    chunks = walk(data)
    if not chunks:
        return flip_bytes(data, rng)
    source = rng.choice(chunks)
    copy = bytes(data[source.start:source.end(len(data))])
    at = rng.choice([c.start for c in chunks] + [source.end(len(data)), len(data)])
    data[at:at] = copy
    fit_form(data, rng)
    return f"{source.id.decode('latin-1')} at {source.start} copied to {at}"


def reorder_chunks(data, rng):
    chunks = walk(data)
    if len(chunks) < 2:
        return duplicate_chunk(data, rng)
    pieces = [bytes(data[c.start:c.end(len(data))]) for c in chunks]
    tail = bytes(data[chunks[-1].end(len(data)):])
    order = list(range(len(pieces)))
    if rng.random() < 0.5:
        i, j = rng.sample(order, 2)
        order[i], order[j] = order[j], order[i]
        how = f"chunks {i} and {j} swapped"
    else:
        i = rng.randrange(len(order))
        order.insert(rng.choice([0, len(order)]), order.pop(i))
        how = f"chunk {i} moved to {'the front' if order[0] == i else 'the end'}"
    data[chunks[0].start:] = b"".join(pieces[k] for k in order) + tail
    return how


def header_extreme(data, rng):
    headers = [c for c in walk(data) if c.id == b"BMHD" and c.data_start + 20 <= len(data)]
    if not headers:
        return flip_bytes(data, rng)
    header = rng.choice(headers)
    changes = []
    for _ in range(rng.choice([1, 1, 2, 3])):
        name, offset, form = rng.choice(HEADER_FIELDS)
        value = rng.choice(EXTREMES_16 if form == ">H" else EXTREMES_8)
        at = header.data_start + offset
        data[at:at + struct.calcsize(form)] = struct.pack(form, value)
        changes.append(f"{name}={value}")
    return "BMHD " + " ".join(changes)


def colour_map_length(data, rng):
    maps = [c for c in walk(data) if c.id == b"CMAP"]
    if not maps:
        # A colour map of its own, odd or huge, behind the first chunk.
        chunks = walk(data)
        at = chunks[0].end(len(data)) if chunks else len(data)
        size = rng.choice([1, 2, 4, 5, 7, 47, 49, 767, 769])
        data[at:at] = b"CMAP" + be32(size) + bytes(rng.randrange(256) for _ in range(size)) + \
            (b"\0" if size & 1 else b"")
        fit_form(data, rng)
        return f"CMAP of {size} bytes inserted at {at}"
    target = rng.choice(maps)
    kind = rng.choice(["odd data", "odd length", "huge", "large", "empty"])
    at = target.start + 4
    if kind == "odd data":
        # The bytes really there: one or two more or fewer, the length saying so.
        end = target.end(len(data))
        body = bytes(data[target.data_start:min(len(data), target.data_start + target.length)])
        delta = rng.choice([-2, -1, 1, 2])
        body = body[:len(body) + delta] if delta < 0 else body + bytes(rng.randrange(256)
                                                                     for _ in range(delta))
        data[target.start:end] = b"CMAP" + be32(len(body)) + body + (b"\0" if len(body) & 1 else b"")
        fit_form(data, rng)
        return f"CMAP data {delta:+d} bytes"
    new = {"odd length": max(1, target.length + rng.choice([-2, -1, 1, 2])),
           "huge": rng.choice(HUGE_LENGTHS),
           "large": rng.randrange(0x20000000, 0x80000000),
           "empty": 0}[kind]
    data[at:at + 4] = be32(new)
    return f"CMAP length {target.length} -> {new} ({kind})"


MUTATIONS = [  # (mutation, weight)
    (flip_bytes, 5), (chunk_length, 3), (truncate, 2), (duplicate_chunk, 2),
    (reorder_chunks, 2), (header_extreme, 4), (colour_map_length, 2),
]


def mutate(base, seed, index):
    """The file of this seed and index mutated from `base`, and what was done to it."""
    rng = random.Random(f"brackwen-fuzz-viewer/{seed}/{index}")
    data = bytearray(base)
    done = []
    for _ in range(rng.choice([1, 1, 2, 2, 3])):
        mutation = rng.choices([m for m, _ in MUTATIONS], [w for _, w in MUTATIONS])[0]
        done.append(f"{mutation.__name__}: {mutation(data, rng)}")
    return bytes(data), done


def base_files(samples_dir):
    """(samples, generated): the sample pictures in samples_dir and the seed pictures with the
    failures, each a sorted list of (name, bytes)."""
    samples = sorted((p.name, p.read_bytes()) for p in Path(samples_dir).glob("*.iff"))
    generated = dict(seed_pictures.seeds())
    generated.update(seed_pictures.failures())
    return samples, sorted(generated.items())


def pick_base(samples, generated, seed, index):
    """(name, bytes) of the base file for this seed and index, from two lists of such pairs: the
    few sample pictures, drawn as often as the many small generated ones together."""
    rng = random.Random(f"brackwen-fuzz-viewer/{seed}/{index}/base")
    return rng.choice(samples if rng.random() < 0.4 else generated)
