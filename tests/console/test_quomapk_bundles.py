"""quomapk.exe under Wine with bundles of split APKs (.apks, .xapk, .apkm) made from the
real APK, against the real aapt.exe, a private real ADB server and virtual phones.
"""
import json
import os
import shutil
import sys
import tempfile
import threading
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
UNREADABLE = "无法读取安装包，文件可能已损坏或不完整"
MISMATCH = "无法安装，安装包清单(manifest.json)中的包名与其中的APK不一致，请重新下载安装包"
OVERSIZED = "无法安装，安装包中的文件解压后异常巨大，可能是恶意构造的文件，已拒绝读取"
NO_ABI = "安装失败，软件不支持此手机的处理器，请下载适用于此手机的版本"

OBB_FAILED = "软件安装完成，但数据包(OBB)未能全部复制到手机，请把它们复制到手机的Android/obb文件夹"


def reading(tip):
    """The sentence of `info`, which only reads: 无法读取 where the install says 无法安装."""
    return tip.replace("无法安装，", "无法读取，", 1)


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
        cls.world = AdbWorld(["modern:Pixel 7", "vendor:Galaxy S4",
                              "modern:Pixel 6:features=none"]).__enter__()
        cls.modern, cls.vendor, cls.pushed = cls.world.phones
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

    def test_phone_without_cmd_gets_pushed_splits_each_removed_by_its_own_write(self):
        mark = len(self.pushed.state()["log"])
        run = self.install(self.xapk(), self.pushed)
        self.assertEqual(run.status, 0, run.err)
        self.assertEqual(run.lines(), [self.pushed.serial + " (Pixel 6)：" + DONE])
        self.assertEqual(self.pushed.state()["packages"][PACKAGE]["splits"], MODERN_NEEDS)
        services = [e["text"] for e in self.pushed.state()["log"][mark:] if e["kind"] == "service"]
        writes = [s for s in services if s.startswith("shell:pm install-write")]
        self.assertEqual(len(writes), 5, services)
        for write in writes:
            pushed_path = write.split(" ")[-1]
            self.assertTrue(write.endswith("; rm -f " + pushed_path), write)
        # No command of its own for the clean-up: the outcome comes right after the commit.
        commit = next(i for i, s in enumerate(services) if s.startswith("shell:pm install-commit"))
        self.assertFalse([s for s in services[commit:] if s.startswith("shell:rm")], services)
        self.assertEqual(self.phone_files(self.pushed, "/data/local/tmp"), [])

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
                             "类型：" + kind, "大小：" + bundles.fixed_size_text(expected)]:
                    self.assertIn(line, lines)
                self.assertIn("  允许读取短信息(危险)", lines)
                # What --json reports of the bundle, in plain lines: every APK, then the OBB.
                splits_at = lines.index("拆分APK：")
                self.assertTrue(lines[splits_at + 1].startswith("  base："), lines)
                shown = [line.split("：")[0].strip() for line in lines[splits_at + 1:]
                         if line.startswith("  ") and "：" in line]
                self.assertEqual(shown, ["base"] + ALL_SPLITS)
                if kind == "xapk":
                    obb = "Android/obb/%s/%s" % (PACKAGE, OBB_NAME)
                    self.assertEqual(lines[-2:], [
                        "数据包(OBB)：",
                        "  %s → /sdcard/%s，%s" % (obb, obb, bundles.fixed_size_text(len(self.obb)))])
                else:
                    self.assertNotIn("数据包(OBB)：", lines)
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
        # A base that Android 4.4 takes: the real one needs Android 8.0, which is said first.
        old = self.path("old-sdk.apk")
        craft(APK, old, min_sdk=19)
        # Several splits need sessions, which Android 4.4 does not have.
        run = self.install(self.xapk("splits.xapk", base=old), self.vendor)
        self.assertEqual(run.status, 1015 & 0xFF, run.err)
        self.assertEqual(run.lines(), [self.vendor.serial + " (Galaxy S4)：" + NO_SESSIONS])
        self.assertNotIn(PACKAGE, self.vendor.state()["packages"])
        self.assertEqual(self.phone_files(self.vendor, "/sdcard/Android"), [])
        # A bundle of one APK and its OBB installs like an APK, on any phone.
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
        long_name = bundles.make_split(self.tmp, PACKAGE + "." + "a" * 1100, CODE, "config.en",
                                       "long-name.apk")
        encrypted = self.path("locked.apkm")
        with open(encrypted, "wb") as handle:
            handle.write(os.urandom(4096))
        # Cut short in the middle: a ZIP all the same, not an encrypted bundle.
        truncated = self.path("cut.apkm")
        whole = bundles.apkm(self.path("whole.apkm"), PACKAGE, CODE, APK, self.chosen)
        with open(whole, "rb") as source, open(truncated, "wb") as target:
            target.write(source.read()[:os.path.getsize(whole) // 2])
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
            # A package name too long for the program's own manifest reading: aapt
            # reads that split, and finds it of another package.
            (bundles.apks(self.path("long.apks"), APK,
                          dict(self.chosen, **{"config.en": long_name})),
             MIXED, 1019, False),
            (climbing, UNSAFE, 1020, True),
            (truncated, UNREADABLE, 1021, True),
        ]
        for bundle, tip, code, when_read in cases:
            with self.subTest(bundle=os.path.basename(bundle)):
                sent = len(self.sessions(self.modern))
                run = self.install(bundle, self.modern)
                self.assertEqual(run.status, code & 0xFF, run.out + run.err)
                self.assertIn(tip, run.out)
                if when_read:  # info only reads it: it says so
                    self.assertIn(reading(tip), self.info(bundle).err)
                self.assertEqual(len(self.sessions(self.modern)), sent)
                self.assertNotIn(PACKAGE, self.modern.state()["packages"])
                self.assertEqual(self.phone_files(self.modern, "/data/local/tmp"), [])

    def test_entries_claiming_more_than_their_data_can_hold_are_not_taken_out(self):
        # 600 splits that each claim 3.75 GiB from 1000 stored bytes.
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
        self.assertEqual(run.status, 1028 & 0xFF, run.out + run.err)
        self.assertIn(OVERSIZED, run.out)
        self.assertEqual(len(self.sessions(self.modern)), sent)
        self.assertEqual(self.phone_files(self.modern, "/data/local/tmp"), [])

    def test_a_small_bundle_that_inflates_to_gigabytes_is_refused_before_writing_them(self):
        # 2 MB in the file, 2 GiB of zeros once inflated.
        bundle = self.path("bomb.apks")
        zeros = bytes(1 << 20)
        with zipfile.ZipFile(bundle, "w", zipfile.ZIP_DEFLATED) as target:
            target.writestr("toc.pb", b"\x0a\x04base")
            with target.open("splits/base-master.apk", "w") as entry:
                for _ in range(2047):
                    entry.write(zeros)
        self.assertLess(os.path.getsize(bundle), 4 << 20)
        temp = os.path.join(os.path.dirname(WIN_BUILD), "wineprefix", "drive_c", "users")
        largest, done = [0], threading.Event()

        def watch():
            while not done.wait(0.02):
                written = 0
                for top, _, files in os.walk(temp):
                    if "quomapk-" in top:
                        for name in files:
                            try:
                                written += os.path.getsize(os.path.join(top, name))
                            except OSError:
                                pass
                largest[0] = max(largest[0], written)

        watcher = threading.Thread(target=watch)
        watcher.start()
        try:
            run = self.info(bundle)
        finally:
            done.set()
            watcher.join()
        self.assertEqual(run.status, 1)
        self.assertIn(reading(OVERSIZED), run.err)
        self.assertLess(largest[0], 64 << 20)

    def test_a_manifest_naming_another_package_installs_nothing(self):
        # manifest.json, the base's name and the OBB folder say "another package"; the
        # base APK itself is io.appium.settings.
        other = "com.example.victim"
        bundle = bundles.xapk(self.path("other.xapk"), other, CODE, APK, self.chosen,
                              obbs=[(OBB_NAME, self.obb)])
        sent = len(self.sessions(self.modern))
        run = self.install(bundle, self.modern)
        self.assertEqual(run.status, 1023 & 0xFF, run.out + run.err)
        self.assertIn(MISMATCH, run.out)
        self.assertEqual(len(self.sessions(self.modern)), sent)
        packages = self.modern.state()["packages"]
        self.assertNotIn(PACKAGE, packages)
        self.assertNotIn(other, packages)
        self.assertEqual(self.phone_files(self.modern, "/sdcard/Android"), [])

    def test_universal_and_standalone_bundles_install_the_apk_that_fits(self):
        garbage = self.path("garbage.apk")
        with open(garbage, "wb") as handle:
            handle.write(os.urandom(5000))
        universal = self.path("universal.apks")
        with zipfile.ZipFile(universal, "w") as target:
            target.writestr("toc.pb", b"\x0a\x04base")
            target.write(APK, "universal.apk")
        standalones = self.path("standalones.apks")
        with zipfile.ZipFile(standalones, "w") as target:
            target.writestr("toc.pb", b"\x0a\x04base")
            target.write(garbage, "standalones/standalone-x86_xxhdpi.apk")
            target.write(APK, "standalones/standalone-arm64_v8a_xxhdpi.apk")
            target.write(garbage, "standalones/standalone-x86_64_xxhdpi.apk")
        for bundle in (universal, standalones):
            with self.subTest(bundle=os.path.basename(bundle)):
                self.world.adb("shell", "pm uninstall " + PACKAGE, serial=self.modern.serial)
                run = self.install(bundle, self.modern)
                self.assertEqual(run.status, 0, run.out + run.err)
                self.assertIn(PACKAGE, self.modern.state()["packages"])
                self.assertEqual(self.phone_files(self.modern, "/data/local/tmp"), [])
        # The Galaxy S4 runs none of these standalones (armeabi-v7a).
        run = self.install(standalones, self.vendor)
        self.assertEqual(run.status, 1008 & 0xFF, run.out + run.err)
        self.assertIn(NO_ABI, run.out)
        self.assertNotIn(PACKAGE, self.vendor.state()["packages"])

    def test_no_code_for_the_phones_processor_installs_nothing(self):
        only_x86 = {s: self.splits[s] for s in ("config.x86", "config.zh")}
        sent = len(self.sessions(self.modern))
        run = self.install(bundles.apks(self.path("x86.apks"), APK, only_x86), self.modern)
        self.assertEqual(run.status, 1008 & 0xFF, run.out + run.err)
        self.assertIn(NO_ABI, run.out)
        self.assertEqual(len(self.sessions(self.modern)), sent)
        self.assertNotIn(PACKAGE, self.modern.state()["packages"])

    def test_a_base_named_like_no_base_is_found_by_what_it_declares(self):
        bundle = self.path("named.apkm")
        with zipfile.ZipFile(bundle, "w", zipfile.ZIP_DEFLATED) as target:
            target.writestr("info.json", json.dumps({"pname": PACKAGE, "versioncode": str(CODE)}))
            for split, path in self.chosen.items():
                target.write(path, "split_%s.apk" % split)
            target.write(APK, "app-release.apk")
        run = self.info(bundle)
        self.assertEqual(run.status, 0, run.err)
        self.assertIn("名称：Appium Settings", run.lines())
        run = self.install(bundle, self.modern)
        self.assertEqual(run.status, 0, run.out + run.err)
        self.assertEqual(self.modern.state()["packages"][PACKAGE]["splits"], MODERN_NEEDS)

    def test_a_failed_obb_push_leaves_no_partial_file_on_the_phone(self):
        # The phone takes every APK whole, then stalls within the OBB, and its adbd
        # would keep what it had received.
        stall = os.path.getsize(APK) + 200000
        bundle = self.xapk("stalled.xapk", obbs=[(OBB_NAME, os.urandom(stall + 1000000))])
        self.modern.set_faults(stall_push_after=stall, keep_partial_push=True)
        run = self.install(bundle, self.modern)
        self.assertEqual(run.status, 1016 & 0xFF, run.out + run.err)
        self.assertIn(OBB_FAILED, run.out)
        self.assertIn(PACKAGE, self.modern.state()["packages"])
        self.assertEqual(self.phone_files(self.modern, "/sdcard/Android/obb"), [])

    def test_bundle_without_base_is_refused_when_read(self):
        bundle = self.path("nobase.apks")
        with zipfile.ZipFile(bundle, "w") as target:
            target.write(self.splits["config.zh"], "splits/base-zh.apk")
            target.write(self.splits["config.en"], "splits/base-en.apk")
        run = self.info(bundle)
        self.assertEqual(run.status, 1)
        self.assertIn(reading(NO_BASE), run.err)
        self.assertNotIn("无法安装", run.err)


if __name__ == "__main__":
    unittest.main()
