"""Long use of one viewer: hundreds of opens in a row in one process, by drops, the open dialog and
(the first) the command line, mixing the samples, the largest pictures the viewer holds, failing
files and files without a picture. Every open must show what the native converter predicts for a
fresh viewer, the memory measured after every round of opens must stay flat, and the last picture's
pixels must be exact. scripts/long-use runs it at any length and prints the memory table."""
import time

import pytest

from harness.checks import Findings, check, poll
from harness.driver import MESSAGE_BOX_TEXT
from harness.oracle import converter_outcome
from harness.viewer import CMD_EXIT, TITLE, drop_files
from harness.wine import windows_path
from ilbm_writer import bmhd, cmap, cut, chunk, form, ilbm
from large_pictures import deep_blocks, two_colour_blocks
from sample_pictures import SAMPLES

MIB = 1 << 20

# The files opened, by the name each is written under, and their bytes. The largest picture's
# pixels are checked from the colour each must have; the others' are held to compare.
SPECTRUM = [((i * 0x11) & 0xFF, (0xF0 - i * 0x0F) & 0xFF, (i * 0x37 + 5) & 0xFF) for i in range(16)]
# The two largest kinds, each right after the other: the second has to find room where the first
# was, in a 32-bit process whose window's GL buffers were made anew for the maximised window.
LARGE = {
    "deep-16000x16000.iff": deep_blocks(16000, 16000),  # a body and a picture of 768 MB each
    "tall-16384x26624.iff": two_colour_blocks(16384, 26624),  # a picture of 1309 MB
}


def beyond_the_screen():
    width, height = 1501, 997  # a picture of 4.5 MB: a block the viewer's memory may keep
    rows = [[(x // 5 + y // 4) % 16 for x in range(width)] for y in range(height)]
    return ilbm(width, height, 4, rows, SPECTRUM, compression=1)


def small_files():
    files = {name: make()[0] for name, make in SAMPLES.items()}
    files.update({
        "beyond-the-screen.iff": beyond_the_screen(),
        "plain-text.iff": b"This is plain text, not an IFF file.\n",
        "sound.iff": form(b"", b"8SVX"),
        "short-literal.iff": form(bmhd(16, 4, 1, compression=1) + cmap([(0, 0, 0)] * 2) +
                                  cut(b"BODY", 7, b"\x05\x01\x02")),
        # Refused allocations: a colour map of 4 GB, and 12.9 GB to unpack.
        "colour-map-4g.iff": form(bmhd(16, 4, 1) + cut(b"CMAP", 0xFFFFFFFF, bytes(12))),
        "packed-65535-cubed.iff": form(bmhd(65535, 65535, 24, compression=1) +
                                       chunk(b"BODY", b"\x80")),
        # Without a picture: nothing at all, and a palette file, which stays open.
        "form-only.iff": b"FORM\0\0\0\x04ILBM",
        "palette-file.iff": form([bmhd(400, 300, 4), cmap(SPECTRUM)]),
    })
    return files


# One round of opens, repeated: (file, how it is opened), never the same title twice in a row, so
# each open is seen to change it. Every measurement follows a whole number of rounds, so the same
# opens, the same picture shown and the same blocks kept for reuse stand before each. Each large
# picture has to find room beside the blocks the one before leaves.
ROUND = [
    ("ham6.iff", "drop"), ("deep-16000x16000.iff", "drop"), ("tall-16384x26624.iff", "drop"),
    ("deep-16000x16000.iff", "dialog"), ("plain-text.iff", "drop"),
    ("palette-byterun1.iff", "dialog"), ("deep24.iff", "drop"), ("palette-file.iff", "drop"),
    ("ham8.iff", "drop"), ("colour-map-4g.iff", "drop"), ("beyond-the-screen.iff", "drop"),
    ("palette-plain.iff", "drop"), ("sound.iff", "dialog"), ("ham6.iff", "drop"),
    ("form-only.iff", "drop"), ("ehb.iff", "drop"), ("deep24.iff", "drop"),
    ("short-literal.iff", "drop"), ("palette-byterun1.iff", "drop"),
    ("beyond-the-screen.iff", "dialog"), ("packed-65535-cubed.iff", "drop"), ("ham8.iff", "drop"),
    ("palette-plain.iff", "drop"), ("ehb.iff", "drop"), ("palette-byterun1.iff", "drop"),
]

# How much each figure may grow from the first measurement to any later one. Each follows the same
# round of opens, so the picture held and the blocks kept for reuse (the two large ones freed last,
# here of the large pictures and of the 4.5 MB one) are the same each time: what is left is the
# heap's, Wine's and the GL's own wobble (none to 0.6 MiB seen in 1000 opens). A leak of
# 56 kB an open exceeds the private bound in the 75 opens between the first and the last
# measurement of a run of 100, one of 5 kB in the 900 of a run of 1000.
TOLERANCES = {"private": 4 * MIB, "virtual": 16 * MIB, "linux-rss": 16 * MIB, "linux-size": 16 * MIB}
MOST_FAILURES = 20  # reported; the run stops there
TABLE_FIGURES = ("private", "virtual", "largest-free", "linux-rss", "linux-size")


def open_file(viewer, path, how):
    if how == "drop":
        drop_files(viewer, [path])
    else:
        dialog = viewer.open_dialog()
        viewer.confirm_path(dialog, path)


def check_open(viewer, found, what, path, outcome, trace):
    """The open's box (its caption and text, then closed) or none, its title and its window, and
    one load of this file in the trace (`trace`: the trace's length read so far, advanced)."""
    if outcome.box:
        caption, text = outcome.box
        box = viewer.wait_dialog(caption, f"{what}: the box")
        found.equal(f"{what}: box text", viewer.driver.cmd("get-text", box, MESSAGE_BOX_TEXT),
                    text)
        viewer.dismiss(box, f"{what}: the box")
    viewer.wait_title(outcome.title, what)
    viewer.settle()
    found.equal(f"{what}: dialogs up", viewer.dialogs_up(), 0)
    window = viewer.fitted_window(*outcome.size, 1) if outcome.size else viewer.start_window()
    viewer.check_window(window, what)
    with open(viewer.trace_path, "rb") as lines:
        lines.seek(trace[0])
        new = lines.read().decode("latin-1")
    trace[0] += len(new)
    loads = [line for line in new.splitlines() if line.startswith("IFF Filename = ")]
    found.equal(f"{what}: loads in the trace", loads, [f"IFF Filename = {windows_path(path)}"])


def check_pixels(viewer, found, what, name, outcome):
    if name in LARGE:
        width, height = outcome.size
        viewer.wait_for_pixels(lambda: viewer.function_mismatch(LARGE[name][1], width, height, 1),
                               what, found)
    else:
        viewer.wait_for_pixels(lambda: viewer.client_mismatch(outcome.picture, 1), what, found)


def memory_table(rows):
    head = ["opens", "seconds"] + [f"{name} MiB" for name in TABLE_FIGURES]
    lines = ["\t".join(head)]
    for opens, seconds, figures in rows:
        lines.append("\t".join([str(opens), f"{seconds:.0f}"] +
                               [f"{figures[name] / MIB:.1f}" for name in TABLE_FIGURES]))
    return "\n".join(lines)


@pytest.mark.slow
def test_long_use(request, viewer, work_dir):
    """--long-use-opens opens in one viewer (a whole number of rounds), the memory measured after
    each --long-use-every of them: every open shows the predicted box, title and window; the
    private and the virtual memory of the last measurement exceed the first's by no more than the
    tolerance; the last round's large picture and the last picture show their exact pixels."""
    converter = request.config.getoption("converter")
    if not converter:
        pytest.skip("needs --converter: the outcome of every open is the native converter's")
    opens = request.config.getoption("long_use_opens")
    every = request.config.getoption("long_use_every")
    check(every % len(ROUND) == 0 and opens % every == 0 and opens >= 2 * every,
          f"opens {opens} and every {every}: each a whole number of rounds of {len(ROUND)}, "
          "at least two measurements")
    folder = work_dir / "pictures"
    folder.mkdir()
    files = small_files()
    files.update({name: data for name, (data, _) in LARGE.items()})
    outcomes = {}
    for name, data in files.items():
        (folder / name).write_bytes(data)
        outcomes[name] = converter_outcome(converter, folder / name, hold_pixels=name not in LARGE)

    found = Findings()
    rows = []
    trace = [0]
    start = time.monotonic()
    first_name = ROUND[0][0]
    viewer.start_viewer(windows_path(folder / first_name))
    for number in range(opens):
        name, how = ROUND[number % len(ROUND)]
        what = f"open {number + 1} ({name}, by {'the command line' if number == 0 else how})"
        if number:
            open_file(viewer, folder / name, how)
        check_open(viewer, found, what, folder / name, outcomes[name], trace)
        in_last_round = number >= opens - len(ROUND)
        if outcomes[name].size and (number == opens - 1 or in_last_round and name in LARGE):
            check_pixels(viewer, found, what, name, outcomes[name])
        if not viewer.alive() or len(found.failures) > MOST_FAILURES:
            break
        if (number + 1) % every == 0:
            rows.append((number + 1, time.monotonic() - start, viewer.memory()))
    table = memory_table(rows)
    (work_dir / "memory.tsv").write_text(table + "\n")
    print(f"\nlong use: {opens} opens in one viewer, memory after every {every}:\n{table}")
    if len(rows) >= 2:
        first = rows[0][2]
        for figure, tolerance in TOLERANCES.items():
            grown = max(row[2][figure] for row in rows[1:]) - first[figure]
            found.true(grown <= tolerance,
                       f"{figure} memory grew by {grown / MIB:.1f} MiB from {rows[0][0]} opens to "
                       f"{rows[-1][0]}, more than {tolerance / MIB:.0f} MiB")
    if viewer.alive():
        viewer.command(CMD_EXIT)
        viewer.check_clean_exit(f"Exit after {opens} opens", found)
    found.finish()


@pytest.mark.slow
def test_largest_right_after_largest(viewer, work_dir):
    """16000 x 16000 in 24 planes, shown in the maximised window, then straight away 16384 x 26624
    in one plane; and the largest of each kind, 18000 x 18000 (972 MB twice) then 16384 x 28672
    (1409 MB): each opens in a fresh viewer, so the second must open here too. Under Wine both
    failed while large blocks went where the system put them: the GL's buffers for the window went
    just below the first picture and split the room it left."""
    # Each file made when its turn comes: they are up to 972 MB.
    for sequence in (((deep_blocks, 16000, 16000), (two_colour_blocks, 16384, 26624)),
                     ((deep_blocks, 18000, 18000), (two_colour_blocks, 16384, 28672))):
        viewer.start_viewer()
        for made, width, height in sequence:
            name = f"{made.__name__}-{width}x{height}.iff"
            path = work_dir / name
            path.write_bytes(made(width, height)[0])
            drop_files(viewer, [path])
            wanted = name + " - " + TITLE
            poll(lambda: viewer.title() == wanted or viewer.message_boxes("Error"))
            boxes = viewer.message_boxes("Error")
            check(viewer.title() == wanted and not boxes,
                  f"{name}: title {viewer.title()!r}, {boxes} error boxes")
            path.unlink()
