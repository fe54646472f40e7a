"""The release package as a user gets it: the zip unpacked into a fresh folder holds the programs,
the texts and the samples, and its brackwen.exe, started there under Wine with a sample of its own
folder named as a user in that folder would, shows the picture."""
import zipfile
from pathlib import Path

import pytest

from harness.checks import Findings
from harness.viewer import CMD_EXIT, TITLE, Viewer
from sample_pictures import SAMPLES

FOLDER = "Brackwen"
TEXTS = {"README.txt", "LICENSE.txt"}


def test_unpacked_package(wine, pictures, work_dir, request):
    package = request.config.getoption("package")
    if not package:
        pytest.skip("no --package given")
    found = Findings()
    with zipfile.ZipFile(package) as archive:
        names = archive.namelist()
        found.equal("the zip's entries in order", names, sorted(names))
        found.true(all(name.startswith(FOLDER + "/") for name in names),
                   f"entries outside {FOLDER}/: {names}")
        archive.extractall(work_dir / "unpacked")
    folder = work_dir / "unpacked" / FOLDER
    files = {str(path.relative_to(folder)) for path in folder.rglob("*") if path.is_file()}
    programs = {name for name in files if name.endswith(".exe")}
    found.true("brackwen.exe" in programs, f"no brackwen.exe in {sorted(files)}")
    found.equal("the files beside the programs", files - programs,
                TEXTS | {f"samples/{name}" for name in SAMPLES})
    for name, make in SAMPLES.items():
        found.equal(f"samples/{name} bytes", (folder / "samples" / name).read_bytes(), make()[0])
    for text in TEXTS & files:
        found.true(b"\r\n" in (folder / text).read_bytes(), f"{text} lacks Windows line ends")

    viewer = Viewer(wine, folder, folder / "brackwen.exe")
    try:
        viewer.start_viewer("samples\\ham6.iff")
        viewer.wait_title("ham6.iff - " + TITLE, "the unpacked viewer given samples\\ham6.iff")
        picture = pictures.sample("ham6.iff")
        viewer.check_window(viewer.fitted_window(picture.width, picture.height, 1), "ham6.iff")
        viewer.check_client_shows(picture, 1, "ham6.iff from the package's folder")
        viewer.command(CMD_EXIT)
        viewer.check_clean_exit("Exit", found)
    finally:
        viewer.stop_viewer()
    found.finish()
