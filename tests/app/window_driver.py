"""Drives the real program under Wine on a private Xvfb display.

    with ProgramFolder(tmp) as folder, Display() as display:
        app = display.start(folder, args=[apk], env=world.env())
        app.wait_trace("StaName", "SetText")
        app.click("Btn_Aboutus")

The skin writes its trace (QUOM_SKIN_TRACE) as "name<TAB>operation<TAB>value";
Rect lines give each control's client rectangle, which click() uses.
"""
import os
import shutil
import subprocess
import tempfile
import time

SOURCE = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
WIN_BUILD = os.environ.get("QUOM_BUILD_DIR") or os.path.join(SOURCE, "build", "win")
THIRD_PARTY = os.environ.get("QUOM_THIRD_PARTY") or os.path.join(SOURCE, "build", "third_party")
WINE_RUN = os.path.join(SOURCE, "cmake", "wine-run")
TITLE = "quomAPK安装器"


def windows_path(path):
    """A Linux path as a Windows program under Wine spells it."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


class ProgramFolder:
    """The program folder as a user unpacks it, in a scratch folder."""

    def __init__(self, with_adb=True, with_aapt=True, place=None):
        self.root = tempfile.mkdtemp(prefix="quom-dist-")
        # place: the folder below the scratch one, as "Program Files (x86)/quom 安装器".
        self.path = os.path.join(self.root, place) if place else self.root
        os.makedirs(self.path, exist_ok=True)
        shutil.copy(os.path.join(WIN_BUILD, "app", "quomApkInstaller.exe"), self.path)
        for name in ("quomApkInstaller.dui", "quomApkInstaller.skn"):
            shutil.copy(os.path.join(SOURCE, "skin", "files", name), self.path)
        if with_aapt:
            shutil.copy(os.path.join(THIRD_PARTY, "aaptjs", "package", "bin", "win32", "aapt.exe"),
                        self.path)
        if with_adb:
            shutil.copy(os.path.join(WIN_BUILD, "tools", "adbshim", "adb.exe"), self.path)

    @property
    def exe(self):
        return os.path.join(self.path, "quomApkInstaller.exe")

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        shutil.rmtree(self.root, ignore_errors=True)


class Display:
    """A private Xvfb display (there is no window manager: windows have no frame)."""

    def __init__(self):
        read_end, write_end = os.pipe()
        self.server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as pipe:
            self.name = ":" + pipe.readline().strip()
        self.apps = []

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        for app in self.apps:
            app.kill()
        self.server.kill()
        self.server.wait()

    def env(self, extra=None):
        env = dict(os.environ, DISPLAY=self.name)
        env.update(extra or {})
        return env

    def xdotool(self, *args, check=True):
        result = subprocess.run(["xdotool", *args], env=self.env(), capture_output=True,
                                text=True, timeout=30)
        if check and result.returncode != 0:
            raise RuntimeError("xdotool %s: %s" % (" ".join(args), result.stderr))
        return result.stdout

    def windows(self, name=TITLE):
        out = self.xdotool("search", "--onlyvisible", "--name", name, check=False)
        return [w for w in out.split() if w]

    def settled_windows(self, name=TITLE, tries=5):
        """windows(), asked again while it finds none: a search fails as a whole when a
        window of a copy that just ended goes away during it."""
        for _ in range(tries):
            found = self.windows(name)
            if found:
                return found
            time.sleep(0.5)
        return []

    def screenshot(self, path):
        subprocess.run(["import", "-display", self.name, "-window", "root", path], check=True,
                       timeout=60)

    def start(self, folder, args=(), env=None, trace=None, log=None):
        """log: a file for Wine's own output (WINEDEBUG channels in env write there)."""
        app = App(self, folder, list(args), env or {}, trace, log)
        self.apps.append(app)
        return app


class App:
    def __init__(self, display, folder, args, env, trace, log=None):
        self.display = display
        self.trace_path = trace or tempfile.mktemp(prefix="quom-trace-", suffix=".txt")
        # The program's own timeline too, unless the caller reads it: a failed wait
        # shows how far the program's threads came.
        self.timeline_path = env.get("QUOM_TIMELINE") or tempfile.mktemp(
            prefix="quom-timeline-", suffix=".txt")
        extra = dict(env, QUOM_SKIN_TRACE=self.trace_path, QUOM_TIMELINE=self.timeline_path)
        # Wine's output goes to a file, never to a pipe nobody reads: a traced run
        # writes much, and a failed wait shows its end.
        self.log_path = log or tempfile.mktemp(prefix="quom-wine-", suffix=".txt")
        with open(self.log_path, "wb") as output:
            self.process = subprocess.Popen([WINE_RUN, folder.exe, *args], cwd=folder.path,
                                            env=display.env(extra), stdout=output,
                                            stderr=subprocess.STDOUT)

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait()

    def trace(self):
        try:
            with open(self.trace_path, encoding="utf-8", errors="replace") as f:
                return [line.rstrip("\n").split("\t") for line in f]
        except FileNotFoundError:
            return []

    def values(self, name, operation):
        return [t[2] for t in self.trace() if len(t) == 3 and t[0] == name and t[1] == operation]

    def wait_trace(self, name, operation, value=None, timeout=90, after=0):
        """Waits for a trace line (beyond line `after`); returns its index. The default
        outlasts the program's own limit on a phone's answer (60 s): a phone that never
        answers a question holds what follows it that long, then the program goes on."""
        deadline = time.time() + timeout
        while time.time() < deadline:
            for i, t in enumerate(self.trace()):
                if i >= after and len(t) == 3 and t[0] == name and t[1] == operation and (
                        value is None or t[2] == value):
                    return i
            if self.process.poll() is not None:
                break
            time.sleep(0.1)
        raise AssertionError("no trace line %s %s %s; %s; trace: %s" % (
            name, operation, value, self.ending(), self.trace()[-15:]))

    def ending(self):
        """How the program stands, for a failure's message: running, or its exit code
        and the end of Wine's output."""
        code = self.process.poll()
        if code is None:
            return "still running; its timeline ends: %s; Wine said: %r" % (
                self.timeline_tail(), self.log_tail(800))
        return "ended with %d, Wine said: %r" % (code, self.log_tail(1500))

    def log_tail(self, size):
        try:
            with open(self.log_path, "rb") as f:
                return f.read()[-size:].decode("utf-8", "replace")
        except OSError:
            return ""

    def timeline_tail(self, lines=12):
        try:
            with open(self.timeline_path, encoding="utf-8", errors="replace") as f:
                return [line.split(" ", 1)[-1].rstrip("\n") for line in f][-lines:]
        except OSError:
            return []

    def wait_quiet(self, quiet=1.0, timeout=60):
        """Waits until the trace has not grown for `quiet` seconds; returns its length."""
        deadline = time.time() + timeout
        length, since = len(self.trace()), time.time()
        while time.time() < deadline:
            time.sleep(0.1)
            now = len(self.trace())
            if now != length:
                length, since = now, time.time()
            elif time.time() - since >= quiet:
                return length
        raise AssertionError("the trace kept changing")

    def window(self, timeout=30):
        deadline = time.time() + timeout
        while time.time() < deadline:
            found = self.display.windows()
            if found:
                return found[0]
            time.sleep(0.2)
        raise AssertionError("no window titled %s" % TITLE)

    def rect(self, name):
        rects = self.values(name, "Rect")
        if not rects:
            raise AssertionError("control %s was never found" % name)
        return [int(v) for v in rects[-1].split(",")]

    def click(self, name, window=None):
        window = window or self.window()
        x, y, w, h = self.rect(name)
        self.display.xdotool("mousemove", "--window", window, str(x + w // 2), str(y + h // 2))
        self.display.xdotool("click", "1")

    def key(self, key, window=None):
        window = window or self.window()
        self.display.xdotool("windowfocus", "--sync", window, check=False)
        self.display.xdotool("key", "--window", window, key)
