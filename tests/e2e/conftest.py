"""pytest fixtures of the end-to-end tests: one Wine (Xvfb, prefix, driver) per run, a fresh work
folder and viewer per test, and the pictures it writes with what each must show. Options name the
Windows build, the native converter and the Wine prefix; nothing is found at a fixed path."""
import os
import sys
from pathlib import Path

import pytest

HERE = Path(__file__).resolve().parent
sys.path[:0] = [str(HERE), str(HERE.parents[1] / "tests" / "support")]

from harness.oracle import Pictures  # noqa: E402
from harness.viewer import Viewer  # noqa: E402
from harness.wine import Wine  # noqa: E402


def pytest_addoption(parser):
    group = parser.getgroup("brackwen", "Brackwen end-to-end tests")
    group.addoption("--build-dir", default=os.environ.get("BRACKWEN_WIN_BUILD"),
                    help="a MinGW build holding viewer/brackwen.exe and the driver programs "
                         "(or BRACKWEN_WIN_BUILD)")
    group.addoption("--converter", default=os.environ.get("BRACKWEN_CONVERT"),
                    help="the native brackwen-convert, whose output the screen is compared with "
                         "(or BRACKWEN_CONVERT); without it, the colours a picture was made from")
    group.addoption("--package", default=os.environ.get("BRACKWEN_PACKAGE"),
                    help="the release zip (scripts/package) whose unpacked viewer is tried "
                         "(or BRACKWEN_PACKAGE); without it, that test is skipped")
    group.addoption("--wine-prefix", default=os.environ.get("BRACKWEN_WINE_PREFIX"),
                    help="the Wine prefix to use, made when missing (default BUILD_DIR/wineprefix; "
                         "or BRACKWEN_WINE_PREFIX); runs at the same time need one each")
    group.addoption("--long-use-opens", type=int, default=100,
                    help="the opens of the long-use test in one viewer (scripts/long-use)")
    group.addoption("--long-use-every", type=int, default=25,
                    help="the opens between two memory measurements of the long-use test")


def pytest_report_header(config):
    converter = config.getoption("converter")
    return [f"brackwen: build {config.getoption('build_dir')}, pixels expected from "
            f"{converter if converter else 'the colours each picture was made from'}"]


@pytest.fixture(scope="session")
def wine(request):
    build_dir = request.config.getoption("build_dir")
    if not build_dir:
        pytest.exit("give the Windows build with --build-dir (or BRACKWEN_WIN_BUILD)", 2)
    converter = request.config.getoption("converter")
    if converter and not Path(converter).is_file():
        pytest.exit(f"--converter {converter}: no such file", 2)
    session = Wine(build_dir, request.config.getoption("wine_prefix"))
    print(f"\nbrackwen: {session.describe()}")
    yield session
    session.stop()


@pytest.fixture
def work_dir(tmp_path):
    return tmp_path


@pytest.fixture
def viewer(wine, work_dir):
    """The viewer of this test, not yet started: start_viewer() starts it (again) fresh."""
    running = Viewer(wine, work_dir)
    yield running
    running.stop_viewer()


@pytest.fixture
def pictures(request, work_dir):
    converter = request.config.getoption("converter")
    return Pictures(work_dir, Path(converter).resolve() if converter else None)
