"""End-to-end tests of the viewer's window as a user meets it: start-up, opening every kind of sample
picture, zooming by key, wheel and right click, pictures larger than the screen, a failed load,
the open dialog's cancel and filter, a header behind the body, the longest paths, minimising, and
the exit code and last trace line of Exit and the close box."""

from harness.checks import check
from harness.driver import (FILE_NAME_BOX, IDCANCEL, IDOK, MESSAGE_BOX_TEXT, PER_MONITOR_DPI_AWARE,
                            SC_CLOSE, VK_NEXT, VK_PRIOR, WM_SYSCOMMAND)
from harness.oracle import Picture
from harness.viewer import CMD_EXIT, MENU_AT_START, TITLE
from harness.wine import windows_path
from ilbm_writer import bmhd, form, ilbm
from sample_pictures import SAMPLES, palette_rgb


def test_start_up(viewer):
    viewer.start_viewer()
    check(viewer.title() == TITLE, f"title {viewer.title()!r}")
    # The manifest makes the process per-monitor DPI aware, so Windows never stretches its pixels.
    awareness = viewer.driver.cmd("dpi-awareness", viewer.hwnd)
    check(awareness == PER_MONITOR_DPI_AWARE, f"the window's DPI awareness is {awareness}")
    viewer.check_window(viewer.start_window(), "start-up")
    viewer.check_client_shows(None, 1, "black client area at start")
    for index, wanted in enumerate(MENU_AT_START):
        got = viewer.menu_states(index, wanted)
        check(got == wanted, f"menu {index} shows {got}, expected {wanted}")


def test_open_pictures(viewer, pictures):
    viewer.start_viewer()
    for name in SAMPLES:
        picture = pictures.sample(name)
        viewer.open_picture(picture.path)
        viewer.check_window(viewer.fitted_window(picture.width, picture.height, 1), f"{name} window")
        viewer.check_client_shows(picture, 1, f"{name} at zoom 1")
    # A picture opened: properties and the 16-colour export are enabled.
    file_menu = ["enabled", "enabled", "enabled"]
    got = viewer.menu_states(0, file_menu)
    check(got == file_menu, f"file menu {got}")
    exporter_menu = ["enabled"] + MENU_AT_START[1][1:]
    exporter = viewer.menu_states(1, exporter_menu)
    check(exporter == exporter_menu, f"exporter menu {exporter}")
    # Zoom 2 and 3 of the last one, pixels and all.
    for zoom in (2, 3):
        viewer.driver.cmd("key", viewer.hwnd, VK_PRIOR)
        viewer.check_window(viewer.fitted_window(picture.width, picture.height, zoom), f"zoom {zoom}")
        viewer.check_client_shows(picture, zoom, f"{picture.path.name} at zoom {zoom}")


def test_zoom_controls(viewer, pictures):
    viewer.start_viewer()
    picture = pictures.sample("palette-plain.iff")  # 130 x 80: zoom 1 and 2 both give the minimum
    viewer.open_picture(picture.path)
    steps = [
        ("key", VK_PRIOR, 2),       # same inner size as zoom 1: the fit sends the notification
        ("key", VK_PRIOR, 3),
        ("wheel", 120, 4),
        ("wheel", 240, 4),          # two notches in one message: nothing
        ("wheel", 65416, 3),
        ("key", VK_NEXT, 2),
        ("rbutton", None, 1),
    ]
    for kind, value, zoom in steps:
        if kind == "rbutton":
            viewer.driver.cmd("rbutton", viewer.hwnd)
        else:
            viewer.driver.cmd(kind, viewer.hwnd, value)
        what = f"{kind} {value} to zoom {zoom}"
        viewer.check_window(viewer.fitted_window(picture.width, picture.height, zoom), what)
        viewer.check_client_shows(picture, zoom, what)
    # The limits: Page Down at 1 and Page Up at 10 change nothing.
    viewer.driver.cmd("key", viewer.hwnd, VK_NEXT)
    viewer.settle()
    viewer.check_window(viewer.fitted_window(picture.width, picture.height, 1), "page down at zoom 1")
    for _ in range(12):
        viewer.driver.cmd("wheel", viewer.hwnd, 120)
    viewer.settle()
    viewer.check_window(viewer.fitted_window(picture.width, picture.height, 10), "zoom 10")
    viewer.check_client_shows(picture, 10, "zoom 10, larger than the screen")


def test_no_picture_zoom(viewer):
    viewer.start_viewer()
    start = viewer.start_window()
    for message in (("key", VK_PRIOR), ("key", VK_NEXT), ("rbutton",)):
        viewer.driver.cmd(message[0], viewer.hwnd, *message[1:])
    viewer.settle()
    viewer.check_window(start, "keys and right click with no picture")
    # The wheel still zooms, fitting a 0 x 0 picture: the minimum window, centred.
    viewer.driver.cmd("wheel", viewer.hwnd, 120)
    viewer.check_window(viewer.fitted_window(0, 0, 2), "wheel with no picture")
    viewer.check_client_shows(None, 1, "no picture after the wheel")


def test_larger_than_screen(viewer, pictures):
    viewer.start_viewer()
    width, height = 1100, 800
    colours = [(0x20 * (i % 8), 0x40 * (i // 8 % 4), 0xFF - 0x10 * i) for i in range(16)]
    rows = [[((x // 25) + (y // 20) * 3) % 16 for x in range(width)] for y in range(height)]
    data = ilbm(width, height, 4, rows, colours, compression=1)
    picture = pictures.make("large.iff", data, palette_rgb(rows, colours))
    viewer.open_picture(picture.path)
    fw = viewer.frame_width
    expected = (-(fw >> 1), -(fw >> 1), viewer.maximised[0], viewer.maximised[1])
    check(viewer.fitted_window(width, height, 1) == expected, "model of the clamp")
    viewer.check_window(expected, "picture larger than the screen")
    viewer.check_client_shows(picture, 1, "large picture centred and cut")


def test_failed_load(viewer, pictures):
    viewer.start_viewer()
    good = pictures.sample("palette-byterun1.iff")
    viewer.open_picture(good.path)
    viewer.driver.cmd("key", viewer.hwnd, VK_PRIOR)
    viewer.check_window(viewer.fitted_window(good.width, good.height, 2), "before the failed load")
    broken = viewer.work / "not-a-picture.iff"
    broken.write_bytes(b"This is plain text, not an IFF file.\n")
    viewer.open_picture(broken, expect_title=False)
    box = viewer.wait_dialog("Error", "the error box")
    text = viewer.driver.cmd("get-text", box, MESSAGE_BOX_TEXT)
    check(text == "This file is not a proper IFF format file!", f"error box text {text!r}")
    viewer.settle()
    check(viewer.message_boxes("Error") == 1, f"{viewer.message_boxes('Error')} error boxes")
    viewer.dismiss(box)
    viewer.wait_title(TITLE, "after the failure")
    viewer.check_window(viewer.start_window(), "after the failed load")
    viewer.check_client_shows(None, 1, "previous picture gone")
    check(viewer.message_boxes("Error") == 0, "an error box is still up")
    for index in (0, 1):
        got = viewer.menu_states(index, MENU_AT_START[index])
        check(got == MENU_AT_START[index], f"menu {index} after failure {got}")
    # Page Up does nothing now, and the viewer keeps working. A 320 x 256 picture keeps the
    # window's size, so only the fit's own notification sets the viewport: it has to use the
    # client size the window has now, not the one from before the failure.
    viewer.driver.cmd("key", viewer.hwnd, VK_PRIOR)
    viewer.settle()
    viewer.check_window(viewer.start_window(), "page up after the failure")
    rows = [[(x // 40 + y // 32) % 2 for x in range(320)] for y in range(256)]
    colours = [(255, 200, 0), (0, 80, 255)]
    exact = pictures.make("exact-320x256.iff", ilbm(320, 256, 1, rows, colours, compression=1),
                          palette_rgb(rows, colours))
    viewer.open_picture(exact.path)
    viewer.check_window(viewer.start_window(), "320 x 256 picture")
    viewer.check_client_shows(exact, 1, "320 x 256 picture after the failure")


def test_cancel_and_filter(viewer, pictures):
    viewer.start_viewer()
    picture = pictures.sample("ehb.iff")
    viewer.open_picture(picture.path)
    # The title comes before the fit: the window is read once it has its place.
    viewer.check_window(viewer.fitted_window(picture.width, picture.height, 1), "the picture")
    before = (viewer.title(), viewer.window_rect())
    # Cancel, even after picking another filter: nothing changes, the filter included.
    dialog = viewer.open_dialog()
    check(viewer.filter_shown(dialog) == 0, f"filter {viewer.filter_shown(dialog)} preselected at first")
    check(viewer.driver.cmd("get-text", dialog, FILE_NAME_BOX) == "", "file-name box not empty")
    viewer.choose_filter(dialog, 1)
    viewer.driver.cmd("click", dialog, IDCANCEL)
    viewer.wait_gone(dialog)
    viewer.settle()
    check((viewer.title(), viewer.window_rect()) == before, "cancel changed the window")
    viewer.check_client_shows(picture, 1, "picture after cancel")
    # Confirm with "All Files" chosen: it is preselected at the next Open.
    dialog = viewer.open_dialog()
    check(viewer.filter_shown(dialog) == 0, "cancel changed the preselected filter")
    viewer.choose_filter(dialog, 1)
    viewer.settle()
    check(viewer.filter_shown(dialog) == 1, "could not choose All Files")
    other = pictures.sample("deep24.iff")
    viewer.confirm_path(dialog, other.path)
    viewer.wait_title("deep24.iff - " + TITLE, "after opening with All Files chosen")
    dialog = viewer.open_dialog()
    got = viewer.filter_shown(dialog)
    viewer.driver.cmd("click", dialog, IDCANCEL)
    viewer.wait_gone(dialog)
    check(got == 1, f"filter {got} preselected at the next Open, expected 1 (All Files)")


def test_header_after_body(viewer, pictures):
    """A second BMHD behind the BODY changes the header's size but not the converted picture:
    the window fits the picture drawn, at its own size, and not the later header."""
    viewer.start_viewer()
    width, height = 64, 48
    colours = [(200, 40, 40), (40, 200, 40), (40, 40, 200), (240, 240, 240)]
    rows = [[(x // 8 + y // 6) % 4 for x in range(width)] for y in range(height)]
    data = ilbm(width, height, 2, rows, colours, compression=1)
    later = bmhd(300, 220, 2, compression=1, aspect=(10, 11), page=(300, 220))
    data = form(data[12:] + later)
    picture = pictures.make("header-after-body.iff", data, palette_rgb(rows, colours))
    viewer.open_picture(picture.path)
    viewer.check_window(viewer.fitted_window(width, height, 1), "window fitted to the picture")
    viewer.check_client_shows(picture, 1, "picture at its own size")
    for zoom in range(2, 11):
        viewer.driver.cmd("key", viewer.hwnd, VK_PRIOR)
        viewer.check_window(viewer.fitted_window(width, height, zoom), f"zoom {zoom} of the picture")
    viewer.check_client_shows(picture, 10, "picture at its own size, zoom 10")


def test_minimise_restore(viewer, pictures):
    """Minimised, the loop sleeps; restored with a picture it draws again. Minimised and restored
    with no picture it keeps sleeping, and the next Open wakes it."""
    viewer.start_viewer()
    picture = pictures.sample("deep24.iff")
    viewer.open_picture(picture.path)
    viewer.minimise_and_restore()
    viewer.check_window(viewer.fitted_window(picture.width, picture.height, 1), "restored with a picture")
    viewer.check_client_shows(picture, 1, "picture after restore")
    viewer.start_viewer()
    viewer.minimise_and_restore()
    viewer.open_picture(picture.path)
    viewer.check_client_shows(picture, 1, "picture opened after restore with none")


def test_long_paths(viewer):
    """The longest path the dialog can return (254 characters) gives the whole file name in the
    title; a longer one makes the dialog fail, which changes nothing and shows nothing."""
    viewer.start_viewer()
    data, rgb = SAMPLES["palette-plain.iff"]()
    base = len(windows_path(viewer.work)) + 1
    folder = viewer.work / ("f" * 60)
    folder.mkdir()
    name = "n" * (254 - base - 61 - len(".iff")) + ".iff"
    longest = folder / name
    check(len(windows_path(longest)) == 254, f"path of {len(windows_path(longest))} characters")
    longest.write_bytes(data)
    viewer.open_picture(longest)
    viewer.check_client_shows(Picture(longest, rgb, "sample_pictures"), 1, "picture at the longest path")
    before = (viewer.title(), viewer.window_rect())
    # 258 characters: more than the dialog may return, less than MAX_PATH. (Wine 8's dialog
    # itself overruns a stack buffer on a typed path beyond MAX_PATH, in any program.)
    too_long = folder / ("m" * (258 - len(windows_path(folder)) - 1 - len(".iff")) + ".iff")
    too_long.write_bytes(data)
    dialog = viewer.open_dialog()
    viewer.driver.cmd("set-text", dialog, FILE_NAME_BOX, windows_path(too_long))
    viewer.driver.cmd("click", dialog, IDOK)
    viewer.wait_gone(dialog)
    viewer.settle()
    check(viewer.alive(), "the viewer ended")
    check((viewer.title(), viewer.window_rect()) == before, "a path too long for the dialog changed the view")
    check(viewer.message_boxes("Error") == 0, "a path too long for the dialog showed an error box")


def test_exit(viewer, pictures):
    viewer.start_viewer()
    viewer.open_picture(pictures.sample("ham8.iff").path)
    viewer.command(CMD_EXIT)
    viewer.check_clean_exit("Exit")
    # The close box sends the system close command.
    viewer.start_viewer()
    viewer.driver.cmd("post", viewer.hwnd, WM_SYSCOMMAND, SC_CLOSE)
    viewer.check_clean_exit("close box")


WM_DPICHANGED = 0x02E0


def dpi_changed(viewer, dpi):
    """The message Windows sends once the window stands on a display of another scale, without
    the suggested rectangle (the viewer sizes the window itself, where it stands)."""
    viewer.driver.cmd("send", viewer.hwnd, WM_DPICHANGED, dpi | dpi << 16, 0)


def test_display_scale_changes(viewer, pictures):
    """WM_DPICHANGED, as a move to a display of another scale brings it: the frame is measured
    for the new DPI and the window refitted where it stands, so its client area keeps the zoomed
    picture's size (Wine draws its frame at its own DPI whatever the message says, so here the
    client area grows by the difference, the picture centred in it); later fits use that frame.
    The pixels stay the screen's own, and back at 96 DPI the window fits as before."""
    from test_opening import spectrum, striped_picture
    viewer.start_viewer()
    frame = viewer.frame_for_dpi(144)
    check(frame != (viewer.frame_width, viewer.frame_height), f"the same frame at 144 DPI: {frame}")
    x, y, _, _ = viewer.window_rect()
    dpi_changed(viewer, 144)
    viewer.check_window((x, y) + viewer.start_window(frame)[2:], "144 DPI with no picture")
    viewer.check_client_shows(None, 1, "144 DPI with no picture")
    picture = striped_picture(pictures, "scaled.iff", 400, 300, 4, spectrum(16))
    viewer.open_picture(picture.path)
    for zoom in (1, 2):
        if zoom > 1:
            viewer.driver.cmd("key", viewer.hwnd, VK_PRIOR)
        what = f"zoom {zoom} at 144 DPI"
        viewer.check_window(viewer.fitted_window(picture.width, picture.height, zoom, frame), what)
        viewer.check_client_shows(picture, zoom, what)
    x, y, _, _ = viewer.window_rect()
    dpi_changed(viewer, 96)
    viewer.check_window((x, y) + viewer.fitted_window(picture.width, picture.height, 2)[2:],
                        "back at 96 DPI")
    viewer.check_client_shows(picture, 2, "back at 96 DPI")
