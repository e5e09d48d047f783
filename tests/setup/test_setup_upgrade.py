"""The setup program over an installed version, its uninstaller, and both while the
program runs; each test on a fresh Windows machine (machine.py). The older version is
a package made here from the same program folder, with a mark at the end of its
programs, so the tests can tell whose files are in place."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "harness"))

from machine import (PRODUCT, PROGRAM_FILES, SETTINGS_KEY, SETUP, THIRD_PARTY,  # noqa: E402
                     UNINSTALL_KEY, VERSION, WIN_BUILD, Machine, Template, wait_for)
from world import AdbWorld  # noqa: E402

import package  # noqa: E402  (packaging/, on the path through machine)

OLDER_VERSION = "1.0.0.9"
OLDER_MARK = b"\0older build\0"
FOLDER = "C:\\Program Files\\" + PRODUCT
PROGRAM = FOLDER + "\\quomApkInstaller.exe"
START_MENU = "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\" + PRODUCT + ".lnk"
EXIT_PROGRAM_RUNS = 2
CLASSES = {root: root + r"\Software\Classes" for root in ("HKLM", "HKCU")}
EXPLORER_APK = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\FileExts\.apk"


def make_older_package(out):
    """The program folder under an older version, its programs marked at their end (a
    Windows program runs with bytes after its image)."""
    folder = os.path.join(out, "program")
    package.stage(WIN_BUILD, THIRD_PARTY, folder)
    for name in ("quomApkInstaller.exe", "quomapk.exe"):
        with open(os.path.join(folder, name), "ab") as f:
            f.write(OLDER_MARK)
    setup, _ = package.pack(WIN_BUILD, folder, out, OLDER_VERSION, True)
    return setup


class OverAnInstalledVersion(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not os.path.isfile(SETUP):
            raise unittest.SkipTest("no %s: build the target test_package" % SETUP)
        cls.scratch = tempfile.mkdtemp(prefix="quom-older-")
        cls.older_setup = make_older_package(cls.scratch)
        cls.template = Template()
        # The program starts an ADB server through its adb.exe: a private one.
        cls.world = AdbWorld([]).__enter__()

    @classmethod
    def tearDownClass(cls):
        cls.world.__exit__(None, None, None)
        cls.template.remove()
        shutil.rmtree(cls.scratch, ignore_errors=True)

    def setUp(self):
        self.machine = Machine(self.template)
        self.addCleanup(self.machine.close)

    def install(self, setup):
        return self.machine.run_line('"%s" /S' % self.machine.windows_path(setup))

    def installed(self, name="quomApkInstaller.exe"):
        with open(self.machine.linux_path(FOLDER + "\\" + name), "rb") as f:
            return f.read()

    def is_older(self, name="quomApkInstaller.exe"):
        return self.installed(name).endswith(OLDER_MARK)

    def uninstall(self):
        """As Apps & features and package managers run it: the quiet command of the entry."""
        return self.machine.run_line(self.machine.reg_key(UNINSTALL_KEY)["QuietUninstallString"])

    def start_program(self):
        """The installed window, once it has set itself up."""
        window = self.machine.start_window(PROGRAM, cwd=self.machine.linux_path(FOLDER),
                                           env=self.world.env())
        window.wait_trace("CheckDefaultInstaller", "SetChecked", timeout=120)
        return window

    def close_program(self, window):
        window.click("Btn_MainClose")
        try:
            code = window.process.wait(timeout=60)
        except subprocess.TimeoutExpired:
            self.fail("the program did not end once closed; " + window.ending())
        self.assertEqual(code, 0)

    def test_upgrade_replaces_the_programs_and_keeps_the_settings(self):
        self.assertEqual(self.install(self.older_setup), 0)
        self.assertTrue(self.is_older())
        # The user turned the file association off in the older version.
        self.assertEqual(self.machine.reg("add", SETTINGS_KEY, "/v", "bAPKInstaller",
                                          "/t", "REG_DWORD", "/d", "0", "/f"), 0)

        self.assertEqual(self.install(SETUP), 0)
        self.assertFalse(self.is_older("quomApkInstaller.exe"))
        self.assertFalse(self.is_older("quomapk.exe"))
        self.assertEqual(self.machine.reg_key(SETTINGS_KEY), {"bAPKInstaller": 0})
        self.assertEqual(self.machine.reg_key(UNINSTALL_KEY)["DisplayVersion"], VERSION)
        # The upgraded program reads the kept setting.
        window = self.start_program()
        self.assertEqual(window.values("CheckDefaultInstaller", "SetChecked"), ["0"])
        self.close_program(window)

        # Nothing of the user's in the folder: the uninstall takes the folder too.
        self.assertEqual(self.uninstall(), 0)
        self.assertFalse(os.path.exists(self.machine.linux_path(FOLDER)))

    def test_uninstall_removes_ours_and_leaves_what_is_not(self):
        machine = self.machine
        self.assertEqual(self.install(SETUP), 0)
        # The program makes its association when the user ticks its box.
        machine.reg("add", SETTINGS_KEY, "/v", "bAPKInstaller", "/t", "REG_DWORD", "/d", "0", "/f")
        window = self.start_program()
        window.click("CheckDefaultInstaller")
        command = '"%s" %%1' % PROGRAM
        for root in CLASSES.values():
            self.assertEqual(wait_for(lambda: (machine.reg_key(
                root + r"\quomAPKFile\shell\open\command") or {}).get(None)), command)
        self.close_program(window)
        self.assertEqual(machine.reg_key(EXPLORER_APK), {"Progid": "quomAPKFile"})

        # Since then another program took .apks, and a portable copy of the program
        # elsewhere took the machine-wide class.
        other = r'"C:\Other Store\store.exe" "%1"'
        machine.reg("add", CLASSES["HKCU"] + r"\.apks", "/ve", "/d", "OtherStore.apks", "/f")
        machine.reg("add", CLASSES["HKCU"] + r"\OtherStore.apks\shell\open\command", "/ve",
                    "/d", other, "/f")
        portable = r'"C:\portable\quomApkInstaller.exe" %1'
        machine.reg("add", CLASSES["HKLM"] + r"\quomAPKFile\shell\open\command", "/ve",
                    "/d", portable, "/f")
        # And the user keeps a file of their own in the program folder.
        notes = machine.linux_path(FOLDER + "\\我的笔记.txt")
        with open(notes, "w", encoding="utf-8") as f:
            f.write("mine")

        self.assertEqual(self.uninstall(), 0)

        self.assertEqual(os.listdir(machine.linux_path(FOLDER)), ["我的笔记.txt"])
        self.assertFalse(os.path.exists(machine.linux_path(START_MENU)))
        self.assertIsNone(machine.reg_key(UNINSTALL_KEY))
        self.assertIsNone(machine.reg_key(SETTINGS_KEY))
        # Ours: the per-user class and the extensions that named it.
        hkcu = CLASSES["HKCU"]
        self.assertIsNone(machine.reg_key(hkcu + r"\quomAPKFile"))
        for extension in (".apk", ".xapk", ".apkm"):
            self.assertIsNone(machine.reg_key(hkcu + "\\" + extension), extension)
        self.assertEqual(machine.reg_key(EXPLORER_APK) or {}, {})
        # Not ours: the other program's extension and class, the portable copy's class
        # and the machine-wide extensions that name it.
        self.assertEqual(machine.reg_key(hkcu + r"\.apks"), {None: "OtherStore.apks"})
        self.assertEqual(machine.reg_key(hkcu + r"\OtherStore.apks\shell\open\command"),
                         {None: other})
        hklm = CLASSES["HKLM"]
        self.assertEqual(machine.reg_key(hklm + r"\quomAPKFile\shell\open\command"),
                         {None: portable})
        self.assertEqual(machine.reg_key(hklm + r"\.apk"), {None: "quomAPKFile"})

    def test_setup_and_uninstall_leave_a_running_program_alone(self):
        self.assertEqual(self.install(self.older_setup), 0)
        window = self.start_program()

        self.assertEqual(self.install(SETUP), EXIT_PROGRAM_RUNS)
        self.assertTrue(self.is_older())
        self.assertTrue(self.is_older("quomapk.exe"))
        self.assertEqual(self.machine.reg_key(UNINSTALL_KEY)["DisplayVersion"], OLDER_VERSION)
        # The uninstaller in place (_?=), so that its own exit status is seen.
        line = '"%s\\uninstall.exe" /S _?=%s' % (FOLDER, FOLDER)
        self.assertEqual(self.machine.run_line(line), EXIT_PROGRAM_RUNS)
        self.assertEqual(sorted(os.listdir(self.machine.linux_path(FOLDER))),
                         sorted(PROGRAM_FILES))
        self.assertIsNotNone(self.machine.reg_key(UNINSTALL_KEY))

        # Started by hand, the setup asks the user to close the program; Cancel ends it.
        setup = self.machine.start_window(SETUP)
        title = "%s %s" % (PRODUCT, VERSION)
        texts = wait_for(lambda: self.machine.probe("texts", title)[1], timeout=120)
        self.assertIn(PRODUCT + "正在运行。请关闭它", texts)
        box = wait_for(lambda: self.machine.display.windows(title))
        self.machine.display.xdotool("key", "--window", box[0], "Escape")
        self.assertEqual(setup.process.wait(timeout=60), EXIT_PROGRAM_RUNS)
        self.assertTrue(self.is_older())

        # Closed, the program is replaced.
        self.close_program(window)
        self.assertEqual(self.install(SETUP), 0)
        self.assertFalse(self.is_older())


if __name__ == "__main__":
    unittest.main()
