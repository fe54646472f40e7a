"""End-to-end tests of View > "Colour Cycling" (Tab, --cycle): a 320 x 256 palette picture of 16
bands, registers 0-7 cycling forward and 8-15 in reverse at about 4 steps a second, read from the
screen over time (rotation order, direction, the rate within a tolerance), turned on and off by
the menu, Tab and the command line, and back exactly as opened when off; a HAM6 picture shows its
whole picture rebuilt from the cycled base registers."""
import struct
import time

from harness.checks import E2EFailure, check, poll, wait_for
from harness.driver import VK_TAB
from harness.viewer import CMD_COLOUR_CYCLING, MENU_AT_START
from harness.wine import windows_path
from ilbm_writer import CAMG_HAM, chunk, ilbm
from sample_pictures import ham_rgb, palette_rgb
from test_pixel_aspect import VIEW_MENU, choose_view_item

WIDTH, HEIGHT, BAND = 320, 256, 20
# 16 colours far apart, so each band's register is known from its colour.
COLOURS = [((37 * i + 20) & 0xFF, (91 * i + 60) & 0xFF, (151 * i + 100) & 0xFF) for i in range(16)]
RATE = 1092  # 1092 x 60 / 16384 = 3.999 steps a second
STEPS_PER_SECOND = RATE * 60 / 16384
CRNG_FORWARD, CRNG_REVERSE = 1, 3  # flags: active; active and reverse


def crng(rate, flags, low, high):
    return chunk(b"CRNG", struct.pack(">hhhBB", 0, rate, flags, low, high))


def band_picture(pictures, name):
    rows = [[(x // BAND) % 16 for x in range(WIDTH)] for _ in range(HEIGHT)]
    ranges = [crng(RATE, CRNG_FORWARD, 0, 7), crng(RATE, CRNG_REVERSE, 8, 15)]
    data = ilbm(WIDTH, HEIGHT, 4, rows, COLOURS, compression=1, extra=ranges)
    return pictures.make(name, data, palette_rgb(rows, COLOURS))


def band_steps(viewer):
    """The steps the two ranges show on the screen now, read along one client row: (forward,
    reverse), each modulo 8. Every band must agree with one step of its range."""
    ox, oy = viewer.client_origin()
    got, *_ = viewer.wine.screen.region(ox, oy + HEIGHT // 2, WIDTH, 1)
    shown = [tuple(got[3 * (BAND * b + BAND // 2):][:3]) for b in range(16)]
    registers = [COLOURS.index(c) if c in COLOURS else None for c in shown]
    if None in registers:
        raise E2EFailure(f"a band shows no colour of the picture: {shown}")
    # Forward: band j (0-7) shows register (j - s) mod 8; reverse: band 8 + j shows 8 + (j + s) mod 8.
    forward = (0 - registers[0]) % 8
    reverse = (registers[8] - 8) % 8
    for j in range(8):
        check(registers[j] == (j - forward) % 8, f"forward range out of order: {registers[:8]}")
        check(registers[8 + j] == 8 + (j + reverse) % 8, f"reverse range out of order: {registers[8:]}")
    return forward, reverse


def watch_steps(viewer, seconds):
    """Reads the steps for `seconds`, as often as the screen is read: [(time, forward, reverse)]."""
    seen, end = [], time.monotonic() + seconds
    while time.monotonic() < end:
        forward, reverse = band_steps(viewer)
        seen.append((time.monotonic(), forward, reverse))
    return seen


def check_cycling(viewer, seconds=3.0):
    """Both ranges step together, one register at a time each way, at the rate within a step and
    a half (the screen is read between steps, and Wine's timers are not exact)."""
    seen = watch_steps(viewer, seconds)
    total = 0
    for (_, f0, r0), (_, f1, r1) in zip(seen, seen[1:]):
        moved = (f1 - f0) % 8
        check(moved == (r1 - r0) % 8, f"the ranges step apart: {f0},{r0} then {f1},{r1}")
        check(moved <= 3, f"{moved} steps between two readings")
        total += moved
    elapsed = seen[-1][0] - seen[0][0]
    wanted = elapsed * STEPS_PER_SECOND
    check(abs(total - wanted) <= 1.5, f"{total} steps in {elapsed:.2f} s, wanted about {wanted:.1f}")


def shown_steps(viewer):
    """The steps once the picture shows (its title comes before its first paint), else None."""
    try:
        return band_steps(viewer)
    except E2EFailure:
        return None


def wait_for_a_step(viewer, what):
    first = wait_for(lambda: shown_steps(viewer), f"{what}: the picture drawn")
    check(poll(lambda: band_steps(viewer) != first, deadline=5), f"{what}: the colours never moved")


def test_cycling_through_the_menu_and_tab(viewer, pictures):
    picture = band_picture(pictures, "bands.iff")
    viewer.start_viewer()
    got = viewer.menu_states(VIEW_MENU, MENU_AT_START[VIEW_MENU])
    check(got == MENU_AT_START[VIEW_MENU], f"View menu {got}")
    viewer.open_picture(picture.path)
    viewer.check_client_shows(picture, 1, "off at start: the picture as opened")
    viewer.settle()
    time.sleep(0.5)
    check(band_steps(viewer) == (0, 0), "off at start: nothing moves")

    choose_view_item(viewer, "Colour Cycling")
    wait_for_a_step(viewer, "on through the menu")
    check_cycling(viewer)
    viewer.command(CMD_COLOUR_CYCLING)
    viewer.check_client_shows(picture, 1, "off again: exactly as opened")

    viewer.press(VK_TAB)
    wait_for_a_step(viewer, "on by Tab")
    check_cycling(viewer, 2.0)
    viewer.press(VK_TAB)
    viewer.check_client_shows(picture, 1, "off by Tab: exactly as opened")
    viewer.settle()
    time.sleep(0.6)
    viewer.check_client_shows(picture, 1, "and it stays so")


def test_cycling_from_the_command_line(viewer, pictures):
    picture = band_picture(pictures, "bands-start.iff")
    viewer.start_viewer("--cycle", windows_path(picture.path))
    viewer.wait_title(picture.path.name + " - Brackwen", "the picture named after --cycle")
    wait_for_a_step(viewer, "--cycle at start")
    check_cycling(viewer)
    # A minimised window draws nothing; restored, it shows the step its time has come to.
    viewer.minimise_and_restore()
    wait_for_a_step(viewer, "restored")
    check_cycling(viewer, 1.5)
    viewer.command(CMD_COLOUR_CYCLING)
    viewer.check_client_shows(picture, 1, "off: exactly as opened")


def ham_picture(pictures):
    """HAM6, 96 x 64: every pixel either sets one of the base registers 1-4 or modifies one
    component, so a register's colour runs on to the right of it."""
    colours = [(0, 0, 0), (0xF0, 0x10, 0x10), (0x10, 0xF0, 0x10), (0x10, 0x10, 0xF0),
               (0xF0, 0xF0, 0x10)] + [(0x30, 0x30, 0x30)] * 11
    rows = []
    for y in range(64):
        row = []
        for x in range(96):
            if x % 12 == 0:
                row.append(1 + (x // 12 + y // 8) % 4)
            else:
                row.append(((x + y) % 16) | ((1 + x % 3) << 4))
        rows.append(row)
    ranges = [crng(RATE, CRNG_FORWARD, 1, 4)]
    data = ilbm(96, 64, 6, rows, colours, camg_word=CAMG_HAM, compression=1, extra=ranges)
    states = []
    for step in range(4):
        cycled = list(colours)
        for j in range(4):
            cycled[1 + j] = colours[1 + (j - step) % 4]
        states.append(ham_rgb(rows, cycled, 6))
    return pictures.make("ham-cycle.iff", data, states[0]), states


def test_ham_rebuilt_from_the_cycled_registers(viewer, pictures):
    picture, states = ham_picture(pictures)
    viewer.start_viewer("--cycle", windows_path(picture.path))
    viewer.wait_title(picture.path.name + " - Brackwen", "the HAM picture")
    seen = set()

    def shown_state():
        for step, rows in enumerate(states):
            picture.rgb_rows = rows
            if viewer.client_mismatch(picture, 1) is None:
                return step
        return None
    seen.add(wait_for(lambda: shown_state(), "the HAM picture in one of its cycled states"))
    end = time.monotonic() + 4
    while time.monotonic() < end and len(seen) < 4:
        state = shown_state()
        if state is not None:
            seen.add(state)
    check(len(seen) >= 3, f"states seen {sorted(seen)}")
    viewer.command(CMD_COLOUR_CYCLING)
    picture.rgb_rows = states[0]
    viewer.check_client_shows(picture, 1, "off: the HAM picture as opened")
