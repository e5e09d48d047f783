#!/usr/bin/env python3
"""Times the installer's window (the Windows build under Wine, on a private Xvfb
display) against its peers, in one run, on one virtual phone behind a private server:

  shown:   from starting quomApkInstaller.exe with the real APK to the APK shown
           (its permission list filled, read from the skin trace), against one run
           of aapt.exe d badging on the same file (the tool the window waits for);
  reading: the part of that spent on the APK (from the list being cleared to it
           being filled: aapt.exe, the phone's installed version, the icon), against
           the same aapt.exe run;
  install: from the window taking the click on the install button (it marks itself
           busy) to "软件安装完成" on the tip line, against Debian's `adb install` of
           the same file to the same phone. (Delivering the click through xdotool
           takes some 100 ms more, which is the test rig's, not the program's.)

Prints the medians and the ratios (ours / peer).

    bench/install/run.py [--runs N] [--build build/win]
"""
import argparse
import os
import statistics
import subprocess
import sys
import time

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(REPO, "tests", "harness"))
sys.path.insert(0, os.path.join(REPO, "tests", "app"))


def wait_for(app, name, operation, value=None, after=0, timeout=120):
    """Polls the trace every 5 ms; returns the moment the line was seen."""
    deadline = time.perf_counter() + timeout
    while time.perf_counter() < deadline:
        for t in app.trace()[after:]:
            if t[:2] == [name, operation] and (value is None or t[2:] == [value]):
                return time.perf_counter()
        time.sleep(0.005)
    raise RuntimeError("no %s %s %s in the trace" % (name, operation, value))


def shown_once(display, folder, env, apk):
    """(ms from start to shown, ms of the reading itself)."""
    start = time.perf_counter()
    app = display.start(folder, args=[road.windows_path(apk)], env=env)
    try:
        cleared = wait_for(app, "ListPermission", "ClearItems")
        shown = wait_for(app, "ListPermission", "EndUpdate")
        return (shown - start) * 1000, (shown - cleared) * 1000
    finally:
        app.kill()


def badging_once(folder, apk):
    start = time.perf_counter()
    subprocess.run([road.WINE_RUN, os.path.join(folder.path, "aapt.exe"), "d", "badging",
                    road.windows_path(apk)], capture_output=True, check=True, timeout=120)
    return (time.perf_counter() - start) * 1000


def uninstall(world):
    world.adb("shell", "pm uninstall " + road.PACKAGE, serial=world.serials[0])


def install_once(app, hands, world, apk):
    uninstall(world)
    mark = len(app.trace())
    hands.drop(apk)  # read again: the phone no longer holds it, so no question is asked
    app.wait_trace("BtnInstall", "SetText", "安装", after=mark)
    mark = len(app.trace())
    app.click("BtnInstall")
    start = wait_for(app, "BtnInstall", "SetEnabled", "0", after=mark)
    took = (wait_for(app, "StaRuntTips", "SetText", "软件安装完成", after=mark) - start) * 1000
    app.wait_trace("BtnSelApk", "SetEnabled", "1", after=mark)  # idle before the next run
    return took


def adb_install_once(world, apk):
    uninstall(world)
    start = time.perf_counter()
    done = world.adb("install", apk, serial=world.serials[0], timeout=600)
    took = (time.perf_counter() - start) * 1000
    if "Success" not in done.stdout:
        raise RuntimeError("adb install failed: %s%s" % (done.stdout, done.stderr))
    return took


def report(name, ours, peer, peer_name):
    a, b = statistics.median(ours), statistics.median(peer)
    print("%-8s ours %7.0f ms   %-20s %7.0f ms   ratio %.2f   (medians of %d)"
          % (name, a, peer_name, b, a / b, len(ours)))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--build", default=os.path.join(REPO, "build", "win"))
    args = parser.parse_args()
    os.environ["QUOM_BUILD_DIR"] = os.path.abspath(args.build)
    global road
    import road  # noqa: E402 (reads QUOM_BUILD_DIR)
    from window_driver import Display, ProgramFolder
    from world import AdbWorld
    for needed in (os.path.join(args.build, "app", "quomApkInstaller.exe"), road.POKE):
        if not os.path.exists(needed):
            sys.exit("no %s: run ./dev build first" % needed)

    with AdbWorld(["modern:Pixel 7"]) as world, ProgramFolder() as folder, Display() as display:
        env = world.env()
        shown, reading, badging = [], [], []
        for _ in range(args.runs):
            badging.append(badging_once(folder, road.APK))
            whole, part = shown_once(display, folder, env, road.APK)
            shown.append(whole)
            reading.append(part)

        app = display.start(folder, args=[road.windows_path(road.APK)], env=env)
        app.wait_trace("StaDev2Install", "SetText", "Pixel 7")
        hands = road.Hands(display, env, folder)
        ours, theirs = [], []
        for _ in range(args.runs):
            ours.append(install_once(app, hands, world, road.APK))
            theirs.append(adb_install_once(world, road.APK))
        size = os.path.getsize(road.APK)

    print("real APK %s (%d bytes), %d runs each, alternating" % (road.PACKAGE, size, args.runs))
    report("shown", shown, badging, "aapt.exe d badging")
    report("reading", reading, badging, "aapt.exe d badging")
    report("install", ours, theirs, "adb install")


if __name__ == "__main__":
    main()
