#!/usr/bin/env python3
"""Whole-process timings of `quillane draw` against the floor program.

Every case runs the built `quillane` and `bench/quillane_floor` (the plain
loop: strtod reading, walking the path at the legend's pitch, to_chars
formatting and as many bytes written with fsync) on the same input, and
prints the median wall time of each, their ratio and the peak memory of the
program. `--along` cases are also measured against GDAL's own reading of the
same file (ogr2ogr -f Memory), which bounds them from below.

    bench/run_bench.py --build build            # the table of the usual cases
    bench/run_bench.py --build build --large    # with 50,000 --along lines
    bench/run_bench.py --build build --only along-10000 --formats dxf

The --along cases are also written as a GeoPackage (target: 5 s for
10,000 lines). Wall times on a shared machine vary; the CPU column (user +
system seconds of the whole process) varies less.

Use a Release or RelWithDebInfo build; a sanitizer build measures nothing.
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

KIND = "水害防備保安林"
# Polylines through the picks: the floor walks the same straight pieces.
SCALE = 500
# The kind's pattern and blank (W1=400, B1=100 in Pattern.ini and
# Combination.ini), 100 to a paper millimetre, at the scale's size.
PITCH = (400 + 100) / 100 * SCALE
# The same in metres, for the --along maps.
PITCH_M = PITCH / 1000


def wave_points(count, step, x0=0.0, y0=0.0):
    return [(x0 + i * step, y0 + (step * 0.4 if i % 4 == 1 else 0.0)) for i in range(count)]


def write_points(path, count):
    with open(path, "w") as out:
        for x, y in wave_points(count, 1000.0):
            out.write(f"{x:g} {y:g}\n")


def write_along(path, lines, vertices=100):
    """Rows of wavy lines, a vertex every half metre: about twenty patterns
    each at the scale. The file states its system (JGD2011 zone IX, in
    metres) as a boundary file of a forest register does; a GeoJSON file
    without one says degrees by its standard, and a map in degrees is read
    whole before its unit is settled, not drawn while it is read."""
    with open(path, "w") as out:
        out.write('{"type": "FeatureCollection", '
                  '"crs": {"type": "name", "properties": {"name": "urn:ogc:def:crs:EPSG::6677"}}, '
                  '"features": [\n')
        for n in range(lines):
            x0 = (n % 100) * 60.0
            y0 = (n // 100) * 15.0
            coordinates = ", ".join(f"[{x:g}, {y:g}]" for x, y in wave_points(vertices, 0.5, x0, y0))
            out.write(("" if n == 0 else ",\n") + '{"type": "Feature", "properties": {"n": %d}, '
                      '"geometry": {"type": "LineString", "coordinates": [%s]}}' % (n, coordinates))
        out.write("\n]}\n")


def write_big_patterns(source, target, patterns=12000):
    """The shipped Pattern.ini and, after it, enough patterns for about 1 MB."""
    with open(source, "rb") as f:
        text = f.read()
    extra = []
    for n in range(patterns):
        extra.append(b"[extra%05d]\r\nW1=400\r\nP1=100 -150 200 0 300 -150\r\nL1=0 0 %d 0\r\nmemo=%s\r\n"
                     % (n, n, b"x" * 20))
    with open(target, "wb") as f:
        f.write(text + b"\r\n" + b"".join(extra))


def run(command, cwd):
    """Wall seconds, user + system CPU seconds and peak resident kilobytes of
    one process.

    The CPU time and the peak come from /usr/bin/time, whose small process
    forks the one measured: a child forked from Python itself would count
    Python's own memory in its peak. On a shared machine the CPU time is the
    steadier figure."""
    report = os.path.join(cwd, "time.txt")
    start = time.perf_counter()
    result = subprocess.run(["/usr/bin/time", "-f", "%M %U %S", "-o", report] + command, cwd=cwd,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    elapsed = time.perf_counter() - start
    if result.returncode != 0:
        sys.exit(f"failed ({result.returncode}): {' '.join(command)}\n"
                 f"{result.stderr.decode(errors='replace')}")
    with open(report) as f:
        peak, user, system = f.read().split()[-3:]
    return elapsed, float(user) + float(system), int(peak)


def measure(command, cwd, runs):
    """Median wall and CPU seconds of `runs` runs, and the largest peak."""
    times = []
    cpus = []
    peak = 0
    for _ in range(runs):
        elapsed, cpu, rss = run(command, cwd)
        times.append(elapsed)
        cpus.append(cpu)
        peak = max(peak, rss)
    return statistics.median(times), statistics.median(cpus), peak


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default="build", help="the build folder")
    parser.add_argument("--runs", type=int, default=3, help="runs of each case (the median is shown)")
    parser.add_argument("--large", action="store_true", help="also 50,000 --along lines")
    parser.add_argument("--only", action="append", help="only the cases of these names")
    parser.add_argument("--formats", default="json,dxf", help="comma-separated output formats")
    parser.add_argument("--jobs", default="", help="comma-separated --jobs values for the --along cases")
    args = parser.parse_args()

    build = os.path.abspath(args.build)
    program = os.path.join(build, "quillane")
    floor = os.path.join(build, "bench", "quillane_floor")
    for needed in (program, floor):
        if not os.access(needed, os.X_OK):
            sys.exit(f"{needed} is missing: build the project first")
    help_text = subprocess.run([program, "draw", "--help"], capture_output=True, text=True).stdout
    jobs_values = [j for j in args.jobs.split(",") if j] if "--jobs" in help_text else []

    work = tempfile.mkdtemp(prefix="quillane-bench-")
    try:
        definitions = os.path.join(work, "program")
        os.makedirs(definitions)
        for name in ("Pattern.ini", "Combination.ini"):
            shutil.copy(os.path.join(build, name), definitions)

        cases = [("picks-1000", "points", 1000), ("picks-10000", "points", 10000),
                 ("picks-30000", "points", 30000), ("along-10000", "along", 10000)]
        if args.large:
            cases.append(("along-50000", "along", 50000))
        if args.only:
            cases = [c for c in cases if c[0] in args.only]

        print(f"{'case':<14} {'fmt':<5} {'jobs':>4} {'program s':>10} {'cpu s':>7} {'floor s':>8} "
              f"{'ratio':>6} {'peak MB':>8} {'floor MB':>8} {'MB out':>7}")
        for name, kind, count in cases:
            source = os.path.join(work, name + (".txt" if kind == "points" else ".geojson"))
            if kind == "points":
                write_points(source, count)
            else:
                write_along(source, count)
            option = "--points" if kind == "points" else "--along"
            formats = args.formats.split(",")
            if kind == "along" and "gpkg" not in formats:
                # The GeoPackage of 10,000 --along lines: the target is 5 s.
                formats.append("gpkg")
            for fmt in formats:
                output = os.path.join(work, "out." + fmt)
                for jobs in (jobs_values if kind == "along" and jobs_values else [None]):
                    command = [program, "draw", "--definitions", definitions, "--kind", KIND,
                               "--scale", f"1:{SCALE}", "--curve", "0", option, source, "--out", output]
                    if jobs:
                        command += ["--jobs", jobs]
                    seconds, cpu, peak = measure(command, work, args.runs)
                    size = os.path.getsize(output)
                    floor_seconds, _, floor_peak = measure(
                        [floor, source, str(PITCH if kind == "points" else PITCH_M), str(size), os.path.join(work, "floor.out")], work, args.runs)
                    print(f"{name:<14} {fmt:<5} {jobs or '-':>4} {seconds:>10.3f} {cpu:>7.3f} {floor_seconds:>8.3f} "
                          f"{seconds / floor_seconds:>6.1f} {peak / 1024:>8.0f} {floor_peak / 1024:>8.0f} "
                          f"{size / 1e6:>7.1f}", flush=True)
            if kind == "along" and shutil.which("ogr2ogr"):
                seconds, cpu, peak = measure(["ogr2ogr", "-f", "Memory", "memory", source], work, args.runs)
                print(f"{name:<14} {'GDAL reading (ogr2ogr -f Memory)':<40} {seconds:>8.3f} s "
                      f"{cpu:>7.3f} s cpu {peak / 1024:>6.0f} MB",
                      flush=True)

        if not args.only or "big-patterns" in args.only:
            # Per line cost of a 1 MB Pattern.ini against the shipped one.
            source = os.path.join(work, "along-2000.geojson")
            write_along(source, 2000)
            big = os.path.join(work, "big")
            os.makedirs(big)
            shutil.copy(os.path.join(definitions, "Combination.ini"), big)
            write_big_patterns(os.path.join(definitions, "Pattern.ini"), os.path.join(big, "Pattern.ini"))
            timings = {}
            for label, folder in (("shipped", definitions), ("1 MB", big)):
                command = [program, "draw", "--definitions", folder, "--kind", KIND, "--scale", f"1:{SCALE}", "--curve", "0",
                           "--along", source, "--out", os.path.join(work, "out.json")]
                if jobs_values:
                    command += ["--jobs", "1"]
                timings[label], _, _ = measure(command, work, args.runs)
            size = os.path.getsize(os.path.join(big, "Pattern.ini"))
            print(f"Pattern.ini of {size / 1e6:.1f} MB, 2,000 --along lines: {timings['1 MB']:.3f} s against "
                  f"{timings['shipped']:.3f} s shipped ({timings['1 MB'] / timings['shipped']:.2f}x)")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
