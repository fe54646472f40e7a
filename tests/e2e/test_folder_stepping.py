"""End-to-end tests of stepping through a folder with Space and Backspace, against the real viewer
under Wine: a folder of six pictures (one that fails, one without an extension that starts with
FORM) beside files, a folder and a hidden file that are no step's, stepped through in Explorer's
order of names past the end and back past the start; stepping on from a file that failed or is
gone, with files that come and go; folders of names outside the ANSI code page and beyond
MAX_PATH; and no step before any Open or under a modal dialog."""
import pytest

from harness.checks import check
from harness.driver import IDCANCEL, VK_BACK, VK_SPACE
from harness.viewer import CMD_EXPORT_PALETTE_16, CMD_PROPERTIES, TITLE
from harness.wine import windows_path
from test_opening import (KEEP, MENU_OPEN, NAME_CASES, NOT_IFF, OPEN_FAILURE, PROPERTIES_CAPTION,
                          SUCCESS, ansi, check_failed_open, check_menu, check_shown, named_picture,
                          one_box, palette_words, spectrum, striped_picture)

FOLDER = "Amiga Pictures"

# Explorer's order: case-blind, digits as numbers (pic2 before Pic10). Each picture is larger than
# the smallest window and of its own size, so the window's fit tells them apart too. None: a text
# file with a picture's extension, which fails.
IN_ORDER = [
    ("alpha.iff", (330, 210)),
    ("Beta.LBM", (344, 216)),
    ("broken.pic", None),
    ("pic2.ilbm", (352, 224)),
    ("Pic10.ham8", (366, 230)),
    ("Zeta", (378, 238)),  # no extension: a picture by its FORM
]
NOT_STEPPED_TO = {
    "notes.txt": b"FORM but a text file's extension\n",
    "readme": b"No extension and no FORM: not a picture.\n",
    ".hidden.iff": None,  # a picture, hidden as Wine shows dot files
    "More.iff/inner.iff": None,  # a folder with a picture's extension
}


def colours_of(name):
    """Each picture's own 16 colours."""
    turn = [n for n, _ in IN_ORDER].index(name)
    return spectrum(16)[turn:] + spectrum(16)[:turn]


def stepping_folder(pictures):
    """The folder's pictures by name (None for the one that fails) and the folder itself."""
    shown = {}
    for name, size in IN_ORDER:
        if size is None:
            path = pictures.folder / FOLDER / name
            path.write_bytes(b"This is plain text, not an IFF file.\n")
            shown[name] = None
        else:
            shown[name] = striped_picture(pictures, f"{FOLDER}/{name}", *size, 4, colours_of(name))
    for name, data in NOT_STEPPED_TO.items():
        if data is None:
            striped_picture(pictures, f"{FOLDER}/{name}", 20, 20, 4, spectrum(16))
        else:
            (pictures.folder / FOLDER / name).write_bytes(data)
    return shown, pictures.folder / FOLDER


def step(viewer, key, name, shown, what):
    """One key; the file stepped to shows as an Open shows it, or fails with its box."""
    viewer.driver.cmd("key", viewer.hwnd, key)
    what = f"{what}: {name}"
    if shown[name] is None:
        one_box(viewer, NOT_IFF, what)
        check_failed_open(viewer, what)
        return
    viewer.wait_title(f"{name} - {TITLE}", what)
    check_shown(viewer, shown[name], 1, what)


def loaded_names(viewer):
    return [line.rpartition("\\")[2] for line in viewer.trace_lines()
            if line.startswith("IFF Filename = ")]


def test_stepping_forward_and_back(viewer, pictures):
    """From pic2.ilbm, opened through the dialog: Space steps forward past the end to alpha.iff
    and on, Backspace back past the start to Zeta and on, in Explorer's order of names. The text
    file with a picture's extension shows its box and fails as an Open does, and the next key goes
    on from it; nothing else of the folder is ever loaded. The menu and the export follow a step
    as any Open: palette.dat goes next to the picture stepped to."""
    shown, folder = stepping_folder(pictures)
    viewer.work.joinpath("palette.dat").write_bytes(KEEP)
    viewer.start_viewer()
    viewer.open_picture(folder / "pic2.ilbm")
    names = [name for name, _ in IN_ORDER]
    forward = names[4:] + names[:4]  # Pic10.ham8, Zeta, then round to alpha.iff ... pic2.ilbm
    for name in forward:
        step(viewer, VK_SPACE, name, shown, "Space")
    backward = names[2::-1] + names[:2:-1]  # broken.pic ... alpha.iff, then round to Zeta
    for name in backward:
        step(viewer, VK_BACK, name, shown, "Backspace")
    check(loaded_names(viewer) == ["pic2.ilbm"] + forward + backward,
          f"files loaded: {loaded_names(viewer)}")
    check_menu(viewer, MENU_OPEN, "after the steps")
    viewer.command(CMD_EXPORT_PALETTE_16)
    one_box(viewer, SUCCESS, "export after the steps")
    output = folder / "palette.dat"
    check(output.exists() and output.read_bytes() == palette_words(colours_of("pic2.ilbm")),
          "palette.dat of the picture stepped to, next to it")
    check(viewer.work.joinpath("palette.dat").read_bytes() == KEEP,
          "palette.dat written in the start folder")


def test_stepping_on_from_a_file_that_failed_or_is_gone(viewer, pictures):
    """pic3.iff, named on the command line, is not there: after its box, with no picture shown,
    Space steps to where its name sorts (Pic10.ham8) and Backspace back to pic2.ilbm. The folder
    is listed anew at each step: a picture written meanwhile is stepped to, and once the picture
    shown is deleted, Backspace goes on from where its name was."""
    shown, folder = stepping_folder(pictures)
    viewer.start_viewer(windows_path(folder / "pic3.iff"))
    one_box(viewer, OPEN_FAILURE, "pic3.iff, missing")
    check_failed_open(viewer, "pic3.iff, missing")
    step(viewer, VK_SPACE, "Pic10.ham8", shown, "Space from the missing pic3.iff")
    step(viewer, VK_BACK, "pic2.ilbm", shown, "Backspace")
    shown["pic3.iff"] = striped_picture(pictures, f"{FOLDER}/pic3.iff", 360, 226, 4, spectrum(16))
    step(viewer, VK_SPACE, "pic3.iff", shown, "Space to a picture written meanwhile")
    shown["pic3.iff"].path.unlink()
    step(viewer, VK_BACK, "pic2.ilbm", shown, "Backspace from the deleted pic3.iff")


@pytest.mark.parametrize("kind", NAME_CASES)
def test_stepping_among_wide_and_long_names(viewer, pictures, kind):
    """In a folder with a Japanese name, and at a path of 1100 characters: Space steps to the
    other picture beside the one on the command line and round to it again, each opened by its
    wide name and shown by it in the title."""
    first = named_picture(viewer, pictures, kind)
    other_name = "\u5199\u771fx.iff" if kind == "Japanese name" else "other.iff"
    folder = first.path.parent.relative_to(viewer.work)
    other = striped_picture(pictures, str(folder / other_name), 50, 70, 4, spectrum(16)[::-1])
    viewer.start_viewer(windows_path(first.path))
    viewer.wait_title(first.path.name + " - " + TITLE, kind)
    for shown in (other, first):
        what = f"{kind}: Space to {ansi(shown.path.name)[:20]}"
        viewer.driver.cmd("key", viewer.hwnd, VK_SPACE)
        viewer.wait_title(shown.path.name + " - " + TITLE, what)
        check_shown(viewer, shown, 1, what)


FILE_ATTRIBUTE_READONLY, FILE_ATTRIBUTE_HIDDEN, FILE_ATTRIBUTE_SYSTEM = 0x1, 0x2, 0x4
# name, its attributes, whether a step goes to it: as Explorer shows a folder by default, hidden
# files (protected system files among them, hidden and system) are left out, a file that is only
# marked system is not.
ATTRIBUTE_CASES = [
    ("a.iff", 0, True),
    ("b-system.iff", FILE_ATTRIBUTE_SYSTEM, True),
    ("c-hidden.iff", FILE_ATTRIBUTE_HIDDEN, False),
    ("d-hidden-system.iff", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM, False),
    ("e-read-only.iff", FILE_ATTRIBUTE_READONLY, True),
]


def test_stepping_by_file_attributes(viewer, pictures):
    """From a.iff, Space goes through the files Explorer shows and round to a.iff again."""
    shown = {}
    for turn, (name, attributes, _) in enumerate(ATTRIBUTE_CASES):
        shown[name] = striped_picture(pictures, f"Attributes/{name}", 330 + 10 * turn, 210, 4,
                                      spectrum(16)[turn:] + spectrum(16)[:turn])
        viewer.driver.cmd("attributes", windows_path(shown[name].path), attributes)
    viewer.start_viewer(windows_path(shown["a.iff"].path))
    viewer.wait_title("a.iff - " + TITLE, "on the command line")
    stepped = [name for name, _, stepped_to in ATTRIBUTE_CASES if stepped_to]
    for name in stepped[1:] + stepped[:1]:
        step(viewer, VK_SPACE, name, shown, "Space")
    check(loaded_names(viewer) == stepped + stepped[:1], f"files loaded: {loaded_names(viewer)}")


def test_no_step_before_an_open(viewer, pictures):
    """Right after start-up, and after a cancelled Open, Space and Backspace do nothing, though
    the current folder holds pictures."""
    striped_picture(pictures, "in-the-start-folder.iff", 40, 30, 4, spectrum(16))
    viewer.start_viewer()
    for when in ("at start-up", "after a cancelled Open"):
        if when != "at start-up":
            dialog = viewer.open_dialog()
            viewer.driver.cmd("click", dialog, IDCANCEL)
            viewer.wait_gone(dialog, "the open dialog")
        viewer.driver.cmd("key", viewer.hwnd, VK_SPACE)
        viewer.driver.cmd("key", viewer.hwnd, VK_BACK)
        viewer.settle()
        check(viewer.title() == TITLE, f"{when}: the title {viewer.title()!r}")
        check(viewer.dialogs_up() == 0, f"{when}: a window came up: {viewer.windows()}")
        check(loaded_names(viewer) == [], f"{when}: files loaded: {loaded_names(viewer)}")
        viewer.check_window(viewer.start_window(), when)


def test_no_step_under_the_properties_dialog(viewer, pictures):
    """While the properties dialog is up, Space and Backspace change nothing; after it, the
    picture is still the one shown, and Space steps on from it."""
    shown, folder = stepping_folder(pictures)
    viewer.start_viewer(windows_path(folder / "Beta.LBM"))
    viewer.wait_title("Beta.LBM - " + TITLE, "on the command line")
    viewer.command(CMD_PROPERTIES)
    dialog = viewer.wait_dialog(PROPERTIES_CAPTION, "the properties")
    viewer.driver.cmd("key", viewer.hwnd, VK_SPACE)
    viewer.driver.cmd("key", viewer.hwnd, VK_BACK)
    viewer.settle()
    check(viewer.title() == "Beta.LBM - " + TITLE, f"title under the dialog: {viewer.title()!r}")
    check(viewer.dialogs_up() == 1, f"under the dialog: {viewer.windows()}")
    viewer.dismiss(dialog, "the properties")
    viewer.settle()
    check_shown(viewer, shown["Beta.LBM"], 1, "the picture after the dialog")
    check(loaded_names(viewer) == ["Beta.LBM"], f"files loaded: {loaded_names(viewer)}")
    step(viewer, VK_SPACE, "broken.pic", shown, "Space after the dialog")


def test_no_step_while_a_box_is_up(viewer, pictures):
    """broken.pic, named on the command line, shows its box; Space and Backspace sent to the
    window while the box is up do nothing. Once it is answered, Space goes on from broken.pic."""
    shown, folder = stepping_folder(pictures)
    viewer.start_viewer(windows_path(folder / "broken.pic"))
    box = viewer.wait_dialog(NOT_IFF[0], "broken.pic: the box")
    viewer.driver.cmd("key", viewer.hwnd, VK_SPACE)
    viewer.driver.cmd("key", viewer.hwnd, VK_BACK)
    viewer.settle()
    check(viewer.dialogs_up() == 1, f"keys under the box: windows up {viewer.windows()}")
    check(loaded_names(viewer) == ["broken.pic"], f"files loaded: {loaded_names(viewer)}")
    viewer.dismiss(box)
    check_failed_open(viewer, "broken.pic")
    step(viewer, VK_SPACE, "pic2.ilbm", shown, "Space once the box is answered")
