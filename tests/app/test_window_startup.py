"""The real program under Wine and Xvfb: start-up, single instance, about box, keys."""
import glob
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "harness"))
sys.path.insert(0, os.path.join(HERE, "..", "apk"))

import bundles  # noqa: E402
import road  # noqa: E402
from window_driver import WIN_BUILD, WINE_RUN, Display, ProgramFolder, SOURCE, windows_path  # noqa: E402
from world import AdbWorld  # noqa: E402

APK = os.path.join(os.environ.get("QUOM_THIRD_PARTY", os.path.join(SOURCE, "build", "third_party")),
                   "io.appium.settings", "package", "apks", "settings_apk-debug.apk")
SHOTS = os.path.join(os.environ.get("QUOM_BUILD_DIR", os.path.join(SOURCE, "build", "win")),
                     "screenshots")


def end_process(pid):
    try:
        os.kill(pid, signal.SIGKILL)
    except ProcessLookupError:
        pass


class WindowStartup(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.world = AdbWorld([]).__enter__()

    @classmethod
    def tearDownClass(cls):
        cls.world.__exit__(None, None, None)

    def setUp(self):
        self.folder = ProgramFolder().__enter__()
        self.display = Display().__enter__()

    def tearDown(self):
        self.display.__exit__(None, None, None)
        self.folder.__exit__(None, None, None)

    def start(self, *args, folder=None):
        return self.display.start(folder or self.folder, args=args, env=self.world.env())

    def test_opens_with_skin_and_searches_for_phones(self):
        app = self.start()
        app.wait_trace("StaDev2Install", "SetText", "查找设备中")
        app.window()
        self.assertEqual(app.values("StaSearchApk", "SetVisible"), ["0"])
        self.assertEqual(app.values("BtnInstall", "SetEnabled")[0], "0")
        os.makedirs(SHOTS, exist_ok=True)
        self.display.screenshot(os.path.join(SHOTS, "startup.png"))

    def test_escape_and_enter_change_nothing(self):
        app = self.start()
        # Let the start-up search end (no phone here) so nothing else changes meanwhile.
        app.wait_trace("StaDev2Install", "SetText", "无匹配设备")
        window = app.window()
        before = app.wait_quiet()
        for key in ("Escape", "Return", "KP_Enter"):
            app.key(key, window)
        time.sleep(1)
        self.assertIsNone(app.process.poll())
        self.assertEqual(self.display.windows(), [window])
        self.assertEqual(len(app.trace()), before)

    def test_about_box_opens_and_closes_by_clicks(self):
        app = self.start()
        app.wait_trace("StaDev2Install", "SetText", "查找设备中")
        window = app.window()
        mark = len(app.trace())
        app.click("Btn_Aboutus", window)
        app.wait_trace("btn_Close", "Rect", after=mark)
        about = self._newest_window(exclude=window)
        app.key("Escape", about)  # dropped: the box stays
        time.sleep(0.5)
        self.assertIn(about, self._all_windows())
        app.click("btn_Close", about)
        deadline = time.time() + 10
        while about in self._all_windows() and time.time() < deadline:
            time.sleep(0.2)
        self.assertNotIn(about, self._all_windows())
        self.assertIsNone(app.process.poll())

    def test_second_copy_hands_over_its_apk_and_ends(self):
        first = self.start()
        first.wait_trace("StaDev2Install", "SetText", "查找设备中")
        first.window()
        mark = len(first.trace())
        second = self.start(windows_path(APK))
        self.assertEqual(second.process.wait(timeout=60), 0)
        # The first copy read the handed-over path: its name is shown, the list filled anew.
        first.wait_trace("ListPermission", "ClearItems", after=mark)
        first.wait_trace("StaName", "SetText", "Appium Settings", after=mark)
        first.wait_trace("StaVersion", "SetText", "8.0.10", after=mark)
        self.assertEqual(len(self.display.settled_windows()), 1)
        self.assertIsNone(first.process.poll())

    def test_second_copy_of_a_first_copy_that_does_not_answer_says_so_and_ends(self):
        first = self.start()
        first.wait_trace("StaDev2Install", "SetText", "无匹配设备")
        window = first.window()
        # A stopped process answers nothing, as a stuck window does.
        pid = int(self.display.xdotool("getwindowpid", window).strip())
        os.kill(pid, signal.SIGSTOP)
        self.addCleanup(end_process, pid)
        started = time.time()
        second = self.start(windows_path(APK))
        hands = road.Hands(self.display, self.world.env(), self.folder)
        text = hands.answer_box("quomApkInstaller", "ok")
        self.assertEqual(text, "已运行的quomAPK安装器没有响应，请在任务管理器中结束它后重试")
        self.assertEqual(second.process.wait(timeout=30), 0)
        # Ten seconds for the answer, the rest for Wine.
        self.assertLess(time.time() - started, 30)

    def test_second_copy_without_argument_only_brings_first_forward(self):
        first = self.start()
        first.wait_trace("StaDev2Install", "SetText", "查找设备中")
        window = first.window()
        mark = len(first.trace())
        second = self.start()
        self.assertEqual(second.process.wait(timeout=60), 0)
        time.sleep(0.5)
        self.assertEqual(self.display.windows(), [window])
        self.assertEqual([t for t in first.trace()[mark:] if t[1] == "ClearItems"], [])

    def test_missing_adb_gives_damaged_tip_and_no_search(self):
        with ProgramFolder(with_adb=False) as folder:
            app = self.start(folder=folder)
            app.wait_trace("StaRuntTips", "SetText", "数据损坏，请到手机助手官网重新下载安装器:")
            app.wait_trace("StaTips_Url", "SetVisible", "1")
            app.window()
            time.sleep(1)
            self.assertEqual(app.values("StaDev2Install", "SetText"), [])
            app.kill()

    def test_scratch_folders_go_when_the_window_closes_and_dead_ones_at_a_start(self):
        temp = road.wine_temp_folder()

        def scratch_folders():
            return sorted(glob.glob(os.path.join(temp, "quomapk-*")))

        def plant_dead_folder():
            # Far above any process id Wine hands out: its owner runs no more.
            folder = os.path.join(temp, "quomapk-4000000-1-0")
            os.makedirs(folder, exist_ok=True)
            with open(os.path.join(folder, "base.apk"), "wb") as f:
                f.write(b"left behind")
            return folder

        scratch = tempfile.mkdtemp(prefix="quom-sweep-")
        self.addCleanup(shutil.rmtree, scratch, True)
        apkm = bundles.apkm(os.path.join(scratch, "Appium.apkm"), "io.appium.settings", 192, APK,
                            {})
        dead = plant_dead_folder()
        app = self.start(windows_path(apkm))
        app.wait_trace("StaName", "SetText", "Appium Settings", timeout=90)
        road.wait_until(lambda: not os.path.exists(dead), what="the dead folder swept")
        # The window's own folder holds the base APK it shows.
        shown = scratch_folders()
        self.assertEqual(len(shown), 1, shown)
        self.assertTrue(os.path.isfile(os.path.join(shown[0], "base.apk")))

        # Another program's sweep leaves the folder of a live one alone.
        dead = plant_dead_folder()
        quomapk = os.path.join(WIN_BUILD, "app", "quomapk.exe")
        subprocess.run([WINE_RUN, quomapk, "--help"], env=self.world.env(),
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
        self.assertFalse(os.path.exists(dead))
        self.assertEqual(scratch_folders(), shown)

        app.click("Btn_MainClose")
        self.assertEqual(app.process.wait(timeout=60), 0)
        self.assertEqual(scratch_folders(), [])

    def _all_windows(self):
        out = self.display.xdotool("search", "--onlyvisible", "--name", ".*", check=False)
        return out.split()

    def _newest_window(self, exclude, timeout=10):
        deadline = time.time() + timeout
        while time.time() < deadline:
            others = [w for w in self._all_windows() if w != exclude]
            if others:
                return others[-1]
            time.sleep(0.2)
        raise AssertionError("no second window")


if __name__ == "__main__":
    unittest.main()
