#!/usr/bin/env python3
"""Times our sync push (the Windows build under Wine) against Debian's `adb push`:
the same 100 MB file to the same virtual phone through the same private server,
alternating, several runs; prints the medians and their ratio (ours / adb).

    bench/push/run.py [--runs N] [--megabytes M] [--build build/win]
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(REPO, "tests", "harness"))

from world import AdbWorld  # noqa: E402

REMOTE = "/data/local/tmp/bench.bin"


def windows_path(path):
    return "Z:" + path.replace("/", "\\")


def ours(world, exe, local):
    """(milliseconds inside sync_push, milliseconds of the whole Wine process)."""
    start = time.perf_counter()
    done = subprocess.run([os.path.join(REPO, "cmake", "wine-run"), exe, world.serials[0],
                           windows_path(local), REMOTE],
                          env=world.env(), capture_output=True, text=True, timeout=600)
    whole = (time.perf_counter() - start) * 1000
    if done.returncode != 0:
        raise RuntimeError("push_bench failed: %s%s" % (done.stdout, done.stderr))
    return float(done.stdout.split()[-1]), whole


def theirs(world, local):
    start = time.perf_counter()
    done = world.adb("push", local, REMOTE, serial=world.serials[0], timeout=600)
    took = (time.perf_counter() - start) * 1000
    if done.returncode != 0:
        raise RuntimeError("adb push failed: %s%s" % (done.stdout, done.stderr))
    return took


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--runs", type=int, default=15,
                        help="runs of each; the phone and a shared machine make single runs noisy")
    parser.add_argument("--megabytes", type=int, default=100)
    parser.add_argument("--build", default=os.path.join(REPO, "build", "win"))
    args = parser.parse_args()
    exe = os.path.join(args.build, "bench", "push", "push_bench.exe")
    if not os.path.exists(exe):
        sys.exit("no %s: run ./dev build first" % exe)

    with tempfile.TemporaryDirectory(prefix="quom-push-bench-") as scratch:
        local = os.path.join(scratch, "bench.bin")
        with open(local, "wb") as handle:
            for _ in range(args.megabytes):
                handle.write(os.urandom(1 << 20))
        with AdbWorld(["modern:BenchPhone"]) as world:
            ours(world, exe, local)  # warm-up: Wine server, page cache, phone
            theirs(world, local)
            inside, whole, adb = [], [], []
            for run in range(args.runs):
                order = (0, 1) if run % 2 == 0 else (1, 0)
                for which in order:
                    if which == 0:
                        i, w = ours(world, exe, local)
                        inside.append(i)
                        whole.append(w)
                    else:
                        adb.append(theirs(world, local))
            size = os.path.getsize(local)
            if os.path.getsize(os.path.join(world.phones[0].state_path + ".root",
                                            REMOTE.lstrip("/"))) != size:
                sys.exit("the phone's copy has the wrong size")

    median_ours, median_whole, median_adb = (statistics.median(x) for x in (inside, whole, adb))
    print("push of %d MB, %d runs each, alternating" % (args.megabytes, args.runs))
    print("  sync_push (inside the process): median %.0f ms  runs %s"
          % (median_ours, " ".join("%.0f" % x for x in inside)))
    print("  sync_push (whole Wine process): median %.0f ms" % median_whole)
    print("  adb push  (Debian client):      median %.0f ms  runs %s"
          % (median_adb, " ".join("%.0f" % x for x in adb)))
    print("  fastest run: ours %.0f ms, adb %.0f ms" % (min(inside), min(adb)))
    print("ratio ours/adb: %.2f (push only), %.2f (whole process)"
          % (median_ours / median_adb, median_whole / median_adb))


if __name__ == "__main__":
    main()
