#!/usr/bin/env python3
"""Whole-process batch conversion: a folder of small real pictures converted to PPM by brackwen-convert
(all cores, and -j 1) against a shell loop of netpbm's ilbmtoppm over the same files.

The folder holds --copies files, cycling through the real corpus pictures under 100 KB that both
brackwen-convert and ilbmtoppm convert. Each command runs a few times after one warm-up run; the table
shows the median wall time and files per second. The batch outputs are also checked byte for byte
against single-file conversions.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import time

SIZE_LIMIT = 100 * 1024
SPEED_GOAL = 10.0


def corpus_folder(root):
    candidates = [os.environ.get("BRACKWEN_CORPUS_DIR", ""), os.path.join(root, "..", "shared", "corpus", "real")]
    for folder in candidates:
        if folder and os.path.isfile(os.path.join(folder, "MANIFEST.tsv")):
            return os.path.abspath(folder)
    sys.exit("bench: no corpus (set BRACKWEN_CORPUS_DIR)")


def converts(argv):
    return subprocess.run(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0


def timed(command, runs, before_each):
    times = []
    for attempt in range(runs + 1):
        before_each()
        start = time.perf_counter()
        code = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode
        seconds = time.perf_counter() - start
        if code != 0:
            sys.exit(f"bench: {command[:3]} ... exited with {code}")
        if attempt > 0:
            times.append(seconds)
    return statistics.median(times)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--convert", required=True, help="the brackwen-convert binary")
    parser.add_argument("--work", required=True, help="folder for the pictures and outputs")
    parser.add_argument("--copies", type=int, default=500)
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    ilbmtoppm = shutil.which("ilbmtoppm")
    if not ilbmtoppm:
        sys.exit("bench: ilbmtoppm not found (netpbm)")

    corpus = corpus_folder(root)
    inputs = os.path.join(args.work, "inputs")
    single = os.path.join(args.work, "single")
    outputs = os.path.join(args.work, "outputs")
    for folder in (inputs, single, outputs):
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
    sources = []
    for name in sorted(os.listdir(corpus)):
        path = os.path.join(corpus, name)
        if not name.endswith(".iff") or os.path.getsize(path) >= SIZE_LIMIT:
            continue
        if converts([args.convert, "-q", path, os.path.join(single, "probe.ppm")]) and \
                converts([ilbmtoppm, path]):
            sources.append(path)
    if not sources:
        sys.exit("bench: no corpus picture that both converters read")
    names = []
    for i in range(args.copies):
        source = sources[i % len(sources)]
        name = "%04d_%s" % (i, os.path.basename(source))
        shutil.copyfile(source, os.path.join(inputs, name))
        names.append(name)
    total_bytes = sum(os.path.getsize(os.path.join(inputs, n)) for n in names)

    def clear_outputs():
        shutil.rmtree(outputs, ignore_errors=True)
        os.makedirs(outputs)

    loop = ('cd "$1" && for f in *.iff; do "$2" "$f" > "$3/${f%.iff}.ppm" || exit 1; done')
    commands = [
        ("ilbmtoppm, shell loop", ["bash", "-c", loop, "loop", inputs, ilbmtoppm, outputs]),
        ("brackwen-convert -j 1", [args.convert, "-q", "-j", "1", "-o", outputs] +
         [os.path.join(inputs, n) for n in names]),
        ("brackwen-convert, %d cores" % os.cpu_count(), [args.convert, "-q", "-o", outputs] +
         [os.path.join(inputs, n) for n in names]),
    ]
    results = [(label, timed(argv, args.runs, clear_outputs)) for label, argv in commands]

    # The batch's outputs, byte for byte against one process per file.
    for n in names[:len(sources)]:
        subprocess.run([args.convert, "-q", os.path.join(inputs, n), os.path.join(single, n[:-4] + ".ppm")],
                       check=True)
        with open(os.path.join(single, n[:-4] + ".ppm"), "rb") as a, open(os.path.join(outputs, n[:-4] + ".ppm"),
                                                                         "rb") as b:
            if a.read() != b.read():
                sys.exit(f"bench: the batch output of {n} differs from its single-file conversion")

    print("Batch, %d files (%d real pictures under 100 KB, %.1f MiB in all) to PPM: median wall time of %d runs"
          % (len(names), len(sources), total_bytes / 2**20, args.runs))
    print(f"{'command':<32}{'ms':>10}{'files/s':>12}{'vs loop':>10}")
    loop_seconds = results[0][1]
    for label, seconds in results:
        print(f"{label:<32}{seconds * 1e3:>10.1f}{len(names) / seconds:>12.0f}{loop_seconds / seconds:>9.1f}x")
    best = loop_seconds / results[-1][1]
    print("goal: all cores at least %.0fx the ilbmtoppm loop: %.1fx, %s; all cores against -j 1: %.1fx"
          % (SPEED_GOAL, best, "met" if best >= SPEED_GOAL else "MISS", results[1][1] / results[-1][1]))
    return 0 if best >= SPEED_GOAL else 1


if __name__ == "__main__":
    sys.exit(main())
