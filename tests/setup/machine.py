"""A Windows machine of one test's own, for the setup program: a Wine prefix fresh from
a template that the test module makes once, with its own wine server and display,
removed at the end. A setup changes the whole machine (Program Files, HKLM, the Start
menu, the file associations), so no test sees what another did, and the shared
prefix of the other tests stays untouched.

    template = Template()            # wineboot, once per module
    with Machine(template) as machine:
        machine.run_line('"%s" /S' % machine.windows_path(SETUP))
        machine.reg_key(UNINSTALL_KEY)
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "app"))
sys.path.insert(0, os.path.join(HERE, "..", "harness"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "packaging"))

import package  # noqa: E402
from window_driver import WIN_BUILD, THIRD_PARTY, App, Display  # noqa: E402

PROBE = os.path.join(WIN_BUILD, "tests", "setup", "setup_probe.exe")
VERSION = package.product_version(WIN_BUILD)
SETUP = os.path.join(WIN_BUILD, "package", package.package_name(VERSION, True) + "-setup.exe")
APK = os.path.join(THIRD_PARTY, "io.appium.settings", "package", "apks", "settings_apk-debug.apk")
PRODUCT = "quomAPK安装器"
UNINSTALL_KEY = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall" + "\\" + PRODUCT
SETTINGS_KEY = r"HKCU\Software\ZRK\quomAPKInstaller"
# What the setup puts into the program folder (the test build: no platform tools).
PROGRAM_FILES = ["quomApkInstaller.exe", "quomapk.exe", "quomApkInstaller.dui",
                 "quomApkInstaller.skn", "aapt.exe", "adb.exe", "uninstall.exe"]
# Wine's menu builder would turn the Start-menu shortcuts into the Linux desktop's menu.
DLL_OVERRIDES = "mscoree,mshtml=;winemenubuilder.exe=d"


def wine_env(prefix, lang="zh_CN.UTF-8", display=None):
    env = dict(os.environ, WINEPREFIX=prefix, WINEARCH="win32", WINEDEBUG="-all",
               LANG=lang, LC_ALL=lang, WINEDLLOVERRIDES=DLL_OVERRIDES)
    env.pop("DISPLAY", None)
    if display:
        env["DISPLAY"] = display
    return env


class Template:
    """A Wine prefix as wineboot leaves it; machines are copies of it."""

    def __init__(self):
        self.root = tempfile.mkdtemp(prefix="quom-machines-")
        self.path = os.path.join(self.root, "template")
        env = wine_env(self.path)
        subprocess.run(["wineboot", "-i"], env=env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=600, check=True)
        subprocess.run(["wineserver", "-w"], env=env, timeout=600, check=True)
        self.copies = 0

    def copy(self):
        self.copies += 1
        target = os.path.join(self.root, "machine%d" % self.copies)
        os.makedirs(os.path.join(target, "drive_c"))
        # Wine's own DLLs are never written after wineboot: hard links spare 580 MB a copy.
        for name in os.listdir(self.path):
            if name != "drive_c":
                subprocess.run(["cp", "-a", os.path.join(self.path, name), target], check=True)
        for name in os.listdir(os.path.join(self.path, "drive_c")):
            source = os.path.join(self.path, "drive_c", name)
            link = ["-l"] if name == "windows" else []
            subprocess.run(["cp", "-a", *link, source, os.path.join(target, "drive_c")],
                           check=True)
        return target

    def remove(self):
        shutil.rmtree(self.root, ignore_errors=True)


class Machine:
    def __init__(self, template, lang="zh_CN.UTF-8"):
        self.prefix = template.copy()
        self.scratch = tempfile.mkdtemp(prefix="quom-machine-")
        self.display = Display()
        self.env = wine_env(self.prefix, lang, self.display.name)
        # One server for the whole test, so every start is quick. The first program
        # starts Wine's services, and the first that asks for a window its desktop,
        # which stay: started by a program that run_line waits for, they would be
        # waited for too, and through a pipe they would hold it open.
        subprocess.run(["wineserver", "-p"], env=self.env, check=True)
        subprocess.run(["wine", PROBE, "texts", "-"], env=self.env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=600)
        self.windows = []

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def close(self):
        subprocess.run(["wineserver", "-k"], env=self.env, timeout=120)
        subprocess.run(["wineserver", "-w"], env=self.env, timeout=120)
        for window in self.windows:
            window.kill()
        self.display.__exit__(None, None, None)
        shutil.rmtree(self.scratch, ignore_errors=True)
        shutil.rmtree(self.prefix, ignore_errors=True)

    # -- paths ------------------------------------------------------------------
    def linux_path(self, path):
        """A path on the machine's drive C:, as Linux reaches it."""
        assert path[:3].upper() == "C:\\", path
        return os.path.join(self.prefix, "drive_c", *path[3:].split("\\"))

    @staticmethod
    def windows_path(path):
        """A Linux path as the machine's programs spell it."""
        return "Z:" + os.path.abspath(path).replace("/", "\\")

    # -- programs ---------------------------------------------------------------
    def run(self, *args, env=None, cwd=None, timeout=600):
        """Runs a program to its end: (exit status, standard output as text). The output
        goes through a file: a pipe can be held open by what the program leaves running."""
        out = os.path.join(self.scratch, "out.txt")
        with open(out, "wb") as output:
            status = subprocess.run(["wine", *args], env=dict(self.env, **(env or {})),
                                    stdout=output, stderr=subprocess.DEVNULL, cwd=cwd,
                                    timeout=timeout).returncode
        with open(out, "rb") as f:
            return status, f.read().decode("utf-8", "replace")

    def run_line(self, line, env=None, timeout=600):
        """Runs a command line exactly as written (as Windows runs an UninstallString),
        and waits for it and every program it starts; returns its exit status."""
        status, _ = self.probe("wait", line, env=env, timeout=timeout)
        return status

    def probe(self, *args, env=None, timeout=300):
        return self.run(PROBE, *args, env=env, timeout=timeout)

    def start_window(self, exe, args=(), cwd=None, env=None):
        """The program's window, with its skin trace, driven as window_driver's App."""
        window = App.__new__(App)
        window.display = self.display
        window.trace_path = os.path.join(self.scratch, "trace%d.txt" % len(self.windows))
        window.log_path = os.path.join(self.scratch, "wine%d.txt" % len(self.windows))
        window.timeline_path = os.path.join(self.scratch, "timeline%d.txt" % len(self.windows))
        extra = dict(env or {}, QUOM_SKIN_TRACE=self.windows_path(window.trace_path),
                     QUOM_TIMELINE=self.windows_path(window.timeline_path))
        with open(window.log_path, "wb") as output:
            window.process = subprocess.Popen(["wine", exe, *args], cwd=cwd,
                                              env=dict(self.env, **extra), stdout=output,
                                              stderr=subprocess.STDOUT)
        self.windows.append(window)
        return window

    def shortcut(self, path):
        """A shortcut's target, arguments, working folder and icon, as the shell reads them."""
        status, out = self.probe("shortcut", self.windows_path(path))
        if status != 0:
            raise AssertionError("setup_probe could not read %s" % path)
        target, arguments, folder, icon = out.split("\n")[:4]
        return {"target": target, "arguments": arguments, "folder": folder, "icon": icon}

    def version_resource(self, path):
        status, out = self.probe("version", self.windows_path(path))
        return dict(line.split("=", 1) for line in out.splitlines() if "=" in line)

    # -- registry ---------------------------------------------------------------
    def reg(self, *args):
        status, _ = self.run("reg", *args)
        return status

    def reg_key(self, key):
        """{value name (None for the default): data} of one key, None when it is missing.
        Text comes as str, as Windows programs read it; DWORDs as int."""
        status, out = self.probe("values", key)
        if status != 0:
            return None
        values = {}
        for line in out.splitlines():
            name, kind, data = line.split("\t", 2)
            values[name or None] = int(data) if kind == "dword" else data
        return values


def wait_for(condition, timeout=60):
    """Polls until the condition holds; its last value otherwise, for the assertion."""
    deadline = time.time() + timeout
    while time.time() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.3)
    return condition()
