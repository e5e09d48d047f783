"""Several files at once on the real program under Wine and Xvfb, with a private ADB
server and a virtual phone: copies started together, drops of several files, the
line that counts the waiting files and lists them, one click that installs them all,
files that arrive during an install or cannot be read when their turn comes."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

import road
from crafted_apk import craft
from road import APK, PACKAGE
from window_driver import WIN_BUILD, WINE_RUN, windows_path
from world import AdbWorld

sys.path.insert(0, os.path.join(road.SOURCE, "tools", "phone"))
sys.path.insert(0, os.path.join(road.SOURCE, "tests", "phone"))
from support import fixture_apk  # noqa: E402
from vphone.state import phone_commands, shell_commands  # noqa: E402

INSTALLING = "正在安装软件..."
INSTALLED = "软件安装完成"
REMOVE_HINT = "点击文件名，将其移出待安装列表"


def waiting(n):
    return "还有%d个待安装" % n


class SeveralFiles(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.world = AdbWorld(["modern:Pixel 7"]).__enter__()
        cls.phone = cls.world.phones[0]
        cls.scratch = tempfile.mkdtemp(prefix="quom-queue-")
        # Told apart by their version names; the same package, installed over itself.
        cls.apks = {}
        for i in range(11):
            path = os.path.join(cls.scratch, "app%d.apk" % i)
            craft(APK, path, version_name="%d.0" % i)
            cls.apks[i] = path

    @classmethod
    def tearDownClass(cls):
        cls.world.__exit__(None, None, None)
        shutil.rmtree(cls.scratch, ignore_errors=True)

    def setUp(self):
        self.phone.clear_faults()
        self.world.adb("shell", "pm uninstall " + PACKAGE, serial=self.phone.serial)
        road.open_window_places(self, self.world)

    def start(self, *args):
        app = self.display.start(self.folder, args=args, env=self.env)
        app.wait_trace("StaDev2Install", "SetText", "Pixel 7")
        return app

    def queued(self, app):
        """The waiting files as the line's list shows them, then the list closed."""
        mark = len(app.trace())
        app.click("StaQueue")
        road.popup_items(app, "PopQueue", mark)
        labels = road.popup_labels(app, "PopQueue", mark)
        self.display.xdotool("key", "Escape")
        return [labels[i] for i in sorted(labels) if labels[i] != REMOVE_HINT]

    def remove(self, app, label):
        road.choose_from_popup(app, self.display, "StaQueue", "PopQueue", label=label)

    def installs(self, seen=0):
        commands = phone_commands(self.phone.state())[seen:]
        return [c for c in commands if c.startswith("cmd package install -S")]

    def versions_read(self, app, after=0):
        return [t[2] for t in road.lines(app, after) if t[:2] == ["StaVersion", "SetText"]]

    def test_ten_copies_started_together_leave_one_window_with_ten_files_in_order(self):
        app = self.start(windows_path(self.apks[0]))
        app.wait_trace("ListPermission", "EndUpdate")
        # As Explorer opens ten selected files: ten copies, started one after the other.
        later = [windows_path(self.apks[i]) for i in range(1, 11)]
        self.assertEqual(self.hands.poke("start", *later)[0], 0)
        app.wait_trace("StaQueue", "SetText", waiting(10), timeout=240)
        app.wait_trace("BtnInstall", "SetText", "全部安装")
        road.wait_until(lambda: len(self.display.windows()) == 1, timeout=120,
                        what="the later copies to end")
        listed = self.queued(app)
        self.assertEqual(listed, ["app%d.apk" % i for i in range(11)])
        # Only the file shown was read; the others wait for their turn.
        self.assertEqual(self.versions_read(app), ["0.0"])
        self.assertEqual(len(self.display.settled_windows()), 1)

    def test_a_drop_of_several_queues_them_and_one_click_installs_all(self):
        app = self.start()
        self.hands.drop(self.apks[1], self.apks[2], self.apks[9], self.apks[3])
        app.wait_trace("StaQueue", "SetText", waiting(3))
        app.wait_trace("ListPermission", "EndUpdate")
        self.assertEqual(road.last(app, "StaVersion", "SetText"), "1.0")
        self.assertEqual(road.last(app, "BtnInstall", "SetText"), "全部安装")
        # The same file again is kept once; one of them is taken out of the list.
        self.hands.drop(self.apks[2])
        self.remove(app, "app9.apk")
        app.wait_trace("StaQueue", "SetText", waiting(2))
        self.assertEqual(self.queued(app), ["app1.apk", "app2.apk", "app3.apk"])

        seen = len(phone_commands(self.phone.state()))
        mark = len(app.trace())
        app.click("BtnInstall")
        summary = app.wait_trace("StaRuntTips", "SetText", "全部安装完成，共3个", after=mark,
                                 timeout=300)
        app.wait_trace("BtnSelApk", "SetEnabled", "1", after=mark, timeout=60)
        tips = [t[2] for t in road.lines(app, mark) if t[:2] == ["StaRuntTips", "SetText"]]
        self.assertEqual(tips[:6], [INSTALLING, INSTALLED] * 3)
        # Each file read once, when its turn came; the count went down as they went.
        self.assertEqual(self.versions_read(app, mark), ["2.0", "3.0"])
        counts = [t[2] for t in road.lines(app, mark) if t[:2] == ["StaQueue", "SetText"]]
        self.assertEqual([c for i, c in enumerate(counts) if i == 0 or counts[i - 1] != c],
                         [waiting(2), waiting(1)])
        self.assertEqual(road.last(app, "StaQueue", "SetVisible", mark), "0")
        self.assertEqual(len(self.installs(seen)), 3)
        self.assertEqual(self.phone.state()["packages"][PACKAGE]["versionName"], "3.0")
        app.wait_quiet()
        self.assertEqual(road.last(app, "StaRuntTips", "SetText", summary), "全部安装完成，共3个")

        # Nothing waits now: the next drop is shown in place of the last file installed.
        mark = len(app.trace())
        self.hands.drop(self.apks[4])
        app.wait_trace("StaVersion", "SetText", "4.0", after=mark)
        app.wait_trace("ListPermission", "EndUpdate", after=mark)
        # The same version code as the one installed.
        self.assertEqual(road.last(app, "BtnInstall", "SetText", mark), "覆盖安装")

    def test_a_file_handed_over_during_an_install_joins_the_queue(self):
        app = self.start(windows_path(self.apks[1]))
        app.wait_trace("ListPermission", "EndUpdate")
        self.phone.set_faults(confirm_install_ms=20000)  # the phone holds the install
        mark = len(app.trace())
        app.click("BtnInstall")
        app.wait_trace("StaRuntTips", "SetText", INSTALLING, after=mark)
        later = self.display.start(self.folder, args=[windows_path(self.apks[2])], env=self.env)
        # The later copy ends once its file is taken, long before the install does.
        self.assertEqual(later.process.wait(timeout=60), 0)
        app.wait_trace("StaQueue", "SetText", waiting(1), after=mark)
        self.assertIsNone(road.last(app, "StaVersion", "SetText", mark))  # not read yet
        self.assertNotIn(INSTALLED, [t[2] for t in road.lines(app, mark)])

        # The click was for one file: the one that came meanwhile is shown, and waits.
        done = app.wait_trace("StaRuntTips", "SetText", INSTALLED, after=mark, timeout=120)
        app.wait_trace("StaVersion", "SetText", "2.0", after=done)
        app.wait_trace("BtnSelApk", "SetEnabled", "1", after=done)
        app.wait_quiet()
        self.assertEqual(road.last(app, "StaRuntTips", "SetText", done), INSTALLED)
        self.assertEqual(road.last(app, "StaQueue", "SetVisible", done), "0")
        self.assertEqual(road.last(app, "BtnInstall", "SetText", done), "覆盖安装")
        self.assertEqual(self.phone.state()["packages"][PACKAGE]["versionName"], "1.0")

    def test_files_that_cannot_be_read_at_their_turn_are_reported_and_skipped(self):
        damaged = os.path.join(self.scratch, "damaged.apk")
        with open(damaged, "wb") as handle:
            handle.write(os.urandom(3000))
        gone = os.path.join(self.scratch, "gone.apk")
        shutil.copy(self.apks[5], gone)
        app = self.start()
        self.hands.drop(self.apks[1], damaged, self.apks[3], gone)
        app.wait_trace("StaQueue", "SetText", waiting(3))
        app.wait_trace("ListPermission", "EndUpdate")
        os.remove(gone)  # removed from the disk before its turn

        seen = len(phone_commands(self.phone.state()))
        mark = len(app.trace())
        app.click("BtnInstall")
        summary = "安装成功2个，失败2个：damaged.apk、gone.apk"
        app.wait_trace("StaRuntTips", "SetText", summary, after=mark, timeout=300)
        app.wait_trace("BtnSelApk", "SetEnabled", "1", after=mark, timeout=60)
        self.assertEqual(len(self.installs(seen)), 2)
        self.assertEqual(self.phone.state()["packages"][PACKAGE]["versionName"], "3.0")
        # The line beside the tip opens the failures, each with its sentence.
        app.wait_trace("StaQueue", "SetText", "查看失败原因", after=mark)
        self.assertEqual(road.last(app, "StaQueue", "SetVisible", mark), "1")
        self.assertEqual(self.queued(app), ["damaged.apk：无法读取此文件，已跳过",
                                            "gone.apk：无法读取此文件，已跳过"])


class EveryPhone(unittest.TestCase):
    """Two phones: "所有手机" sends each file to each phone in turn."""

    def setUp(self):
        self.world = road.entered(self, AdbWorld(["modern:Pixel 7", "modern:Pixel 8"]))
        road.open_window_places(self, self.world)
        self.scratch = tempfile.mkdtemp(prefix="quom-phones-")
        self.addCleanup(shutil.rmtree, self.scratch, True)

    def test_each_file_goes_to_each_phone_and_the_summary_counts_them(self):
        apks = []
        for i in (1, 2):
            apks.append(os.path.join(self.scratch, "app%d.apk" % i))
            craft(APK, apks[-1], version_name="%d.0" % i)
        app = self.display.start(self.folder, args=[windows_path(apks[0])], env=self.env)
        app.wait_trace("StaRuntTips", "SetText", "手机已连接")
        app.wait_trace("BtnInstall", "SetEnabled", "1")
        self.hands.drop(apks[1])
        app.wait_trace("StaQueue", "SetText", waiting(1))
        mark = len(app.trace())
        road.choose_from_popup(app, self.display, "StaDev2Install", "PopSelDev", label="所有手机")
        app.wait_trace("StaDev2Install", "SetText", "所有手机", after=mark)

        full = next(p for p in self.world.phones if p.setup.model == "Pixel 8")
        full.set_faults(fail_install="INSTALL_FAILED_INSUFFICIENT_STORAGE")
        mark = len(app.trace())
        app.click("BtnInstall")
        summary = "安装成功2个，失败2个：app1.apk（Pixel 8）、app2.apk（Pixel 8）"
        app.wait_trace("StaRuntTips", "SetText", summary, after=mark, timeout=300)
        app.wait_trace("BtnSelApk", "SetEnabled", "1", after=mark, timeout=60)
        self.assertEqual(road.phone_state(self.world, "Pixel 7")["packages"][PACKAGE]["versionName"],
                         "2.0")
        self.assertNotIn(PACKAGE, road.phone_state(self.world, "Pixel 8")["packages"])
        mark = len(app.trace())
        app.click("StaQueue")
        road.popup_items(app, "PopQueue", mark)
        labels = road.popup_labels(app, "PopQueue", mark)
        self.display.xdotool("key", "Escape")
        self.assertEqual([labels[i] for i in sorted(labels)],
                         ["app1.apk（Pixel 8）：安装失败，存储不足",
                          "app2.apk（Pixel 8）：安装失败，存储不足"])


class RemedyInTheList(unittest.TestCase):
    """A refusal with a second try, among several files: the files after it go on, and
    the second try waits in the failures' list."""

    def setUp(self):
        self.world = road.entered(self, AdbWorld(["modern:Pixel 7"]))
        self.phone = self.world.phones[0]
        road.open_window_places(self, self.world)

    def test_the_remedy_waits_in_the_list_and_the_next_file_installs(self):
        other = "com.example.remedy"
        theirs = fixture_apk(other, code=5, target_sdk=29, signer="alice")
        ours = fixture_apk(other, code=5, target_sdk=29, signer="bob")
        subprocess.run([WINE_RUN, os.path.join(WIN_BUILD, "app", "quomapk.exe"), "install",
                        windows_path(theirs), "--aapt",
                        windows_path(os.path.join(self.folder.path, "aapt.exe"))],
                       env=self.env, check=True, capture_output=True, timeout=300)
        self.world.adb("shell", "pm uninstall " + PACKAGE, serial=self.phone.serial)
        app = self.display.start(self.folder, args=[windows_path(ours)], env=self.env)
        app.wait_trace("StaDev2Install", "SetText", "Pixel 7", timeout=180)
        app.wait_trace("BtnInstall", "SetEnabled", "1", timeout=120)
        self.hands.drop(APK)
        app.wait_trace("StaQueue", "SetText", waiting(1))

        mark = len(app.trace())
        app.click("BtnInstall")
        name = os.path.basename(ours)
        app.wait_trace("StaRuntTips", "SetText", "安装成功1个，失败1个：" + name, after=mark,
                       timeout=300)
        app.wait_trace("BtnSelApk", "SetEnabled", "1", after=mark, timeout=60)
        self.assertIn(PACKAGE, self.phone.state()["packages"])  # not held up by the refusal
        self.assertEqual([c for c in shell_commands(self.phone.state())
                          if c.startswith("pm uninstall " + other)], [])

        failure = "%s：安装失败，软件已经存在且证书不匹配，请在安装前卸载已安装版本（点击卸载重装）" % name
        mark = len(app.trace())
        road.choose_from_popup(app, self.display, "StaQueue", "PopQueue", label=failure)
        self.hands.answer_box("卸载重装", "yes")
        app.wait_trace("StaRuntTips", "SetText", INSTALLED, after=mark, timeout=120)
        app.wait_trace("BtnSelApk", "SetEnabled", "1", after=mark, timeout=60)
        self.assertEqual([c for c in shell_commands(self.phone.state())
                          if c.startswith("pm uninstall " + other)], ["pm uninstall " + other])
        self.assertEqual(self.phone.state()["packages"][other]["versionCode"], 5)
        self.assertEqual(road.last(app, "StaQueue", "SetVisible", mark), "0")  # nothing left


if __name__ == "__main__":
    unittest.main()
