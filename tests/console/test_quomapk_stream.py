"""quomapk install streams the APK into the package manager on phones with the "cmd"
feature (no file in /data/local/tmp, no rm), pushes it on the others, and turns to the
push where a phone cannot take the stream. The virtual phones' logs show the path."""
import json
import os
import shutil
import sys
import tempfile
import threading
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "phone"))

from support import fixture_apk, used_bytes, wait_until  # noqa: E402
from test_quomapk import AAPT, APK, DONE, GENERAL_FAILURE, PACKAGE, quomapk, windows_path  # noqa: E402
from signing_block import padded_apk  # noqa: E402
from world import AdbWorld  # noqa: E402

SMALL = "com.example.streamed"


class StreamedInstall(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.world = AdbWorld(["modern:Pixel 7", "android14:Pixel 8", "classic:Galaxy S4"]
                             ).__enter__()
        cls.modern, cls.android14, cls.classic = cls.world.phones

    @classmethod
    def tearDownClass(cls):
        cls.world.__exit__(None, None, None)

    def setUp(self):
        for phone in self.world.phones:
            phone.clear_faults()
            for package in (PACKAGE, SMALL):
                self.world.adb("shell", "pm uninstall " + package, serial=phone.serial)

    def install(self, apk, phone):
        return quomapk("install", windows_path(apk), "--serial", phone.serial, "--aapt",
                       windows_path(AAPT), env=self.world.env())

    def services_since(self, phone, mark):
        return [e["text"] for e in phone.state()["log"][mark:] if e["kind"] == "service"]

    def installed(self, phone, package):
        return package in phone.state()["packages"]

    def staged_left(self, phone):
        folder = os.path.join(phone.state()["root"], "data", "app")
        return os.listdir(folder) if os.path.isdir(folder) else []

    def test_each_generation_gets_its_path_and_the_bar_reaches_the_end(self):
        small = fixture_apk(SMALL, target_sdk=30, signer="alice")
        for phone, apk, streamed in ((self.modern, APK, True), (self.android14, APK, True),
                                     (self.classic, small, False)):
            with self.subTest(phone=phone.setup.personality):
                mark = len(phone.state()["log"])
                run = self.install(apk, phone)
                self.assertEqual(run.status, 0, run.out + run.err)
                self.assertTrue(run.lines()[-1].endswith(DONE), run.out)
                size = os.path.getsize(apk)
                services = self.services_since(phone, mark)
                streams = [s for s in services if s.startswith("exec:cmd package 'install'")]
                if streamed:
                    self.assertEqual(len(streams), 1, services)
                    self.assertIn(" -S %d " % size, streams[0])
                    self.assertNotIn("sync:", services)
                    self.assertFalse([s for s in services if s.startswith("shell:rm")], services)
                    self.assertIn("100%", run.err)
                else:
                    self.assertEqual(streams, [])
                    self.assertIn("sync:", services)
                    self.assertTrue([s for s in services if s.startswith("shell:rm")], services)
                self.assertEqual(phone.state()["files"], {})
                self.assertEqual(self.staged_left(phone), [])

    def test_phone_whose_cmd_is_missing_gets_the_push_unannounced(self):
        self.modern.set_faults(no_cmd=True)
        mark = len(self.modern.state()["log"])
        run = self.install(APK, self.modern)
        self.assertEqual(run.status, 0, run.out + run.err)
        self.assertEqual(run.lines(), ["%s (Pixel 7)：%s" % (self.modern.serial, DONE)])
        services = self.services_since(self.modern, mark)
        first_push = services.index("sync:")
        self.assertTrue([s for s in services[:first_push] if s.startswith("exec:cmd")], services)
        self.assertTrue(self.installed(self.modern, PACKAGE))
        self.assertEqual(self.modern.state()["files"], {})

    def test_stalls_and_cuts(self):
        """A stream the phone never starts to read turns to the push; one stalled or cut
        after the phone began installs nothing and ends with the push's failure. Three
        phones side by side, as each waits out the limit of a stalled stream."""
        # The stalled phone gets an APK far larger than the buffers on the way, so that its
        # stall comes while the program still sends, not after.
        scratch = tempfile.mkdtemp(prefix="quomapk-stalled-")
        self.addCleanup(shutil.rmtree, scratch, True)
        large = padded_apk(APK, os.path.join(scratch, "large.apk"), 16 << 20)
        cases = [
            (self.modern, {"hang_commands": ["cmd package install"]}, True),
            (self.android14, {"stall_push_after": 2 * 1024 * 1024}, False),
        ]
        apks = {self.modern.serial: APK, self.android14.serial: large}
        runs = {}

        def run(phone):
            runs[phone.serial] = self.install(apks[phone.serial], phone)

        for phone, faults, _ in cases:
            phone.set_faults(**faults)
        threads = [threading.Thread(target=run, args=(phone,)) for phone, _, _ in cases]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        for phone, faults, installs in cases:
            with self.subTest(faults=faults):
                result = runs[phone.serial]
                sentence = DONE if installs else GENERAL_FAILURE
                self.assertEqual(result.lines(), ["%s (%s)：%s" % (phone.serial, phone.setup.model,
                                                                  sentence)], result.err)
                self.assertEqual(self.installed(phone, PACKAGE), installs)
        # The server stops reading a stalled stream, so the phone keeps what it took until
        # the link goes (a real package manager drops the session in time); the cut
        # below takes it.
        # The cut link, which the phone sees at once: it removes what both streams took.
        self.android14.set_faults(drop_push_after=1024 * 1024)
        result = self.install(APK, self.android14)
        self.assertEqual(result.lines()[-1].split("：")[1], GENERAL_FAILURE)
        self.assertNotEqual(result.status, 0)
        self.assertFalse(self.installed(self.android14, PACKAGE))
        wait_until(lambda: self.staged_left(self.android14) == [])

    def test_sd_card_asked_of_a_phone_without_sd_installs_says_where_it_went(self):
        small = fixture_apk(SMALL, target_sdk=30, signer="alice")
        cases = ((self.modern, APK, PACKAGE, "软件安装完成，但此手机不支持安装到SD卡，已安装到手机存储",
                  "internal"),
                 (self.classic, small, SMALL, DONE, "external"))
        for phone, apk, package, sentence, location in cases:
            with self.subTest(phone=phone.setup.personality):
                run = quomapk("install", windows_path(apk), "--serial", phone.serial, "--sd",
                              "--aapt", windows_path(AAPT), env=self.world.env())
                self.assertEqual(run.status, 0, run.out + run.err)
                self.assertEqual(run.lines(), ["%s (%s)：%s" % (phone.serial, phone.setup.model,
                                                               sentence)])
                self.assertEqual(phone.state()["packages"][package]["location"], location)
                # The phone's own default is put back either way.
                self.assertEqual(phone.state()["install_location"], 0)

    def test_several_files_on_every_phone_give_one_result_each(self):
        small = fixture_apk(SMALL, target_sdk=29, signer="alice")
        scratch = tempfile.mkdtemp(prefix="quomapk-several-")
        self.addCleanup(shutil.rmtree, scratch, True)
        broken = os.path.join(scratch, "notes.apk")
        with open(broken, "w") as handle:
            handle.write("not an APK\n")
        files = [small, broken, APK]
        run = quomapk("install", *[windows_path(f) for f in files], "--all", "--json", "--aapt",
                      windows_path(AAPT), env=self.world.env(), utf8=True)
        # The unreadable file fails first: its status is the run's.
        self.assertEqual(run.status, 1, run.out + run.err)
        results = json.loads(run.out)
        self.assertEqual([r["file"] for r in results],
                         [windows_path(small)] * 3 + [windows_path(broken)]
                         + [windows_path(APK)] * 3)
        got = {(r["file"], r["serial"]): r["outcome"] for r in results}
        for phone in self.world.phones:
            self.assertEqual(got[(windows_path(small), phone.serial)], 1)
            # The real APK needs Android 8: the old phone is refused before sending.
            expected = 1007 if phone is self.classic else 1
            self.assertEqual(got[(windows_path(APK), phone.serial)], expected)
        self.assertEqual(got[(windows_path(broken), "")], 1)
        self.assertIn("无法读取APK信息", results[3]["sentence"])
        self.assertTrue(all(r["sentence"] for r in results))
        # Without --json: one line a file and phone, each naming its file.
        run = quomapk("install", windows_path(small), windows_path(broken), "--serial",
                      self.modern.serial, "--aapt", windows_path(AAPT), env=self.world.env())
        self.assertEqual(run.status, 1, run.out + run.err)
        self.assertEqual(run.lines(), [
            "[%s] %s (Pixel 7)：%s" % (windows_path(small), self.modern.serial, DONE),
            "[%s] 无法读取APK信息，文件可能已损坏或不是APK：%s" % (windows_path(broken),
                                                                 windows_path(broken))])

    def test_apk_of_60_percent_of_the_free_room_installs_streamed_only(self):
        size = os.path.getsize(APK)
        self.modern.set_faults(storage_limit=used_bytes(self.modern) + size * 10 // 6)
        run = self.install(APK, self.modern)
        self.assertEqual(run.status, 0, run.out + run.err)
        self.assertTrue(self.installed(self.modern, PACKAGE))
        # The push needs room for the copy and the package manager's own: refused first.
        small = fixture_apk(SMALL, target_sdk=30, signer="alice")
        small_size = os.path.getsize(small)
        self.classic.set_faults(storage_limit=used_bytes(self.classic) + small_size * 10 // 6)
        mark = len(self.classic.state()["log"])
        run = self.install(small, self.classic)
        self.assertEqual(run.status, 1004 & 0xFF, run.out + run.err)
        self.assertNotIn("sync:", self.services_since(self.classic, mark))


if __name__ == "__main__":
    unittest.main()
