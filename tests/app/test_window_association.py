"""The real program under Wine and Xvfb: the checkbox "CheckDefaultInstaller" against
the stored setting and the registry, and "BtnQuomAssis" starting an installed suite.
Every registry key touched is exported first and put back afterwards."""
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

sys.path.insert(0, os.path.join(HERE, "..", "harness"))

from test_window_places import APK, PLACE, command_lines  # noqa: E402
from window_driver import WINE_RUN, WIN_BUILD, App, Display, ProgramFolder, windows_path  # noqa: E402
from world import AdbWorld  # noqa: E402

SETTING_KEY = r"HKCU\Software\ZRK\quomAPKInstaller"
CLASS_KEY = r"HKCU\Software\Classes\quomAPKFile"
COMMAND_KEY = CLASS_KEY + r"\shell\open\command"
RECORD_KEY = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\{ZRK_PAXLOR}_is1"
SAVED_KEYS = [
    SETTING_KEY,
    CLASS_KEY,
    r"HKCU\Software\Classes\.apk",
    r"HKLM\Software\Classes\quomAPKFile",
    r"HKLM\Software\Classes\.apk",
    r"HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\FileExts\.apk",
    RECORD_KEY,
]
STANDIN = os.path.join(WIN_BUILD, "tools", "suite_standin", "suite_standin.exe")


def reg(*args):
    return subprocess.run([WINE_RUN, "reg", *args], capture_output=True, timeout=120)


def reg_value(key, name=None):
    """The data of one value as `reg query` prints it, or None."""
    result = reg("query", key, *(["/v", name] if name else ["/ve"]))
    if result.returncode != 0:
        return None
    for line in result.stdout.decode("utf-8", "replace").splitlines():
        for kind in ("REG_SZ", "REG_DWORD"):
            if "    %s    " % kind in line:
                return line.split("    %s    " % kind, 1)[1].rstrip("\r")
    return None


def wait_for(condition, timeout=60):
    deadline = time.time() + timeout
    while time.time() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.2)
    return condition()


class SavedKeys:
    def __init__(self, keys):
        self.folder = tempfile.mkdtemp(prefix="quom-reg-")
        self.saved = []
        for i, key in enumerate(keys):
            path = os.path.join(self.folder, "%d.reg" % i)
            existed = reg("export", key, windows_path(path), "/y").returncode == 0
            self.saved.append((key, path, existed))

    def restore(self):
        for key, path, existed in self.saved:
            reg("delete", key, "/f")
            if existed:
                reg("import", windows_path(path))
        shutil.rmtree(self.folder, ignore_errors=True)


class Opened(App):
    """The program as the shell started it: its trace, and the starter that waits for it."""

    def __init__(self, display, trace_path, starter):
        self.display = display
        self.trace_path = trace_path
        self.process = starter


class AssociationWindow(unittest.TestCase):
    def setUp(self):
        self.keys = SavedKeys(SAVED_KEYS)
        self.folder = ProgramFolder(with_adb=False, with_aapt=False)
        self.display = Display()

    def tearDown(self):
        self.display.__exit__(None, None, None)
        self.folder.__exit__(None, None, None)
        self.keys.restore()

    def test_checkbox_shows_the_stored_setting_and_a_click_writes_the_association(self):
        reg("delete", CLASS_KEY, "/f")
        reg("add", SETTING_KEY, "/v", "bAPKInstaller", "/t", "REG_DWORD", "/d", "0", "/f")
        app = self.display.start(self.folder)
        app.wait_trace("CheckDefaultInstaller", "SetChecked")
        self.assertEqual(app.values("CheckDefaultInstaller", "SetChecked"), ["0"])
        app.click("CheckDefaultInstaller")
        self.assertEqual(wait_for(lambda: reg_value(SETTING_KEY, "bAPKInstaller") == "0x1"), True)
        self.assertEqual(app.values("CheckDefaultInstaller", "SetChecked")[-1], "1")
        self.assertEqual(wait_for(lambda: reg_value(COMMAND_KEY)),
                         '"%s" %%1' % windows_path(self.folder.exe))

    def test_opening_a_file_through_the_association_from_a_folder_with_blanks(self):
        """What Explorer does on a double-click: the class's open command, with the
        file name in place of %1. Windows hands that line to the program as it is."""
        scratch = tempfile.mkdtemp(prefix="quom-open-")
        self.addCleanup(shutil.rmtree, scratch, True)
        apk = os.path.join(scratch, "my apks", "a b.apk")
        os.makedirs(os.path.dirname(apk))
        shutil.copy(APK, apk)
        with AdbWorld([]) as world, ProgramFolder(place=PLACE) as folder:
            reg("add", SETTING_KEY, "/v", "bAPKInstaller", "/t", "REG_DWORD", "/d", "0", "/f")
            app = self.display.start(folder, env=world.env())
            app.wait_trace("CheckDefaultInstaller", "SetChecked", "0")
            app.click("CheckDefaultInstaller")
            wait_for(lambda: reg_value(COMMAND_KEY))
            app.click("Btn_MainClose")
            self.assertEqual(app.process.wait(timeout=60), 0)

            log, trace = os.path.join(scratch, "wine.log"), os.path.join(scratch, "trace.txt")
            env = self.display.env(dict(world.env(), WINEDEBUG="trace+process",
                                        QUOM_SKIN_TRACE=trace))
            with open(log, "wb") as output:
                start = subprocess.Popen([WINE_RUN, "start", "/wait", windows_path(apk)],
                                         env=env, stdout=output, stderr=subprocess.STDOUT)
            opened = Opened(self.display, trace, start)
            opened.wait_trace("StaName", "SetText", "Appium Settings", timeout=90)
            program = '"%s" ' % windows_path(folder.exe)
            self.assertIn(program + windows_path(apk), command_lines(log))
            opened.click("Btn_MainClose")
            self.assertEqual(start.wait(timeout=60), 0)

    def test_open_button_starts_the_installed_suite_at_its_path(self):
        suite_folder = os.path.join(self.folder.path, "suite home")
        os.makedirs(suite_folder)
        suite = os.path.join(suite_folder, "quom手机助手.exe")
        shutil.copy(STANDIN, suite)
        reg("add", RECORD_KEY, "/v", "Inno Setup: App Path", "/d", windows_path(suite_folder), "/f")
        app = self.display.start(self.folder)
        app.wait_trace("BtnQuomAssis", "SetText", "打开quom手机助手")
        app.click("BtnQuomAssis")
        log = os.path.join(suite_folder, "standin.log")
        self.assertTrue(wait_for(lambda: os.path.exists(log) and os.path.getsize(log) > 0))
        with open(log, "rb") as f:
            lines = f.read().decode("gbk").splitlines()
        self.assertEqual(lines, ["start\t%s\t%s" % (windows_path(suite), windows_path(suite))])


if __name__ == "__main__":
    unittest.main()
