"""quomapk.exe under Wine with bundles of split APKs (.apks, .xapk, .apkm) made from the
real APK, against the real aapt.exe, a private real ADB server and virtual phones.
"""
import json
import os
import shutil
import sys
import tempfile
import unittest
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "apk"))

import bundles  # noqa: E402
from test_quomapk import (AAPT, APK, PACKAGE, WIN_BUILD, craft, quomapk,  # noqa: E402
                          windows_path)
from world import AdbWorld  # noqa: E402

CODE = 192
OBB_NAME = "main.192.io.appium.settings.obb"
DONE = "软件安装完成"
NO_SESSIONS = "安装失败，拆分的安装包需要Android 5.0及以上的手机，请下载单个APK的版本"
TWICE = "安装失败，安装包中有重复的拆分APK，请重新下载安装包"
ENCRYPTED = "无法安装，这是加密的APKM安装包，请下载未加密的安装包"
NO_BASE = "无法安装，安装包中没有基础APK，请下载完整的安装包"
MIXED = "无法安装，安装包中的APK属于不同的软件或版本，请重新下载安装包"
UNSAFE = "无法安装，安装包中有不安全的文件名，已拒绝读取"
NO_ROOM = "无法安装，电脑的临时文件夹所在磁盘空间不足，请清理磁盘后重试"
OBB_FAILED = "软件安装完成，但数据包(OBB)未能全部复制到手机，请把它们复制到手机的Android/obb文件夹"

# What a bundle made from the real APK holds, and what an Android 13 phone
# (arm64-v8a first, 440 dpi) needs of it.
ALL_SPLITS = ["config.arm64_v8a", "config.armeabi_v7a", "config.x86", "config.mdpi",
              "config.xxhdpi", "config.zh", "config.en"]
MODERN_NEEDS = ["config.arm64_v8a", "config.en", "config.xxhdpi", "config.zh"]


class Bundles(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="quomapk-bundles-")
        cls.splits = bundles.Splits(cls.tmp, PACKAGE, CODE)
        cls.chosen = {s: cls.splits[s] for s in ALL_SPLITS}
        cls.obb = os.urandom(300000)
        cls.world = AdbWorld(["modern:Pixel 7", "vendor:Galaxy S4"]).__enter__()
        cls.modern, cls.vendor = cls.world.phones
        cls.env = cls.world.env()

    @classmethod
    def tearDownClass(cls):
        cls.world.__exit__(None, None, None)
        shutil.rmtree(cls.tmp, True)

    def setUp(self):
        for phone in self.world.phones:
            phone.clear_faults()
            self.world.adb("shell", "pm uninstall " + PACKAGE, serial=phone.serial)
            self.world.adb("shell", "rm -r /sdcard/Android/obb", serial=phone.serial)

    def tearDown(self):
        # What the program took out of the bundles is gone, whatever the outcome.
        temp = os.path.join(os.path.dirname(WIN_BUILD), "wineprefix", "drive_c", "users")
        left = [top for top, _, _ in os.walk(temp) if os.path.basename(top).startswith("quomapk-")]
        self.assertEqual(left, [])

    def path(self, name):
        return os.path.join(self.tmp, name)

    def xapk(self, name="app.xapk", base=APK, splits=None, **kw):
        return bundles.xapk(self.path(name), PACKAGE, CODE, base,
                            self.chosen if splits is None else splits,
                            obbs=kw.pop("obbs", [(OBB_NAME, self.obb)]), **kw)

    def install(self, bundle, phone, *args):
        return quomapk("install", windows_path(bundle), "--serial", phone.serial,
                       "--aapt", windows_path(AAPT), *args, env=self.env)

    def info(self, bundle, *args):
        return quomapk("info", windows_path(bundle), "--aapt", windows_path(AAPT), *args)

    def phone_files(self, phone, folder):
        root = os.path.join(phone.state()["root"], folder.lstrip("/"))
        found = []
        for top, _, files in os.walk(root):
            found += [os.path.relpath(os.path.join(top, f), root) for f in files]
        return sorted(found)

    def sessions(self, phone):
        return [e["text"] for e in phone.state()["log"] if e["kind"] == "session"]

    def test_each_kind_reads_like_the_apk_with_the_size_of_what_goes(self):
        made = {
            "apks": bundles.apks(self.path("app.apks"), APK, self.chosen),
            "xapk": self.xapk(),
            "apkm": bundles.apkm(self.path("app.apkm"), PACKAGE, CODE, APK, self.chosen),
        }
        splits = os.path.getsize(APK) + sum(os.path.getsize(p) for p in self.chosen.values())
        for kind, bundle in made.items():
            with self.subTest(kind=kind):
                icon = self.path(kind + ".png")
                run = self.info(bundle, "--icon", windows_path(icon))
                self.assertEqual(run.status, 0, run.err)
                lines = run.lines()
                expected = splits + (len(self.obb) if kind == "xapk" else 0)
                for line in ["名称：Appium Settings", "包名：io.appium.settings", "版本号：192",
                             "大小：" + bundles.size_text(expected)]:
                    self.assertIn(line, lines)
                self.assertIn("  允许读取短信息(危险)", lines)
                with zipfile.ZipFile(APK) as apk, open(icon, "rb") as written:
                    self.assertEqual(written.read(),
                                     apk.read("res/drawable-mdpi-v4/ic_launcher.png"))

    def test_json_report_names_the_kind_the_splits_and_the_obb_files(self):
        bundle = self.xapk()
        run = quomapk("info", windows_path(bundle), "--aapt", windows_path(AAPT), "--json",
                      utf8=True)
        self.assertEqual(run.status, 0, run.err)
        report = json.loads(run.out)
        self.assertEqual((report["kind"], report["package"]), ("xapk", PACKAGE))
        with zipfile.ZipFile(bundle) as archive:
            sizes = {i.filename: i.file_size for i in archive.infolist()}
        expected = [{"name": "base", "entry": PACKAGE + ".apk", "size": sizes[PACKAGE + ".apk"]}]
        expected += [{"name": s, "entry": s + ".apk", "size": sizes[s + ".apk"]} for s in ALL_SPLITS]
        self.assertEqual(report["splits"], expected)
        obb = "Android/obb/%s/%s" % (PACKAGE, OBB_NAME)
        self.assertEqual(report["obb"], [{"entry": obb, "phonePath": "/sdcard/" + obb,
                                          "size": len(self.obb)}])
        apks = json.loads(quomapk("info", windows_path(bundles.apks(self.path("a.apks"), APK, {})),
                                  "--aapt", windows_path(AAPT), "--json", utf8=True).out)
        self.assertEqual((apks["kind"], apks["obb"]), ("apks", []))
        self.assertEqual([s["entry"] for s in apks["splits"]], ["splits/base-master.apk"])

    def test_bundles_named_outside_the_code_page_are_read_and_installed_as_bundles(self):
        # The program opens these through their short names, whose extensions (.XAP,
        # .APK) no longer say that they are bundles.
        folder = self.path("🙂 下载")
        os.makedirs(folder, exist_ok=True)
        made = {
            "apks": bundles.apks(os.path.join(folder, "应用 一.apks"), APK, self.chosen),
            "xapk": self.xapk(os.path.join("🙂 下载", "应用 二.xapk")),
            "apkm": bundles.apkm(os.path.join(folder, "应用 三.apkm"), PACKAGE, CODE, APK,
                                 self.chosen),
        }
        for kind, bundle in made.items():
            with self.subTest(kind=kind):
                run = quomapk("info", windows_path(bundle), "--aapt", windows_path(AAPT), "--json",
                              utf8=True)
                self.assertEqual(run.status, 0, run.err)
                report = json.loads(run.out)
                self.assertEqual((report["kind"], report["name"]), (kind, "Appium Settings"))
                self.world.adb("shell", "pm uninstall " + PACKAGE, serial=self.modern.serial)
                run = self.install(bundle, self.modern)
                self.assertEqual(run.status, 0, run.err)
                self.assertEqual(self.modern.state()["packages"][PACKAGE]["splits"],
                                 MODERN_NEEDS)

    def test_modern_phone_gets_its_splits_in_one_session_and_the_obb_in_place(self):
        before = len(self.sessions(self.modern))
        run = self.install(self.xapk(), self.modern)
        self.assertEqual(run.status, 0, run.err)
        self.assertEqual(run.lines(), [self.modern.serial + " (Pixel 7)：" + DONE])
        package = self.modern.state()["packages"][PACKAGE]
        self.assertEqual(package["splits"], MODERN_NEEDS)
        self.assertEqual(package["versionCode"], CODE)
        log = self.sessions(self.modern)[before:]
        self.assertEqual(len([t for t in log if t.startswith("wrote")]), 5)
        self.assertTrue(log[-1].startswith("commit"))
        obb = os.path.join(self.modern.state()["root"], "sdcard/Android/obb", PACKAGE, OBB_NAME)
        with open(obb, "rb") as handle:
            self.assertEqual(handle.read(), self.obb)
        self.assertEqual(self.phone_files(self.modern, "/data/local/tmp"), [])
        self.assertIn("推送 100%", run.err)

    def test_apks_and_apkm_install_the_same_splits_also_to_the_sd_card(self):
        for bundle, options in ((bundles.apks(self.path("same.apks"), APK, self.chosen), ()),
                                (bundles.apkm(self.path("same.apkm"), PACKAGE, CODE, APK,
                                              self.chosen), ("--sd",))):
            with self.subTest(bundle=os.path.basename(bundle)):
                self.world.adb("shell", "pm uninstall " + PACKAGE, serial=self.modern.serial)
                before = len(self.sessions(self.modern))
                run = self.install(bundle, self.modern, *options)
                self.assertEqual(run.status, 0, run.err)
                self.assertEqual(self.modern.state()["packages"][PACKAGE]["splits"],
                                 MODERN_NEEDS)
                # Current phones have no "-s": the session is made without it, and the
                # location setting is changed for the install only.
                created = self.sessions(self.modern)[before]
                self.assertTrue(created.endswith("-r" if options else "-r -f"), created)
                self.assertEqual(self.modern.state()["install_location"], 0)

    def test_old_phone_gets_a_plain_sentence_or_the_base_alone(self):
        # Several splits need sessions, which Android 4.4 does not have.
        run = self.install(self.xapk(), self.vendor)
        self.assertEqual(run.status, 1015 & 0xFF, run.err)
        self.assertEqual(run.lines(), [self.vendor.serial + " (Galaxy S4)：" + NO_SESSIONS])
        self.assertNotIn(PACKAGE, self.vendor.state()["packages"])
        self.assertEqual(self.phone_files(self.vendor, "/sdcard/Android"), [])
        # A bundle of one APK and its OBB installs like an APK, on any phone.
        old = self.path("old-sdk.apk")
        craft(APK, old, min_sdk=19)
        run = self.install(self.xapk("single.xapk", base=old, splits={}), self.vendor)
        self.assertEqual(run.status, 0, run.err)
        self.assertIn(PACKAGE, self.vendor.state()["packages"])
        self.assertEqual(self.phone_files(self.vendor, "/sdcard/Android/obb"),
                         [PACKAGE + "/" + OBB_NAME])

    def test_refused_sessions_are_abandoned_and_cleaned_up(self):
        twice = dict(self.chosen, **{"config.zh2": self.splits["config.zh"]})
        run = self.install(bundles.apkm(self.path("twice.apkm"), PACKAGE, CODE, APK, twice),
                           self.modern)
        self.assertEqual(run.status, 1014 & 0xFF, run.err)
        self.assertIn(TWICE, run.out)
        self.assertTrue(self.sessions(self.modern)[-1].startswith("abandoned"))
        # A split the application requires is missing.
        self.modern.set_faults(fail_install="INSTALL_FAILED_MISSING_SPLIT")
        run = self.install(self.xapk(), self.modern)
        self.assertEqual(run.status, 1013 & 0xFF, run.err)
        self.assertIn("安装失败，安装包缺少此软件必需的拆分APK，请下载完整的安装包", run.out)
        self.assertNotIn(PACKAGE, self.modern.state()["packages"])
        self.assertEqual(self.phone_files(self.modern, "/sdcard/Android"), [])
        self.assertNotIn(PACKAGE, self.modern.state()["packages"])
        self.assertEqual(self.phone_files(self.modern, "/data/local/tmp"), [])

    def test_failed_obb_push_is_reported_and_the_install_stays(self):
        # A file where the package's OBB folder should be: the phone cannot make the folder.
        folder = os.path.join(self.modern.state()["root"], "sdcard/Android/obb")
        os.makedirs(folder)
        with open(os.path.join(folder, PACKAGE), "w") as handle:
            handle.write("in the way")
        run = self.install(self.xapk(), self.modern)
        self.assertEqual(run.status, 1016 & 0xFF, run.err)
        self.assertIn(OBB_FAILED, run.out)
        self.assertIn(PACKAGE, self.modern.state()["packages"])

    def test_bad_bundles_get_a_tip_and_nothing_reaches_the_phone(self):
        other = bundles.Splits(self.tmp, PACKAGE, CODE + 1)
        encrypted = self.path("locked.apkm")
        with open(encrypted, "wb") as handle:
            handle.write(os.urandom(4096))
        climbing = self.xapk("climb.xapk", manifest_changes={"expansions": [{
            "file": "Android/obb/%s/%s" % (PACKAGE, OBB_NAME),
            "install_path": "Android/obb/%s/../../../../data/x" % PACKAGE}]})
        # (bundle, tip, code, whether reading it shows the tip already)
        cases = [
            (encrypted, ENCRYPTED, 1017, True),
            (bundles.apkm(self.path("inner.apkm"), PACKAGE, CODE, encrypted, self.chosen),
             ENCRYPTED, 1017, True),
            # Named base.apk, but a split: there is no base.
            (bundles.apkm(self.path("nobase.apkm"), PACKAGE, CODE, self.chosen["config.zh"], {}),
             NO_BASE, 1018, False),
            (bundles.apks(self.path("mixed.apks"), APK,
                          dict(self.chosen, **{"config.en": other["config.en"]})),
             MIXED, 1019, False),
            (climbing, UNSAFE, 1020, True),
        ]
        for bundle, tip, code, when_read in cases:
            with self.subTest(bundle=os.path.basename(bundle)):
                sent = len(self.sessions(self.modern))
                run = self.install(bundle, self.modern)
                self.assertEqual(run.status, code & 0xFF, run.out + run.err)
                self.assertIn(tip, run.out)
                if when_read:
                    self.assertIn(tip, self.info(bundle).err)
                self.assertEqual(len(self.sessions(self.modern)), sent)
                self.assertNotIn(PACKAGE, self.modern.state()["packages"])
                self.assertEqual(self.phone_files(self.modern, "/data/local/tmp"), [])

    def test_splits_larger_than_the_free_disk_are_not_taken_out(self):
        # 600 splits that each claim 3.75 GiB: more than any temporary disk holds.
        bundle = self.path("huge.apks")
        claimed = {}
        with zipfile.ZipFile(bundle, "w", zipfile.ZIP_DEFLATED) as target:
            target.write(APK, "splits/base-master.apk")
            for i in range(600):
                name = "splits/base-feature%03d.apk" % i
                target.writestr(name, b"\0" * 1000)
                claimed[name] = 0xF0000000
        bundles.claim_sizes(bundle, claimed)
        sent = len(self.sessions(self.modern))
        run = self.install(bundle, self.modern)
        self.assertEqual(run.status, 1022 & 0xFF, run.out + run.err)
        self.assertIn(NO_ROOM, run.out)
        self.assertEqual(len(self.sessions(self.modern)), sent)
        self.assertEqual(self.phone_files(self.modern, "/data/local/tmp"), [])

    def test_bundle_without_base_is_refused_when_read(self):
        bundle = self.path("nobase.apks")
        with zipfile.ZipFile(bundle, "w") as target:
            target.write(self.splits["config.zh"], "splits/base-zh.apk")
            target.write(self.splits["config.en"], "splits/base-en.apk")
        run = self.info(bundle)
        self.assertEqual(run.status, 1)
        self.assertIn(NO_BASE, run.err)


if __name__ == "__main__":
    unittest.main()
