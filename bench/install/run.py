#!/usr/bin/env python3
"""Times the installer's window (the Windows build under Wine, on a private Xvfb
display) against its floors and peers, in one run, on one virtual phone behind a
private server:

  shown:   from starting quomApkInstaller.exe with the real APK to its first paint
           after the APK is on the window, against the floor: floor_window.exe, which
           runs aapt.exe d badging on the same file and paints a bare Win32 window;
  install: from the window taking the click on the install button to the outcome on
           the tip line ("软件安装完成"), against Debian's `adb install` of the same
           file to the same phone (the whole client process), on the real APK and on
           an APK of more than 18 MB made from it (a stored asset of random bytes), and
           against `adb install-multiple` of a bundle's APKs (.apks: the real APK as
           base and an ABI split), under two conditions:
             loopback         the virtual phone as fast as it goes;
             real-phone costs 150 ms per shell command, 35 MB/s (USB 2.0);
           on two phones: one whose adbd lists the "cmd" feature (installs are streamed,
           by both sides) and the same phone listing none (both push first);
  memory:  the program's peak during the install of a 300 MB APK, on each phone.

Our side is timed by the program's own timeline (QUOM_TIMELINE: the moments of the
click, the copy, each phone command, the tip); the same timeline with the phone's
command log gives the breakdown of one install, as medians per step. The peak
memory of the program during an install is read from Linux (Wine runs it as a Linux
process), reset before each install.

    bench/install/run.py [--runs N] [--build build/win] [--only shown|install|memory]
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(REPO, "tests", "harness"))
sys.path.insert(0, os.path.join(REPO, "tests", "app"))

BIG_FILLER = 15 * 1024 * 1024 + 512 * 1024
HUGE_FILLER = 300 * 1024 * 1024
REAL_VERSION_CODE = 192  # of the real APK: its splits must carry it
CONDITIONS = [("loopback", {}), ("real-phone costs", {"command_ms": 150, "rate": 35000000})]
# The same phone twice: its adbd lists "cmd" (streamed installs), or lists nothing.
PHONES = [("phone with cmd (streamed)", "modern:Pixel 7"),
          ("phone without cmd (pushed)", "modern:Pixel 7:features=none")]


# -- the program's timeline ----------------------------------------------------
class Timeline:
    def __init__(self, folder, path=None):
        self.path = path or os.path.join(folder, "timeline.txt")
        if path is None:
            open(self.path, "w").close()

    @staticmethod
    def of(env):
        """The timeline a program started with `env` writes."""
        return Timeline(None, env["QUOM_TIMELINE"])

    def marks(self, since=0.0):
        """[(seconds, event)] written since `since` (wall clock)."""
        found = []
        with open(self.path, encoding="utf-8", errors="replace") as handle:
            for line in handle:
                when, _, event = line.rstrip("\n").partition(" ")
                try:
                    if float(when) >= since:
                        found.append((float(when), event))
                except ValueError:
                    pass
        return found

    def wait(self, event, since=0.0, after_event=None, timeout=120):
        """The time of the first `event` at or after `since` (and after `after_event`)."""
        deadline = time.time() + timeout
        while time.time() < deadline:
            marks = self.marks(since)
            start = 0
            if after_event is not None:
                start = next((i for i, m in enumerate(marks) if m[1] == after_event), None)
            if start is not None:
                for when, name in marks[start:]:
                    if name == event:
                        return when
            time.sleep(0.005)
        raise RuntimeError("no %r in the timeline (after %r); the last marks: %s"
                           % (event, after_event, self.marks(since)[-40:]))


def first_paint_after_apk(timeline, since):
    return timeline.wait("paint", since=since, after_event="apk shown")


# -- start to shown -------------------------------------------------------------
def floor_once(folder, timeline, apk, env):
    start = time.time()
    done = subprocess.run([road.WINE_RUN, FLOOR, os.path.join(folder.path, "aapt.exe"),
                           road.windows_path(apk)], env=env, stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL, timeout=120)
    if done.returncode != 0:
        raise RuntimeError("floor_window.exe failed (%d)" % done.returncode)
    return (first_paint_after_apk(timeline, start) - start) * 1000


def shown_once(display, folder, timeline, apk, env):
    """Without the skin's test trace, which the floor does not write either."""
    start = time.time()
    process = subprocess.Popen([road.WINE_RUN, folder.exe, road.windows_path(apk)],
                               cwd=folder.path, env=display.env(env),
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        return (first_paint_after_apk(timeline, start) - start) * 1000
    finally:
        close(process, display, folder)
        wait_gone(folder)


def close(process, display, folder):
    """Asks the program to close (WM_CLOSE), as a user would, and kills it only when it
    does not. Killed while it waits on a socket, the program leaves Wine 8's server
    with that socket and a wait on it: once its peer closes, the server spins on it
    for good, taking a core from every measurement after (2 starts in 20 killed at
    the first paint left one; none closed)."""
    subprocess.run([road.WINE_RUN, "taskkill", "/IM", os.path.basename(folder.exe)],
                   env=display.env(), capture_output=True, timeout=60)
    try:
        process.wait(timeout=10)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


def wait_gone(folder, timeout=10):
    """A killed launcher may leave the Windows process a moment longer; the next start
    would hand its APK over to it."""
    deadline = time.time() + timeout
    while time.time() < deadline and program_pids(folder):
        time.sleep(0.02)


def program_pids(folder):
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/cmdline" % entry, "rb") as handle:
                line = handle.read()
            if b"quomApkInstaller.exe" in line and os.readlink("/proc/%s/cwd" % entry) == folder.path:
                found.append(int(entry))
        except OSError:
            pass
    return found


# -- memory ------------------------------------------------------------------------
def reset_peak(pids):
    for pid in pids:
        try:
            with open("/proc/%d/clear_refs" % pid, "w") as handle:
                handle.write("5")
        except OSError:
            pass


def peak_kib(pids):
    peak = 0
    for pid in pids:
        try:
            with open("/proc/%d/status" % pid) as handle:
                for line in handle:
                    if line.startswith("VmHWM:"):
                        peak = max(peak, int(line.split()[1]))
        except OSError:
            pass
    return peak


# -- install ---------------------------------------------------------------------
def uninstall(world):
    world.adb("shell", "pm uninstall " + road.PACKAGE, serial=world.serials[0])


def marks_named(timeline, since, event):
    return [t for t, e in timeline.marks(since) if e == event]


def wait_readings_shown(timeline, since, timeout=30):
    """Until every reading begun since `since` is on the window: a reading may follow
    another (the phone's choice, a queued file)."""
    deadline = time.time() + timeout
    while time.time() < deadline:
        asked = marks_named(timeline, since, "badging asked")
        shown = marks_named(timeline, since, "apk shown")
        if not asked or (shown and shown[-1] > asked[-1]):
            return
        time.sleep(0.01)
    raise RuntimeError("a reading never ended: %s" % timeline.marks(since)[-40:])


def install_once(app, hands, world, folder, timeline, apk):
    """(ms from click to tip, the breakdown's rows, peak KiB)."""
    uninstall(world)
    mark = len(app.trace())
    dropped = time.time()
    hands.drop(apk)  # read again: the phone no longer holds it, so no question is asked
    # The button may say so before the reading ends; a click then is not an install.
    timeline.wait("apk shown", since=dropped)
    wait_readings_shown(timeline, dropped)
    road.wait_until(lambda: road.last(app, "BtnInstall", "SetText", after=mark) == "安装"
                    and road.last(app, "BtnInstall", "SetEnabled") == "1",
                    what="the install button, enabled")
    pids = program_pids(folder)
    reset_peak(pids)
    since = time.time()
    # A click the X server lost now and then (seen after a drop), or one that came while
    # some reading still ran (the window ignores it), is given again; the clock starts
    # at the program's mark of the click that started the job.
    for _ in range(5):
        click_at = time.time()
        app.click("BtnInstall")
        try:
            timeline.wait("job start", since=click_at, timeout=3)
            since = click_at
            break
        except RuntimeError:
            # A reading that began before the click: the next one waits for its end.
            wait_readings_shown(timeline, dropped)
    tip = timeline.wait("outcome tip", since=since, after_event="click")
    idle = timeline.wait("idle", since=since)
    marks = timeline.marks(since)
    click = next(t for t, e in marks if e == "click")
    tips = [t[2] for t in road.lines(app, mark) if t[:2] == ["StaRuntTips", "SetText"]]
    if "软件安装完成" not in tips:
        raise RuntimeError("the install did not succeed: %s" % tips)
    # The APK is read again after a success, off the window's thread: its end is the
    # window's true rest before the next run.
    timeline.wait("apk shown", since=since, after_event="idle")
    rows = breakdown(marks, world.phones[0].state()["log"], click, idle)
    return (tip - click) * 1000, rows, peak_kib(pids)


def phone_spans(log, since):
    """[(label, seconds on the phone)] of each shell command and push, in order."""
    spans, open_at = [], {}
    for entry in log:
        if entry["time"] < since - 0.002:
            continue
        kind, text = entry["kind"], entry["text"]
        if kind == "service" and text.startswith(("shell:", "exec:")):
            open_at["shell"] = (text.split(":", 1)[1], entry["time"])
        elif kind == "output" and "shell" in open_at:
            label, began = open_at.pop("shell")
            spans.append((label, entry["time"] - began))
        elif kind == "service" and text == "sync:":
            open_at["sync"] = entry["time"]
        elif kind == "sync" and text.startswith("DONE") and "sync" in open_at:
            spans.append(("push", entry["time"] - open_at.pop("sync")))
    return spans


def short(label):
    """A phone command as a row label: the command without the temporary file's name."""
    words = label.split()
    return " ".join("PATH" if w.startswith("/data/") or w.startswith("/sdcard/") else w
                    for w in words)


def breakdown(marks, log, click, idle):
    """Rows (label, ms from the click to its start, ms it took, ms on the phone or None):
    each phone command and the push as our side saw it (request sent to reply read)
    beside the phone's own time for it, and the job's own steps, up to the window's
    return to idle (the clean-up follows the outcome's tip). Commands that run beside
    each other show as rows whose spans overlap."""
    phone = phone_spans(log, click)
    rows, opened, last = [], {}, click
    names = {"job start": "click → job thread", "copy end": "copy to temp.apk",
             "outcome tip": "reply → tip shown", "install end": "clean-up done",
             "idle": "→ idle (APK read again)"}
    for when, event in marks:
        if when < click or when > idle or event in ("click", "paint", "paint begin",
                                                    "copy begin", "tip"):
            continue  # paints run on the window's thread, beside the job; "正在安装软件..."
        if event.startswith("> "):
            opened[event[2:]] = when
        elif event.startswith("< ") and event[2:] in opened:
            label = event[2:]
            began = opened.pop(label)
            key = label.split(":", 1)[1] if label.startswith(("shell:", "exec:")) else label
            spent = None
            for i, (name, seconds) in enumerate(phone):
                if name == key:
                    spent = seconds * 1000
                    del phone[i]
                    break
            rows.append((short(key), (began - click) * 1000, (when - began) * 1000, spent))
            last = max(last, when)
        else:
            rows.append((names.get(event, event), (last - click) * 1000, (when - last) * 1000,
                         None))
            last = when
    return rows


def median_rows(all_rows):
    """Median per row label over the runs (commands that run beside each other may
    finish in either order), in the order of the first run."""
    result = []
    for label in [r[0] for r in all_rows[0]]:
        found = [next(r for r in rows if r[0] == label) for rows in all_rows
                 if any(r[0] == label for r in rows)]
        phone = [r[3] for r in found if r[3] is not None]
        result.append((label, statistics.median(r[1] for r in found),
                       statistics.median(r[2] for r in found),
                       statistics.median(phone) if phone else None))
    return result, len(all_rows)


def big_apk(scratch, name="big.apk", filler_size=BIG_FILLER):
    """The real APK with a stored asset of random bytes: more than 18 MB (or huge), still
    signed (an APK without its signing block is refused before it is sent)."""
    from signing_block import padded_apk
    return padded_apk(road.APK, os.path.join(scratch, name), filler_size)


def bundle_apks(scratch):
    """(.apks of the real APK and an ABI split, [the APKs adb install-multiple gets])."""
    sys.path.insert(0, os.path.join(REPO, "tests", "apk"))
    import bundles
    splits = bundles.Splits(scratch, road.PACKAGE, REAL_VERSION_CODE)
    chosen = {"config.arm64_v8a": splits["config.arm64_v8a"]}
    path = bundles.apks(os.path.join(scratch, "bench.apks"), road.APK, chosen)
    return path, [road.APK] + list(chosen.values())


def strip(source, target):
    """Without debug information, as the program folder ships (./dev stage)."""
    subprocess.run(["i686-w64-mingw32-strip", "-o", target, source], check=True)


def report(name, ours, peer, peer_name):
    a, b = statistics.median(ours), statistics.median(peer)
    print("  %-22s ours %6.0f ms   %-20s %6.0f ms   ratio %.2f"
          % (name, a, peer_name, b, a / b))
    return a / b


def print_breakdown(rows, count):
    print("    breakdown of our install (medians of %d runs; from = ms after the click;"
          " phone = the phone's own time):" % count)
    for label, began, took, phone in rows:
        extra = "   phone %5.0f ms" % phone if phone is not None else ""
        print("      %-40s from %6.1f  took %6.1f ms%s" % (label[:40], began, took, extra))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--build", default=os.path.join(REPO, "build", "win"))
    parser.add_argument("--only", choices=("shown", "install", "memory"))
    parser.add_argument("--conditions", default="loopback,real-phone costs")
    parser.add_argument("--phones", default=",".join(name for name, _ in PHONES))
    args = parser.parse_args()
    os.environ["QUOM_BUILD_DIR"] = os.path.abspath(args.build)
    global road, FLOOR
    import road  # noqa: E402 (reads QUOM_BUILD_DIR)
    from window_driver import Display, ProgramFolder
    global AdbWorld
    from world import AdbWorld
    built_floor = os.path.join(args.build, "bench", "install", "floor_window.exe")
    for needed in (os.path.join(args.build, "app", "quomApkInstaller.exe"), road.POKE,
                   built_floor):
        if not os.path.exists(needed):
            sys.exit("no %s: run ./dev build first" % needed)

    # A fresh Wine server: one that killed programs of earlier runs left spinning
    # (close(), below) would take a core from every measurement. Run the bench alone.
    prefix = os.environ.get("QUOM_WINEPREFIX", os.path.join(REPO, "build", "wineprefix"))
    subprocess.run(["wineserver", "-k"], env=dict(os.environ, WINEPREFIX=prefix),
                   capture_output=True, timeout=60)
    scratch = tempfile.mkdtemp(prefix="quom-bench-")
    try:
        files = {"real APK": (road.APK, [road.APK]), "big APK": (big_apk(scratch), None)}
        files["big APK"] = (files["big APK"][0], [files["big APK"][0]])
        files["bundle"] = bundle_apks(scratch)
        FLOOR = os.path.join(scratch, "floor_window.exe")
        strip(built_floor, FLOOR)
        with ProgramFolder() as folder, Display() as display:
            strip(folder.exe, folder.exe)  # as ./dev stage ships it
            timeline = Timeline(scratch)
            print("real APK %s (%d bytes), big APK (%d bytes), bundle (%s); %d runs each,"
                  " alternating" % (road.PACKAGE, os.path.getsize(road.APK),
                                    os.path.getsize(files["big APK"][0]),
                                    " + ".join("%d" % os.path.getsize(f)
                                               for f in files["bundle"][1]), args.runs))
            if args.only in (None, "shown"):
                shown(args, folder, display, timeline)
            for name, described in PHONES:
                if name not in args.phones.split(","):
                    continue
                with AdbWorld([described]) as world:
                    env = dict(world.env(), QUOM_TIMELINE=timeline.path)
                    if args.only in (None, "install"):
                        install(args, name, world, folder, display, timeline, env, files)
                    if args.only in (None, "memory"):
                        memory(name, world, folder, display, timeline, env, scratch)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


def shown(args, folder, display, timeline):
    with AdbWorld([PHONES[0][1]]) as world:
        env = dict(world.env(), QUOM_TIMELINE=timeline.path)
        floor, ours = [], []
        for _ in range(args.runs):
            floor.append(floor_once(folder, timeline, road.APK, display.env(env)))
            ours.append(shown_once(display, folder, timeline, road.APK, env))
        print("start to shown (loopback)")
        report("real APK", ours, floor, "floor")


def peer_install(world, name, files):
    """The peer's whole client process: adb install, or install-multiple for the bundle."""
    uninstall(world)
    verb = "install-multiple" if name == "bundle" else "install"
    start = time.perf_counter()
    done = world.adb(verb, *files, serial=world.serials[0], timeout=600)
    took = (time.perf_counter() - start) * 1000
    if "Success" not in done.stdout:
        raise RuntimeError("adb %s failed: %s%s" % (verb, done.stdout, done.stderr))
    return took


def start_window(world, folder, display, env, apk=None):
    """The window with `apk` (the real APK) shown: dropping another file now would queue
    it behind the shown one."""
    started = time.time()
    app = display.start(folder, args=[road.windows_path(apk or road.APK)], env=env)
    app.wait_trace("StaDev2Install", "SetText", "Pixel 7")
    # Its first reading ends before the first drop: else that drop's wait could end
    # with this reading's end.
    Timeline.of(env).wait("apk shown", since=started)
    return app, road.Hands(display, env, folder)


def install(args, phone_name, world, folder, display, timeline, env, files):
    app, hands = start_window(world, folder, display, env)
    wanted = args.conditions.split(",")
    for condition, faults in CONDITIONS:
        if condition not in wanted:
            continue
        world.phones[0].set_faults(**faults)
        print("install, %s, %s" % (phone_name, condition))
        for name, (ours_file, peer_files) in files.items():
            ours, theirs, all_rows, peaks = [], [], [], []
            for _ in range(args.runs):
                took, rows, peak = install_once(app, hands, world, folder, timeline, ours_file)
                ours.append(took)
                all_rows.append(rows)
                peaks.append(peak)
                theirs.append(peer_install(world, name, peer_files))
            peer = "adb install-multiple" if name == "bundle" else "adb install"
            report(name, ours, theirs, peer)
            print("    peak memory during the install: %.1f MiB (median)"
                  % (statistics.median(peaks) / 1024))
            print_breakdown(*median_rows(all_rows))
    world.phones[0].set_faults()
    close(app.process, display, folder)


def memory(phone_name, world, folder, display, timeline, env, scratch):
    huge = big_apk(scratch, "huge.apk", HUGE_FILLER)
    try:
        app, hands = start_window(world, folder, display, env, huge)
        _, _, peak = install_once(app, hands, world, folder, timeline, huge)
        print("peak memory, %s, %d MB APK (loopback): %.1f MiB"
              % (phone_name, os.path.getsize(huge) // 1000000, peak / 1024))
        close(app.process, display, folder)
    finally:
        os.remove(huge)


if __name__ == "__main__":
    main()
