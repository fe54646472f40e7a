"""Pictures of any size, up to the largest the 32-bit viewer holds, as ByteRun1 files of a few
megabytes: blocks of one plane value, so every plane row packs into a few repeat runs, and the
colour of each pixel follows from its place without holding the picture."""
from ilbm_writer import bmhd as bmhd_chunk, chunk, cmap, form


def bmhd(width, height, planes, compression=0, masking=0):
    """A BMHD chunk with its page size taken from the picture's."""
    return bmhd_chunk(width, height, planes, masking, compression,
                      page=(min(width, 0x7FFF), min(height, 0x7FFF)))


def block_picture(width, height, planes, value_of, block=1024, band=32):
    """A ByteRun1 ILBM of any size whose pixel (x, y) holds the plane value
    value_of(x // block, y // band), with `block` a multiple of 8: every plane row is a few repeat
    runs, so even a picture of hundreds of megabytes is a file of a few."""
    row_bytes = 2 * ((width + 15) // 16)
    segment = block // 8
    blocks = (row_bytes + segment - 1) // segment
    encoded = {}
    body = []
    for band_index in range((height + band - 1) // band):
        values = tuple(value_of(bx, band_index) for bx in range(blocks))
        if values not in encoded:
            row = bytearray()
            for plane in range(planes):
                for bx, value in enumerate(values):
                    byte = 0xFF if (value >> plane) & 1 else 0
                    left = min(segment, row_bytes - bx * segment)
                    while left >= 2:
                        run = min(128, left)
                        row += bytes([257 - run, byte])
                        left -= run
                    if left:
                        row += bytes([0, byte])
            encoded[values] = bytes(row)
        body.append(encoded[values] * min(band, height - band_index * band))
    return b"".join(body)


def block_ilbm(width, height, planes, value_of, colour_map=None, block=1024, band=32):
    chunks = [bmhd(width, height, planes, compression=1)]
    if colour_map:
        chunks.append(cmap(colour_map))
    chunks.append(chunk(b"BODY", block_picture(width, height, planes, value_of, block, band)))
    return form(chunks)


TWO_COLOURS = [(255, 60, 0), (0, 90, 255)]


def two_colour_blocks(width, height):
    """A 1-plane block picture (1024-pixel columns, 32-row bands, alternating) and its colours."""
    data = block_ilbm(width, height, 1, lambda bx, by: (bx + by) % 2, TWO_COLOURS)
    return data, lambda x, y: TWO_COLOURS[(x // 1024 + y // 32) % 2]


def deep_blocks(width, height):
    """A 24-plane block picture: red by column, green by band, blue fixed."""
    data = block_ilbm(width, height, 24,
                      lambda bx, by: ((bx * 40) & 0xFF) | (((by * 9) & 0xFF) << 8) | (0x80 << 16))
    return data, lambda x, y: ((x // 1024 * 40) & 0xFF, (y // 32 * 9) & 0xFF, 0x80)
