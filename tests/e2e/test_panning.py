"""End-to-end tests of moving a zoomed picture larger than the window, with the real mouse and
keyboard: a 320 x 256 picture at zoom 9 dragged and moved by the arrow keys to each edge and back,
zoomed in and out about a moved point, centred again by the right button and by a new Open; a
picture that fits one way, or both, and a drag that loses the mouse capture. At every stop the
screen must show exactly the part of the picture the pan names, against the converter's output."""
from fractions import Fraction
import math

from harness.checks import check
from harness.driver import (VK_DOWN, VK_LEFT, VK_NEXT, VK_PRIOR, VK_RIGHT, VK_UP, WHEEL_IN,
                            WM_CANCELMODE)
from ilbm_writer import ilbm
from sample_pictures import deep_rgb

ZOOM_IN_STEPS = 8  # zoom 1 to 9


def coordinates_picture(pictures, name, width, height):
    """24 planes, each pixel's colour naming its place: red x mod 256, green y mod 256, blue the
    rest of x. Any part of it shown in the wrong place differs."""
    rows = [[(x & 0xFF) | ((y & 0xFF) << 8) | ((20 + 64 * (x >> 8)) << 16) for x in range(width)]
            for y in range(height)]
    return pictures.make(name, ilbm(width, height, 24, rows, compression=1), deep_rgb(rows))


def pan_range(client, scaled):
    """The offsets from the centred place that keep the picture's border at most on the client's:
    (lowest, highest), (0, 0) when it fits."""
    if scaled <= client:
        return 0, 0
    centred = (client - scaled) >> 1
    return client - scaled - centred, -centred


def clamp(value, bounds):
    return min(bounds[1], max(bounds[0], value))


class Pan:
    """The offset the view should have (x right, y up, client pixels) and what moves it, for the
    picture at the zoom and client size the viewer shows now."""

    def __init__(self, viewer, picture, zoom):
        self.viewer, self.picture = viewer, picture
        self.offset = (0, 0)
        self.take_scene(zoom)

    def take_scene(self, zoom):
        self.zoom = zoom
        self.client = self.viewer.client_size()
        self.ranges = [pan_range(self.client[i], zoom * size)
                       for i, size in enumerate((self.picture.width, self.picture.height))]
        self.steps = [(side + 4) // 8 for side in self.client]  # an eighth, to the nearest pixel

    def key(self, key, ctrl=False):
        """The view moves the arrow's way over the picture; with Ctrl to that edge."""
        (x_range, y_range), (x_step, y_step) = self.ranges, self.steps
        x, y = self.offset
        if key == VK_LEFT:
            x = x_range[1] if ctrl else x + x_step
        elif key == VK_RIGHT:
            x = x_range[0] if ctrl else x - x_step
        elif key == VK_UP:
            y = y_range[0] if ctrl else y - y_step
        elif key == VK_DOWN:
            y = y_range[1] if ctrl else y + y_step
        self.viewer.press(key, ctrl)
        self.offset = (clamp(x, x_range), clamp(y, y_range))

    def dragged(self, start, end, offset=None):
        """Where a drag from start to end leaves the picture (at offset when the drag began,
        the offset now unless given): it follows the pointer (screen y down, the offset's y up)
        as far as the edges allow."""
        x, y = offset or self.offset
        return (clamp(x + end[0] - start[0], self.ranges[0]),
                clamp(y - (end[1] - start[1]), self.ranges[1]))

    def zoomed(self, zoom):
        """The offset after a zoom: the picture point under the client area's centre stays there,
        to the nearest pixel (halves up), as far as the edges allow; a centred axis stays
        centred."""
        before = (self.client, self.zoom, self.offset)
        self.take_scene(zoom)
        offset = []
        for axis, size in enumerate((self.picture.width, self.picture.height)):
            client, old_zoom, old = before[0][axis], before[1], before[2][axis]
            if old == 0:
                offset.append(0)
                continue
            start = ((client - old_zoom * size) >> 1) + old
            point = (Fraction(client, 2) - start) / old_zoom  # in picture pixels
            new_start = math.floor(Fraction(self.client[axis], 2) - point * zoom + Fraction(1, 2))
            centred = (self.client[axis] - zoom * size) >> 1
            offset.append(clamp(new_start - centred, self.ranges[axis]))
        self.offset = tuple(offset)

    def check(self, what):
        self.viewer.check_client_shows(self.picture, self.zoom, f"{what}, pan {self.offset}",
                                       pan=self.offset)


def zoom_to(viewer, picture, pan, key, zoom, what):
    viewer.driver.cmd("key", viewer.hwnd, key)
    viewer.check_window(viewer.fitted_window(picture.width, picture.height, zoom), what)
    pan.zoomed(zoom)
    pan.check(what)


def centre_pixel(viewer):
    """The picture pixel (x, y) shown at the client area's centre, read from its colour."""
    width, height = viewer.client_size()
    ox, oy = viewer.client_origin()
    screen_w, _, pixels = viewer.screenshot()
    at = ((oy + height // 2) * screen_w + ox + width // 2) * 3
    red, green, blue = pixels[at:at + 3]
    return red + 256 * ((blue - 20) // 64), green


def open_zoomed(viewer, picture, zoom):
    viewer.open_picture(picture.path)
    viewer.check_window(viewer.fitted_window(picture.width, picture.height, 1), "zoom 1")
    for _ in range(zoom - 1):
        viewer.driver.cmd("key", viewer.hwnd, VK_PRIOR)
    viewer.check_window(viewer.fitted_window(picture.width, picture.height, zoom), f"zoom {zoom}")
    pan = Pan(viewer, picture, zoom)
    pan.check(f"{picture.path.name} at zoom {zoom}, centred")
    return pan


def test_pan_zoomed_picture(viewer, pictures):
    viewer.start_viewer()
    picture = coordinates_picture(pictures, "coordinates.iff", 320, 256)
    pan = open_zoomed(viewer, picture, 1 + ZOOM_IN_STEPS)
    x_range, y_range = pan.ranges
    check(x_range[0] < 0 < x_range[1] and y_range[0] < 0 < y_range[1],
          f"the picture at zoom 9 should overflow the client area {pan.client} both ways")

    # Drags, each measured from where its button went down: to every edge and back.
    for start, moves, what in [
            ((100, 100), [(1000, 700)], "dragged right and down"),
            # Past the left and top edges, where it stops; then back, where it moves again only
            # once the pointer is back where the grabbed point met the edge.
            ((100, 100), [(300, 400), (150, 250)], "dragged past the top-left corner and back"),
            ((1000, 700), [(50, 50)], "dragged left and up"),
            ((1000, 700), [(50, 50)], "dragged to the right edge"),
            ((500, 700), [(500, 50)], "dragged to the bottom edge"),
            ((200, 200), [(600, 500)], "dragged back from the bottom-right corner")]:
        if len(moves) == 1:
            wanted = pan.dragged(start, moves[0])
            viewer.drag(start, *moves)
            pan.offset = wanted
            pan.check(what)
            continue
        # The button held throughout: the screen is checked at each point.
        at_start = pan.offset
        viewer.mouse("down", start)
        for point in moves:
            viewer.mouse("move", point)
            pan.offset = pan.dragged(start, point, at_start)
            pan.check(f"{what}, button held at {point}")
        viewer.mouse("up", moves[-1])
        pan.check(f"{what}, released")

    # The arrow keys: to each edge, steps of an eighth of the client area, and back.
    for key, ctrl, what in [(VK_LEFT, True, "ctrl left: the left edge"),
                            (VK_UP, True, "ctrl up: the top-left corner"),
                            (VK_RIGHT, False, "right"), (VK_RIGHT, False, "right again"),
                            (VK_DOWN, False, "down"),
                            (VK_RIGHT, True, "ctrl right: the right edge"),
                            (VK_DOWN, True, "ctrl down: the bottom-right corner"),
                            (VK_RIGHT, False, "right at the right edge"),
                            (VK_UP, False, "up from the bottom edge")]:
        pan.key(key, ctrl)
        pan.check(what)
    presses = 0
    while pan.offset[0] < x_range[1]:
        pan.key(VK_LEFT)
        presses += 1
        pan.check(f"left {presses} from the right edge")
    check(presses == -(-(x_range[1] - x_range[0]) // pan.steps[0]),
          f"{presses} presses of an eighth of {pan.client[0]} across {x_range}")

    # Zoom about a moved point: out and in again, past the zoom where the width fits (and the
    # picture comes back to the centre across), and in again.
    pan.key(VK_RIGHT)
    pan.key(VK_RIGHT)
    pan.check("moved in from the left edge")
    centre = centre_pixel(viewer)
    zoom_to(viewer, picture, pan, VK_NEXT, 8, "zoom 8 about the centre")
    shown = centre_pixel(viewer)
    check(all(abs(shown[i] - centre[i]) <= 1 for i in (0, 1)),
          f"zoom 8 shows picture pixel {shown} at the centre, zoom 9 showed {centre}")
    viewer.driver.cmd("wheel", viewer.hwnd, WHEEL_IN)
    viewer.check_window(viewer.fitted_window(picture.width, picture.height, 9), "wheel to zoom 9")
    pan.zoomed(9)
    pan.check("wheel back to zoom 9")
    zoom_to(viewer, picture, pan, VK_PRIOR, 10, "zoom 10 about the centre")
    for zoom in range(9, 2, -1):
        zoom_to(viewer, picture, pan, VK_NEXT, zoom, f"zoom {zoom} about the centre")
    check(pan.ranges[0] == (0, 0) and pan.offset[0] == 0,
          f"at zoom 3 the picture should fit across {pan.client} and be centred: {pan.offset}")
    zoom_to(viewer, picture, pan, VK_PRIOR, 4, "zoom 4, centred across")

    # The right button: zoom 1, centred; zooming in again finds the picture centred.
    pan.key(VK_DOWN, True)
    pan.check("moved before the right click")
    viewer.driver.cmd("rbutton", viewer.hwnd)
    viewer.check_window(viewer.fitted_window(picture.width, picture.height, 1), "right click")
    viewer.check_client_shows(picture, 1, "zoom 1 after the right click")
    for _ in range(ZOOM_IN_STEPS):
        viewer.driver.cmd("key", viewer.hwnd, VK_PRIOR)
    viewer.check_window(viewer.fitted_window(picture.width, picture.height, 9), "zoom 9 again")
    viewer.check_client_shows(picture, 9, "zoom 9 after the right click, centred")

    # A new picture starts centred too.
    pan = Pan(viewer, picture, 9)
    pan.key(VK_LEFT, True)
    pan.key(VK_UP, True)
    pan.check("moved before the next Open")
    open_zoomed(viewer, picture, 1 + ZOOM_IN_STEPS)


def test_pan_where_the_picture_fits(viewer, pictures):
    """Nothing moves a picture that fits the client area; one that fits upwards only moves
    across; a drag whose capture is taken away ends there."""
    viewer.start_viewer()
    picture = coordinates_picture(pictures, "wide.iff", 320, 40)
    viewer.open_picture(picture.path)
    viewer.check_window(viewer.fitted_window(320, 40, 1), "zoom 1")
    for key, ctrl in [(VK_LEFT, False), (VK_UP, True), (VK_RIGHT, True), (VK_DOWN, False)]:
        viewer.press(key, ctrl)
    viewer.drag((100, 100), (250, 180))
    viewer.settle()
    viewer.check_client_shows(picture, 1, "keys and a drag on a picture that fits")

    for _ in range(ZOOM_IN_STEPS):
        viewer.driver.cmd("key", viewer.hwnd, VK_PRIOR)
    viewer.check_window(viewer.fitted_window(320, 40, 9), "zoom 9")
    pan = Pan(viewer, picture, 9)
    check(pan.ranges[1] == (0, 0) and pan.ranges[0] != (0, 0),
          f"2880 x 360 in {pan.client} should overflow across only")
    for key, ctrl, what in [(VK_UP, False, "up"), (VK_DOWN, True, "ctrl down"),
                            (VK_RIGHT, True, "ctrl right: the right edge"),
                            (VK_LEFT, False, "left from the right edge")]:
        pan.key(key, ctrl)
        pan.check(what)
    wanted = pan.dragged((300, 50), (700, 300))
    viewer.drag((300, 50), (700, 300))
    pan.offset = wanted
    pan.check("dragged right and down")

    # The capture taken away mid-drag (as a menu or another program's window takes it) ends the
    # drag: the mouse moving on with the button still down moves nothing.
    viewer.mouse("down", (600, 100))
    viewer.mouse("move", (500, 100))
    pan.offset = pan.dragged((600, 100), (500, 100))
    pan.check("dragged before the capture is lost")
    viewer.driver.cmd("send", viewer.hwnd, WM_CANCELMODE)
    viewer.mouse("move", (200, 100))
    viewer.settle()
    pan.check("the mouse moved on after the capture was lost")
    viewer.mouse("up", (200, 100))
    wanted = pan.dragged((200, 100), (350, 100))
    viewer.drag((200, 100), (350, 100))
    pan.offset = wanted
    pan.check("a new drag after the lost one")
