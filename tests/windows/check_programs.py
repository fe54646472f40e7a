#!/usr/bin/env python3
"""Checks the Windows programs of a build as Windows and Explorer read them, without running them:
large-address-aware, no link time in the headers, each program's manifest (resource 1 of type 24:
the viewer's DPI-aware, the converter's aware of long paths) and its version resource with the
build's own version. Prints one line per program; exits 1
with every mismatch listed.
Usage: tests/windows/check_programs.py BUILD_DIR"""
import re
import sys
import xml.etree.ElementTree as ElementTree
from pathlib import Path

from pe_file import IMAGE_FILE_LARGE_ADDRESS_AWARE, RT_MANIFEST, RT_VERSION, PeFile, version_info

SUPPORTED_OS = {  # Vista, 7, 8, 8.1, 10 and 11
    "{e2011457-1546-43c5-a5fe-008deee3d3f0}", "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",
    "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}", "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",
    "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",
}
# program in the build: (its description, the Windows settings its manifest must give)
PROGRAMS = {
    "viewer/brackwen.exe": ("Amiga IFF ILBM picture viewer",
                            {"dpiAware": ["true"], "dpiAwareness": ["PerMonitorV2"], "longPathAware": []}),
    "tools/brackwen-convert.exe": ("Amiga IFF ILBM to PPM and PNG converter",
                                   {"dpiAware": [], "dpiAwareness": [], "longPathAware": ["true"]}),
}


def build_version(build_dir):
    cache = (build_dir / "CMakeCache.txt").read_text()
    found = re.search(r"^CMAKE_PROJECT_VERSION:\w+=(\S+)$", cache, re.M)
    return found.group(1) if found else None


def local(tag):
    return tag.rpartition("}")[2]


def check_manifest(text, wanted_settings, problems):
    try:
        root = ElementTree.fromstring(text)
    except ElementTree.ParseError as error:
        problems.append(f"the manifest is not well-formed XML: {error}")
        return
    by_name = {}
    for element in root.iter():
        by_name.setdefault(local(element.tag), []).append(element)
    levels = [e.get("level") for e in by_name.get("requestedExecutionLevel", [])]
    if levels != ["asInvoker"]:
        problems.append(f"requestedExecutionLevel {levels}, wanted ['asInvoker']")
    systems = {e.get("Id") for e in by_name.get("supportedOS", [])}
    if systems != SUPPORTED_OS:
        problems.append(f"supportedOS {sorted(systems)}, wanted Vista to 10/11")
    settings = {name: [(e.text or "").strip() for e in by_name.get(name, [])] for name in wanted_settings}
    if settings != wanted_settings:
        problems.append(f"Windows settings {settings}, wanted {wanted_settings}")
    if by_name.get("dependency"):
        problems.append("the manifest names a dependency (the dialogs keep the classic controls)")


def check_program(path, description, settings, version, problems):
    pe = PeFile(path)
    name = path.name
    if not pe.characteristics & IMAGE_FILE_LARGE_ADDRESS_AWARE:
        problems.append(f"{name}: not large-address-aware")
    if pe.time_stamp != 0:
        problems.append(f"{name}: link time {pe.time_stamp} in the COFF header")
    resources = pe.resources()
    manifests = [data for (kind, ident, _), data in resources.items() if kind == RT_MANIFEST]
    if [ident for (kind, ident, _) in resources if kind == RT_MANIFEST] != [1]:
        problems.append(f"{name}: no manifest as resource 1 of type 24")
    else:
        check_manifest(manifests[0], settings, problems)
    blocks = [data for (kind, _, _), data in resources.items() if kind == RT_VERSION]
    if len(blocks) != 1:
        problems.append(f"{name}: {len(blocks)} version resources, wanted 1")
        return
    fixed, strings = version_info(blocks[0])
    wanted = {"ProductName": "Brackwen", "FileVersion": version, "ProductVersion": version,
              "OriginalFilename": name}
    if description:
        wanted["FileDescription"] = description
    for key, value in wanted.items():
        if strings.get(key) != value:
            problems.append(f"{name}: version string {key} {strings.get(key)!r}, wanted {value!r}")
    if not strings.get("LegalCopyright", "").startswith("Copyright"):
        problems.append(f"{name}: no copyright in the version resource")
    numbers = tuple(int(part) for part in version.split(".")) + (0,) * (4 - len(version.split(".")))
    if fixed != numbers:
        problems.append(f"{name}: fixed file version {fixed}, wanted {numbers}")
    print(f"{name}: large-address-aware, no time stamp, version {fixed}, "
          f"{strings.get('FileDescription')!r}, manifest")


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__.rsplit("\n", 1)[-1])
    build_dir = Path(sys.argv[1])
    version = build_version(build_dir)
    problems = [] if version else [f"{build_dir}: no project version in CMakeCache.txt"]
    for relative, (description, settings) in PROGRAMS.items():
        path = build_dir / relative
        if path.exists():
            check_program(path, description, settings, version, problems)
        elif relative.startswith("viewer/"):  # the converter is left out of builds without the tools
            problems.append(f"{path} is missing")
    for problem in problems:
        print("MISMATCH " + problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
