"""The road of one install on the real program under Wine and Xvfb, with a private
ADB server and virtual phones: the APK shown, the install, its outcomes, drops."""
import glob
import json
import os
import shutil
import subprocess
import tempfile
import time
import struct
import unittest
import zipfile
import zlib

import road
import sys
from crafted_apk import craft
from road import APK, PACKAGE
from signing_block import copy_signing_block, padded_apk
from window_driver import WIN_BUILD, WINE_RUN, windows_path
from world import AdbWorld

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "apk"))
import bundles  # noqa: E402

# The window lists them the other way round from aapt (and quomapk info).
SHOWN_RISKY = ["允许读取短信息(危险)", "允许查找附近的蓝牙设备(注意)", "允许连接已配对的蓝牙设备(注意)",
               "允许在后台获取位置信息(危险)", "允许读取手机中的图片(注意)",
               "允许读取SD卡中的照片和文件(注意)", "允许禁用键盘锁"]
RISKY_NAMES = ["READ_SMS", "BLUETOOTH_SCAN", "BLUETOOTH_CONNECT", "ACCESS_BACKGROUND_LOCATION",
               "READ_MEDIA_IMAGES", "READ_EXTERNAL_STORAGE", "DISABLE_KEYGUARD"]
ICON_ENTRY = "res/drawable-mdpi-v4/ic_launcher.png"  # the icon aapt.exe reports


def png_declaring(width, height):
    """A PNG header of that size with a few rows of data: a few hundred bytes."""
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    rows = zlib.compress(bytes(4 * (1 + 4 * width)))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", rows) +
            chunk(b"IEND", b""))


class OnePhone(unittest.TestCase):
    """One current phone (Android 13) that starts without the package."""

    @classmethod
    def setUpClass(cls):
        cls.world = AdbWorld(["modern:Pixel 7"]).__enter__()
        cls.phone = cls.world.phones[0]
        cls.scratch = tempfile.mkdtemp(prefix="quom-road-")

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

    def install(self, app):
        """Clicks the install button and waits until the window is idle again;
        returns the trace mark and the tip that reported the outcome."""
        mark = len(app.trace())
        app.click("BtnInstall")
        app.wait_trace("StaRuntTips", "SetText", "正在安装软件...", after=mark)
        app.wait_trace("BtnSelApk", "SetEnabled", "1", after=mark, timeout=120)
        tips = [t[2] for t in road.lines(app, mark) if t[:2] == ["StaRuntTips", "SetText"]]
        self.assertEqual(tips[0], "正在安装软件...", road.lines(app, max(0, mark - 60)))
        return mark, tips[1]

    def test_an_install_waiting_on_a_prompt_on_the_phone_says_where_to_look(self):
        self.phone.set_faults(confirm_install_ms=6000)
        app = self.start(windows_path(APK))
        app.wait_trace("BtnInstall", "SetEnabled", "1")
        mark, tip = self.install(app)
        self.assertEqual(tip, "正在等待手机确认，请在手机屏幕上点“继续安装”或“允许”")
        tips = [t[2] for t in road.lines(app, mark) if t[:2] == ["StaRuntTips", "SetText"]]
        self.assertEqual(tips[2], "软件安装完成")
        self.assertIn(PACKAGE, self.phone.state()["packages"])

    def test_command_line_apk_is_shown_and_installed(self):
        app = self.display.start(self.folder, args=[windows_path(APK)], env=self.env)
        app.wait_trace("ListPermission", "EndUpdate")
        self.assertEqual(road.last(app, "StaName", "SetText"), "Appium Settings")
        self.assertEqual(road.last(app, "StaVersion", "SetText"), "8.0.10")
        self.assertEqual(road.last(app, "StaSize", "SetText"), "2.93MB")
        self.assertEqual(road.last(app, "Logo_apkIco", "SetVisible"), "1")
        self.assertEqual(road.last(app, "Logo_apkIco", "SetImage"), "56x56")
        self.assertEqual(road.permission_items(app), SHOWN_RISKY)
        tips = [t[2] for t in road.lines(app) if t[:2] == ["StaRuntTips", "SetText"]]
        self.assertEqual(tips[:2], ["欢迎使用quom APK安装器！", road.READY_TIP])

        # The phone search: searching, connected, the model; the caption for a new package.
        searching = app.wait_trace("StaDev2Install", "SetText", "查找设备中")
        connected = app.wait_trace("StaRuntTips", "SetText", "手机已连接", after=searching)
        app.wait_trace("StaDev2Install", "SetText", "Pixel 7", after=connected)
        app.wait_trace("BtnInstall", "SetEnabled", "1")
        self.assertEqual(road.last(app, "BtnInstall", "SetText"), "安装")

        mark, tip = self.install(app)
        self.assertEqual(tip, "软件安装完成")
        package = self.phone.state()["packages"][PACKAGE]
        self.assertEqual((package["versionCode"], package["versionName"]), (192, "8.0.10"))
        self.assertEqual(package["location"], "internal")
        self.assertEqual(self.phone.state()["files"], {})  # the pushed copy is gone
        self.assertFalse(os.path.exists(os.path.join(self.folder.path, "temp.apk")))
        # Read again after the install: the phone now holds this very version. The
        # tip line keeps the outcome through that reading.
        app.wait_trace("BtnInstall", "SetText", "覆盖安装", after=mark)
        self.assertEqual(road.last(app, "ListPermission", "EndUpdate", after=mark),
                         str(len(SHOWN_RISKY)))
        app.wait_quiet()
        self.assertEqual(road.last(app, "StaRuntTips", "SetText", after=mark), "软件安装完成")

        # The user's next action replaces it: here, the APK chosen again.
        mark = len(app.trace())
        self.hands.drop(APK)
        app.wait_trace("ListPermission", "EndUpdate", after=mark)
        self.assertEqual(road.last(app, "StaRuntTips", "SetText", after=mark), road.READY_TIP)

    def test_every_outcome_has_its_tip(self):
        app = self.start(windows_path(APK))
        outcomes = [
            ("INSTALL_PARSE_FAILED_NO_CERTIFICATES", "安装失败，APK文件证书信息检测失败"),
            ("INSTALL_FAILED_ALREADY_EXISTS", "安装失败，软件已经存在且证书不匹配，请在安装前卸载已安装版本"),
            ("INSTALL_FAILED_UPDATE_INCOMPATIBLE", "安装失败，软件已经存在且证书不匹配，请在安装前卸载已安装版本"),
            ("NO_SPACE", "安装失败，设备空间不足"),
            ("INSTALL_FAILED_INSUFFICIENT_STORAGE", "安装失败，存储不足"),
            ("INSTALL_FAILED_DEXOPT", "安装失败，DEXOPT失败"),
            ("INSTALL_FAILED_VERSION_DOWNGRADE", "安装失败，手机中已有更高版本，请在安装前卸载已安装版本"),
            # The phone's own numbers, read from its reply.
            ("INSTALL_FAILED_OLDER_SDK",
             "安装失败，此软件需要Android 8.0及以上，此手机为Android 13，请升级系统或安装适用于此系统的版本"),
            ("INSTALL_FAILED_NO_MATCHING_ABIS", "安装失败，软件不支持此手机的处理器，请下载适用于此手机的版本"),
            ("INSTALL_FAILED_USER_RESTRICTED",
             "安装失败，请在开发者选项中打开“USB安装”(旧版MIUI关闭“MIUI优化”)，再重新打开USB调试"),
            ("INSTALL_FAILED_VERIFICATION_FAILURE", "安装失败，手机自带的安全检测拒绝了此软件"),
            ("INSTALL_FAILED_ABORTED: User rejected permissions",
             "安装失败，手机上的安装确认被拒绝或超时，请在手机上点“允许”，或关闭“通过USB验证应用”"),
            ("INSTALL_FAILED_TEST_ONLY", "安装失败，这是仅供测试的软件，请使用正式发布的APK"),
            ("INSTALL_FAILED_DEPRECATED_SDK_VERSION", "安装失败，软件适用的系统版本过旧，请下载适用于新系统的版本"),
            ("INSTALL_FAILED_INVALID_URI", road.GENERAL_FAILURE),
        ]
        for code, tip in outcomes:
            with self.subTest(code=code):
                self.phone.set_faults(fail_install=code)
                mark, shown = self.install(app)
                self.assertEqual(shown, tip)
                self.assertIsNone(road.last(app, "ListPermission", "ClearItems", after=mark))
                self.assertEqual(road.last(app, "StaTips_Url", "SetVisible", after=mark), "0")
        self.assertNotIn(PACKAGE, self.phone.state()["packages"])

        # The phone drops off in the middle of the push: a failure, and an idle window
        # whose tip line keeps the failure.
        self.phone.set_faults(drop_push_after=1000000)
        mark, tip = self.install(app)
        self.assertEqual(tip, road.GENERAL_FAILURE)
        self.assertEqual(road.last(app, "BtnInstall", "SetEnabled", after=mark), "1")
        self.assertNotIn(PACKAGE, self.phone.state()["packages"])
        self.assertFalse(os.path.exists(os.path.join(self.folder.path, "temp.apk")))
        app.wait_quiet()
        self.assertEqual(road.last(app, "StaRuntTips", "SetText", after=mark), road.GENERAL_FAILURE)

    def test_stalled_push_ends_by_itself(self):
        # The phone stops taking data after 1 MB and keeps the link open. The APK is far
        # larger than the buffers on the way, so the stall comes while it is being sent.
        apk = padded_apk(APK, os.path.join(self.scratch, "stalled.apk"), 16 << 20)
        app = self.start(windows_path(apk))
        self.phone.set_faults(stall_push_after=1000000)
        seen = len(self.phone.state()["log"])
        mark = len(app.trace())
        app.click("BtnInstall")
        road.wait_until(lambda: any(e["text"].startswith("stalling the streamed install")
                                    for e in self.phone.state()["log"][seen:]),
                        what="the stalled stream")
        # The streamed file is the chosen one itself: nobody may change it meanwhile,
        # and the program lets go of it at the end.
        self.assertFalse(self.hands.writable(apk))
        app.wait_trace("StaRuntTips", "SetText", road.GENERAL_FAILURE, after=mark, timeout=150)
        self.assertTrue(self.hands.writable(apk))
        app.wait_trace("BtnSelApk", "SetEnabled", "1", after=mark)
        self.assertEqual(road.last(app, "ProgressPush", "SetVisible", after=mark), "0")
        self.assertNotIn(PACKAGE, self.phone.state()["packages"])
        log = [e["text"] for e in self.phone.state()["log"][seen:]]
        # The modern phone streams the APK: the stream stalls as a push would.
        self.assertTrue(any(line.startswith("stalling the streamed install") for line in log), log)
        # Nothing installed: no install command but the stalled stream, and options offered
        # on a file no phone holds.
        installs = [line for line in log if line.startswith("shell:pm install")]
        self.assertTrue(all("/proc/quom-option-probe/" in line for line in installs), log)
        self.assertFalse(os.path.exists(os.path.join(self.folder.path, "temp.apk")))

        # The window is idle: the next install goes through.
        self.phone.clear_faults()
        _, tip = self.install(app)
        self.assertEqual(tip, "软件安装完成")

    def test_failed_copy_installs_the_chosen_file_and_keeps_the_old_copy(self):
        # A copy left by an earlier run, which this run cannot replace (in use).
        leftover = os.path.join(self.folder.path, "temp.apk")
        craft(APK, leftover, version_name="LEFTOVER")
        app = self.start(windows_path(APK))
        with self.hands.hold(leftover):
            _, tip = self.install(app)
        self.assertEqual(tip, "软件安装完成")
        self.assertEqual(self.phone.state()["packages"][PACKAGE]["versionName"], "8.0.10")
        self.assertTrue(os.path.exists(leftover), "the earlier run's copy was deleted")

    def test_a_drop_during_an_install_waits_for_its_turn(self):
        app = self.start()
        # The real APK with 12 MB more (a stored asset): a push of some seconds even
        # after the loopback buffers have taken what they can.
        big = padded_apk(APK, os.path.join(self.scratch, "big.apk"), 12 << 20)
        crafted = os.path.join(self.scratch, "second.apk")
        craft(APK, crafted, version_name="9.9.9")
        self.hands.drop(big)
        app.wait_trace("ListPermission", "EndUpdate")
        self.assertEqual(road.last(app, "StaVersion", "SetText"), "8.0.10")

        self.phone.set_faults(rate=3000000)
        mark = len(app.trace())
        app.click("BtnInstall")
        app.wait_trace("StaRuntTips", "SetText", "正在安装软件...", after=mark)
        self.hands.drop(crafted)  # no refusal: it joins the queue
        app.wait_trace("StaQueue", "SetText", "还有1个待安装", after=mark)
        app.click("Logo_apkIco")  # no file dialog while busy
        app.wait_trace("StaRuntTips", "SetText", "软件安装完成", after=mark, timeout=120)
        app.wait_trace("BtnSelApk", "SetEnabled", "1", after=mark)
        self.assertEqual(self.display.windows("打开"), [])
        self.assertEqual(self.display.windows("Open"), [])

        # The push's progress: a bar under the tip line that fills up, then goes;
        # the tips are the usual two.
        bar = [t[1:] for t in road.lines(app, mark) if t[0] == "ProgressPush"]
        values = [int(v) for operation, v in bar if operation == "SetText"]
        self.assertGreater(len(values), 5)
        self.assertEqual(values, sorted(values))
        self.assertEqual(values[-1], 1000)
        self.assertEqual(bar[-1], ["SetVisible", "0"])
        self.assertIn(["SetVisible", "1"], bar)
        tips = [t[2] for t in road.lines(app, mark) if t[:2] == ["StaRuntTips", "SetText"]]
        self.assertEqual(tips[:2], ["正在安装软件...", "软件安装完成"])
        # The dropped file was read once, when the install had ended; it waits for a click.
        self.assertEqual([t[2] for t in road.lines(app, mark) if t[:2] == ["StaVersion", "SetText"]],
                         ["9.9.9"])
        self.assertEqual(road.last(app, "StaQueue", "SetVisible", mark), "0")

    def test_xapk_named_outside_the_code_page_is_shown_and_installed_with_its_obb(self):
        splits = bundles.Splits(self.scratch, PACKAGE, 192)
        chosen = {s: splits[s] for s in ("config.arm64_v8a", "config.x86", "config.xxhdpi",
                                         "config.mdpi", "config.zh")}
        obb = os.urandom(200000)
        # In a folder named outside the code page: the program reads it through its
        # short name, whose extension (.XAP) no longer says it is a bundle. (No blank:
        # the command line's path is taken unquoted.)
        folder = os.path.join(self.scratch, "🙂下载")
        os.makedirs(folder, exist_ok=True)
        xapk = bundles.xapk(os.path.join(folder, "Appium.xapk"), PACKAGE, 192, APK, chosen,
                            obbs=[("main.192.%s.obb" % PACKAGE, obb)])
        # From the command line: read before any phone is known, then sized for the phone.
        app = self.start(windows_path(xapk))
        app.wait_trace("ListPermission", "EndUpdate")
        self.assertEqual(road.last(app, "StaName", "SetText"), "Appium Settings")
        self.assertEqual(road.last(app, "StaVersion", "SetText"), "8.0.10")
        self.assertEqual(road.last(app, "Logo_apkIco", "SetImage"), "56x56")
        self.assertEqual(road.permission_items(app), SHOWN_RISKY)
        # The size of what goes to this phone: base, arm64, xxhdpi, zh and the OBB file.
        size = sum(os.path.getsize(p) for p in (APK, chosen["config.arm64_v8a"],
                                                chosen["config.xxhdpi"], chosen["config.zh"]))
        app.wait_trace("StaSize", "SetText", bundles.size_text(size + len(obb)))

        _, tip = self.install(app)
        self.assertEqual(tip, "软件安装完成")
        package = self.phone.state()["packages"][PACKAGE]
        self.assertEqual(package["splits"], ["config.arm64_v8a", "config.xxhdpi", "config.zh"])
        obb_file = os.path.join(self.phone.state()["root"], "sdcard", "Android", "obb", PACKAGE,
                                "main.192.%s.obb" % PACKAGE)
        with open(obb_file, "rb") as handle:
            self.assertEqual(handle.read(), obb)
        self.assertEqual(glob.glob(os.path.join(self.folder.path, "temp.*")), [])

        # An encrypted .apkm: shown as unreadable, with the reason on the tip line.
        locked = os.path.join(self.scratch, "locked.apkm")
        with open(locked, "wb") as handle:
            handle.write(os.urandom(3000))
        mark = len(app.trace())
        self.hands.drop(locked)
        app.wait_trace("StaRuntTips", "SetText",
                       "无法安装，这是加密的APKM安装包，请下载未加密的安装包", after=mark)

    def test_open_dialog_cancelled_keeps_the_apk_chosen_loads_it(self):
        app = self.start(windows_path(APK))
        app.wait_trace("ListPermission", "EndUpdate")
        mark = len(app.trace())
        app.click("BtnSelApk")
        self.hands.open_dialog()
        time.sleep(1)
        self.assertEqual(road.lines(app, mark), [])

        other = os.path.join(self.scratch, "other.apk")
        craft(APK, other, version_name="9.9.9")
        app.click("Sta_apkIcon")  # the icon area opens it too, when idle
        self.hands.open_dialog(other)
        # It waits behind the APK shown; taken out of the list, that one gives way.
        app.wait_trace("StaQueue", "SetText", "还有1个待安装", after=mark)
        self.assertIsNone(road.last(app, "StaVersion", "SetText", mark))
        road.choose_from_popup(app, self.display, "StaQueue", "PopQueue",
                               label=os.path.basename(APK))
        app.wait_trace("StaVersion", "SetText", "9.9.9", after=mark)
        self.assertEqual(road.last(app, "StaQueue", "SetVisible", mark), "0")

    def test_all_permissions_are_appended_once(self):
        app = self.start(windows_path(APK))
        app.wait_trace("ListPermission", "EndUpdate")
        mark = len(app.trace())
        app.click("StaAllPermission")
        app.wait_trace("ListPermission", "EndUpdate", after=mark)
        items = road.permission_items(app)
        self.assertEqual(items[:len(SHOWN_RISKY)], SHOWN_RISKY)
        self.assertGreater(len(items), 10)
        # The lines quomapk info shows, each once: a description two permissions share
        # too, and the app's own permission under its name.
        report = json.loads(subprocess.run(
            [WINE_RUN, os.path.join(WIN_BUILD, "app", "quomapk.exe"), "info", windows_path(APK),
             "--json", "--aapt", windows_path(os.path.join(self.folder.path, "aapt.exe"))],
            capture_output=True, timeout=300, check=True).stdout)
        self.assertEqual(sorted(items), sorted(report["riskyPermissions"] + report["permissions"]))
        self.assertEqual(items.count("允许访问蓝牙设备"), 1)
        self.assertIn("io.appium.settings.DYNAMIC_RECEIVER_NOT_EXPORTED_PERMISSION", items)
        self.assertEqual(road.last(app, "ListPermission", "SetItemTemplate", after=mark),
                         "UifPermission")
        mark = len(app.trace())
        app.click("StaAllPermission")
        app.wait_trace("ListPermission", "SetItemTemplate", after=mark)
        time.sleep(0.5)
        self.assertEqual(road.permission_items(app), items)

    def test_no_risky_permission_then_all_permissions(self):
        harmless = os.path.join(self.scratch, "harmless.apk")
        craft(APK, harmless, rename={"android.permission." + name: "quom.test.NOT_LISTED_" + name
                                     for name in RISKY_NAMES})
        app = self.start(windows_path(harmless))
        app.wait_trace("ListPermission", "EndUpdate")
        self.assertEqual(road.permission_items(app), ["未发现危险权限"])
        mark = len(app.trace())
        app.click("StaAllPermission")
        app.wait_trace("ListPermission", "EndUpdate", after=mark)
        items = road.permission_items(app)
        self.assertEqual(items[0], "未发现危险权限")
        self.assertGreater(len(items), 10)  # the ordinary ones follow, none of them risky
        self.assertFalse(set(SHOWN_RISKY) & set(items))
        mark = len(app.trace())
        app.click("StaAllPermission")  # once is enough
        app.wait_trace("ListPermission", "SetItemTemplate", after=mark)
        time.sleep(0.5)
        self.assertEqual(road.permission_items(app), items)

    def test_package_without_label_shows_its_name_and_no_error(self):
        # Debian's aapt packaged it; aapt.exe reads no label from it.
        unlabelled = os.path.join(road.SOURCE, "tests", "adb", "fixtures", "old_sdk.apk")
        app = self.start()
        mark = len(app.trace())
        self.hands.drop(unlabelled)
        app.wait_trace("ListPermission", "EndUpdate", after=mark)
        self.assertEqual(road.last(app, "StaName", "SetText", mark), "com.quom.fixture")
        self.assertEqual(road.last(app, "StaVersion", "SetText", mark), "1.2")
        self.assertEqual(road.last(app, "Logo_apkIco", "SetVisible", mark), "0")
        tips = [t[2] for t in road.lines(app, mark) if t[:2] == ["StaRuntTips", "SetText"]]
        self.assertEqual(tips, ["欢迎使用quom APK安装器！", road.READY_TIP])
        self.assertEqual(road.permission_items(app), ["未发现危险权限"])

    def test_apk_already_at_the_copy_path_is_installed_in_place(self):
        in_place = os.path.join(self.folder.path, "temp.apk")
        shutil.copy(APK, in_place)
        app = self.start(windows_path(in_place))
        _, tip = self.install(app)
        self.assertEqual(tip, "软件安装完成")
        self.assertTrue(os.path.exists(in_place))

    def test_read_only_apk_leaves_no_copy_behind(self):
        read_only = os.path.join(self.scratch, "read-only.apk")
        shutil.copy(APK, read_only)
        os.chmod(read_only, 0o444)
        app = self.start(windows_path(read_only))
        _, tip = self.install(app)
        self.assertEqual(tip, "软件安装完成")
        self.assertFalse(os.path.exists(os.path.join(self.folder.path, "temp.apk")))

    def test_unreadable_file_and_missing_icon(self):
        app = self.start()
        mark = len(app.trace())
        self.hands.drop(os.path.join(self.folder.path, "quomApkInstaller.skn"))
        app.wait_trace("ListPermission", "EndUpdate", after=mark)
        self.assertEqual(road.last(app, "StaRuntTips", "SetText", mark), "无法获取该文件信息")
        self.assertEqual(road.last(app, "Logo_apkIco", "SetVisible", mark), "0")
        self.assertEqual(road.permission_items(app), ["未发现危险权限"])

        # A label but no icon in the package: no picture, not even one left over
        # from an earlier reading of the same package and version.
        iconless = os.path.join(self.scratch, "iconless.apk")
        craft(APK, iconless, without=[ICON_ENTRY])
        stale = os.path.join(road.wine_temp_folder(), "io.appium.settings8.0.10.png")
        shutil.copy(os.path.join(road.SOURCE, "app", "res", "app.ico"), stale)
        os.chmod(stale, 0o444)  # read-only, as an extraction can leave it
        mark = len(app.trace())
        self.hands.drop(iconless)  # waits behind the unreadable file until that one goes
        app.wait_trace("StaQueue", "SetText", "还有1个待安装", after=mark)
        road.choose_from_popup(app, self.display, "StaQueue", "PopQueue",
                               label="quomApkInstaller.skn")
        app.wait_trace("ListPermission", "EndUpdate", after=mark)
        self.assertEqual(road.last(app, "StaName", "SetText", mark), "Appium Settings")
        self.assertEqual(road.last(app, "Logo_apkIco", "SetVisible", mark), "0")
        self.assertIsNone(road.last(app, "Logo_apkIco", "SetImage", mark))
        self.assertFalse(os.path.exists(stale))

    def test_window_answers_while_an_apk_is_read(self):
        # The phone does not answer the installed-version query (for up to 60 s).
        app = self.start()
        window = app.window()
        other = os.path.join(self.scratch, "other_reading.apk")
        craft(APK, other, version_name="9.9.9")
        self.phone.set_faults(hang_commands=["dumpsys"])
        mark = len(app.trace())
        self.hands.drop(APK)
        app.wait_trace("ListPermission", "ClearItems", after=mark)
        # Meanwhile the about box opens, and another APK can be dropped.
        about = len(app.trace())
        app.click("Btn_Aboutus", window)
        app.wait_trace("btn_Close", "Rect", after=about, timeout=20)  # the reading takes 60 s
        # Its trace comes before the X server shows it.
        boxes = road.wait_until(lambda: [w for w in self.display.xdotool(
            "search", "--onlyvisible", "--name", ".*", check=False).split() if w != window],
            timeout=20, what="the about box on the screen")
        app.click("btn_Close", boxes[-1])
        self.hands.drop(other)
        app.wait_trace("StaQueue", "SetText", "还有1个待安装", after=mark)
        self.assertIsNone(road.last(app, "StaName", "SetText", mark))  # still reading
        self.phone.clear_faults()
        # The reading ends; the other file waits for its turn, unread.
        app.wait_trace("ListPermission", "EndUpdate", after=mark, timeout=120)
        app.wait_quiet()
        versions = [t[2] for t in road.lines(app, mark) if t[:2] == ["StaVersion", "SetText"]]
        self.assertEqual(versions, ["8.0.10"])

    def test_oversized_icons_are_neither_written_nor_decoded(self):
        # The icon entry inflates to 64 MiB (from about 64 KB): no picture, nothing written.
        bomb = os.path.join(self.scratch, "bomb.apk")
        craft(APK, bomb, version_name="8.0.10-bomb", replace={ICON_ENTRY: bytes(64 << 20)})
        icon = os.path.join(road.wine_temp_folder(), "io.appium.settings8.0.10-bomb.png")
        app = self.start()
        mark = len(app.trace())
        self.hands.drop(bomb)
        app.wait_trace("ListPermission", "EndUpdate", after=mark)
        self.assertEqual(road.last(app, "StaName", "SetText", mark), "Appium Settings")
        self.assertEqual(road.last(app, "StaVersion", "SetText", mark), "8.0.10-bomb")
        self.assertEqual(road.last(app, "Logo_apkIco", "SetVisible", mark), "0")
        self.assertIsNone(road.last(app, "Logo_apkIco", "SetImage", mark))
        self.assertEqual(road.last(app, "StaRuntTips", "SetText", mark), road.READY_TIP)
        self.assertFalse(os.path.exists(icon))

        # A small PNG that declares a picture of 20000 by 20000: refused before any
        # decoder tries to make it, so no picture either.
        huge = os.path.join(self.scratch, "huge-icon.apk")
        craft(APK, huge, version_name="8.0.10-huge", replace={ICON_ENTRY: png_declaring(20000, 20000)})
        mark = len(app.trace())
        self.hands.drop(huge)
        app.wait_trace("StaQueue", "SetText", "还有1个待安装", after=mark)
        road.choose_from_popup(app, self.display, "StaQueue", "PopQueue", label="bomb.apk")
        app.wait_trace("ListPermission", "EndUpdate", after=mark)
        self.assertEqual(road.last(app, "StaVersion", "SetText", mark), "8.0.10-huge")
        self.assertEqual(road.last(app, "Logo_apkIco", "SetVisible", mark), "0")
        self.assertIsNone(road.last(app, "Logo_apkIco", "SetImage", mark))

    def test_crafted_version_name_keeps_the_icon_in_the_temporary_folder(self):
        crafted = os.path.join(self.scratch, "crafted.apk")
        craft(APK, crafted, version_name="8.0.10/../..\\..\\pwned")
        temp = road.wine_temp_folder()
        # Unmended, the icon would land three folders up from a subfolder of Temp.
        outside = os.path.join(os.path.dirname(os.path.dirname(temp)), "pwned.png")
        for stale in [outside] + glob.glob(os.path.join(temp, "io.appium.settings8.0.10*pwned.png")):
            if os.path.exists(stale):
                os.remove(stale)
        app = self.start(windows_path(crafted))
        app.wait_trace("ListPermission", "EndUpdate")
        self.assertTrue(road.last(app, "StaVersion", "SetText").endswith("pwned"))
        self.assertEqual(road.last(app, "Logo_apkIco", "SetImage"), "56x56")
        written = glob.glob(os.path.join(temp, "io.appium.settings8.0.10*pwned.png"))
        self.assertEqual(len(written), 1)
        self.assertNotRegex(os.path.basename(written[0]), r"[\\/]|\.\.")
        self.assertFalse(os.path.exists(outside))


class PhonePickedWithABundleShown(unittest.TestCase):
    """An .xapk shown and two phones whose processors differ: picking a phone sizes the
    bundle for it, and the window never waits on a phone for that."""

    PHONES = ["modern:Pixel 7", "vendor:Galaxy S4"]

    def setUp(self):
        self.world = road.entered(self, AdbWorld(self.PHONES))
        road.open_window_places(self, self.world)
        self.scratch = tempfile.mkdtemp(prefix="quom-pick-")
        self.addCleanup(shutil.rmtree, self.scratch, True)
        splits = bundles.Splits(self.scratch, PACKAGE, 192)
        self.chosen = {s: splits[s] for s in ("config.arm64_v8a", "config.armeabi_v7a",
                                              "config.xxhdpi", "config.xhdpi")}
        # Native code of different sizes, so that the two phones' sizes differ.
        for split, size in (("config.arm64_v8a", 600000), ("config.armeabi_v7a", 200000)):
            grown = os.path.join(self.scratch, split + "-grown.apk")
            shutil.copy(self.chosen[split], grown)
            with zipfile.ZipFile(grown, "a", zipfile.ZIP_STORED) as apk:
                apk.writestr("lib/%s/libbig.so" % bundles.ABIS[split.split(".")[1]],
                             os.urandom(size))
            self.chosen[split] = copy_signing_block(APK, grown)  # still signed, as it was
        self.xapk = bundles.xapk(os.path.join(self.scratch, "app.xapk"), PACKAGE, 192, APK,
                                 self.chosen)
        self.app = self.display.start(self.folder, args=[windows_path(self.xapk)], env=self.env)
        self.app.wait_trace("StaRuntTips", "SetText", "手机已连接")
        self.app.wait_trace("ListPermission", "EndUpdate")
        self.app.wait_trace("BtnInstall", "SetEnabled", "1")

    def size_for(self, model):
        """What the bundle sends to that phone: the base and its ABI and density splits."""
        needs = {"Pixel 7": ("config.arm64_v8a", "config.xxhdpi"),
                 "Galaxy S4": ("config.armeabi_v7a", "config.xhdpi")}[model]
        return bundles.size_text(os.path.getsize(APK) +
                                 sum(os.path.getsize(self.chosen[s]) for s in needs))

    def pick(self, model):
        mark = len(self.app.trace())
        road.choose_from_popup(self.app, self.display, "StaDev2Install", "PopSelDev", label=model)
        self.app.wait_trace("StaDev2Install", "SetText", model, after=mark, timeout=10)
        status, took = self.hands.poke("answers", "500")
        self.assertEqual(status, 0, "the window took %s ms to answer" % took)
        return mark

    def wait_size(self, model, timeout=120):
        """Until the size shown is what the bundle sends to that phone."""
        size = self.size_for(model)
        road.wait_until(lambda: road.last(self.app, "StaSize", "SetText") == size,
                        timeout=timeout, what="size %s for %s" % (size, model))

    def test_picking_a_phone_during_a_reading_or_an_install_keeps_the_window_answering(self):
        self.pick("Galaxy S4")
        self.wait_size("Galaxy S4")

        # A reading that waits on the phone: its installed-version query hangs.
        for phone in self.world.phones:
            phone.set_faults(hang_commands=["dumpsys"])
        asked = {p.serial: len(p.state()["log"]) for p in self.world.phones}
        mark = len(self.app.trace())
        self.hands.drop(self.xapk)
        self.app.wait_trace("ListPermission", "ClearItems", after=mark)
        road.wait_until(lambda: any(
            e["kind"] == "service" and "dumpsys" in e["text"]
            for p in self.world.phones for e in p.state()["log"][asked[p.serial]:]),
            what="the reading waiting on the phone")
        self.pick("Pixel 7")
        self.assertIsNone(road.last(self.app, "StaName", "SetText", mark))  # still reading
        for phone in self.world.phones:
            phone.clear_faults()
        # Once the reading is shown, the size follows the phone picked meanwhile.
        self.app.wait_trace("ListPermission", "EndUpdate", after=mark, timeout=120)
        self.wait_size("Pixel 7")

        # A slow install on the Pixel: the other phone is picked while it runs.
        modern = next(p for p in self.world.phones if p.setup.model == "Pixel 7")
        modern.set_faults(rate=100000)
        mark = len(self.app.trace())
        self.app.click("BtnInstall")
        self.app.wait_trace("StaRuntTips", "SetText", "正在安装软件...", after=mark)
        self.pick("Galaxy S4")
        tips = [t[2] for t in road.lines(self.app, mark) if t[:2] == ["StaRuntTips", "SetText"]]
        self.assertEqual(tips, ["正在安装软件..."])  # the install still runs
        self.app.wait_trace("StaRuntTips", "SetText", "软件安装完成", after=mark, timeout=120)
        self.wait_size("Galaxy S4")
        self.app.wait_trace("BtnSelApk", "SetEnabled", "1", after=mark, timeout=60)
        self.assertEqual(modern.state()["packages"][PACKAGE]["splits"],
                         ["config.arm64_v8a", "config.xxhdpi"])


class OfflinePhone(unittest.TestCase):
    """A current phone and one the server lists as offline."""

    OFFLINE = "手机连接异常(离线)，请拔下数据线后重新插入"

    def setUp(self):
        self.world = road.entered(self, AdbWorld(["modern:Pixel 7", "classic:Nexus 4:mode=offline"]))
        road.open_window_places(self)
        self.app = self.display.start(self.folder, args=[windows_path(APK)], env=self.world.env())
        self.app.wait_trace("StaDev2Install", "SetText", "Pixel 7")
        self.app.wait_trace("BtnInstall", "SetEnabled", "1")

    def tips(self, after):
        return [t[2] for t in road.lines(self.app, after) if t[:2] == ["StaRuntTips", "SetText"]]

    def test_an_offline_phone_is_named_when_chosen_and_never_installed_to(self):
        pixel, nexus = self.world.phones
        mark = len(self.app.trace())
        road.choose_from_popup(self.app, self.display, "StaDev2Install", "PopSelDev", ident=1)
        self.app.wait_trace("StaRuntTips", "SetText", self.OFFLINE, after=mark)

        # The install asks the server (while it copies the file): nothing is pushed or
        # installed, and the copy is gone again.
        mark = len(self.app.trace())
        self.app.click("BtnInstall")
        self.app.wait_trace("BtnSelApk", "SetEnabled", "1", after=mark, timeout=120)
        self.app.wait_quiet()
        self.assertEqual(self.tips(mark), ["正在安装软件...", self.OFFLINE])
        self.assertFalse(os.path.exists(os.path.join(self.folder.path, "temp.apk")))
        self.assertEqual(nexus.state()["packages"], {})
        self.assertNotIn(PACKAGE, pixel.state()["packages"])

        # Back on the phone that answers: the ready tip, and the install goes there.
        mark = len(self.app.trace())
        road.choose_from_popup(self.app, self.display, "StaDev2Install", "PopSelDev",
                               label="Pixel 7")
        self.app.wait_trace("StaRuntTips", "SetText", road.READY_TIP, after=mark)
        mark = len(self.app.trace())
        self.app.click("BtnInstall")
        self.app.wait_trace("StaRuntTips", "SetText", "软件安装完成", after=mark, timeout=120)
        self.assertEqual(self.tips(mark)[0], "正在安装软件...")
        self.assertIn(PACKAGE, pixel.state()["packages"])


class FourPhones(unittest.TestCase):
    """Phones without the package, with an older, the same and a newer version."""

    PHONES = ["modern:Pixel 7",
              "classic:Galaxy S4:installed=io.appium.settings/191/8.0.9",
              "modern:Pixel 8:installed=io.appium.settings/192/8.0.10",
              "vendor:Mate 9:installed=io.appium.settings/193/8.1.0"]
    CAPTIONS = {"Pixel 7": "安装", "Galaxy S4": "更新", "Pixel 8": "覆盖安装", "Mate 9": "覆盖安装"}

    def setUp(self):
        self.world = road.entered(self, AdbWorld(self.PHONES))
        road.open_window_places(self, self.world)
        # Android 4.4 phones take it too: the same APK asking for SDK 19.
        self.apk = os.path.join(self.folder.path, "..", os.path.basename(self.folder.path) + ".apk")
        craft(APK, self.apk, min_sdk=19)
        self.addCleanup(os.remove, self.apk)
        self.app = self.display.start(self.folder, args=[windows_path(self.apk)], env=self.env)
        self.app.wait_trace("StaRuntTips", "SetText", "手机已连接")
        self.app.wait_trace("BtnInstall", "SetEnabled", "1")

    def choose_phone(self, model):
        mark = len(self.app.trace())
        road.choose_from_popup(self.app, self.display, "StaDev2Install", "PopSelDev", label=model)
        self.app.wait_trace("StaDev2Install", "SetText", model, after=mark)

    def reload(self):
        """Drops the APK again: reading it asks the current phone for its version."""
        mark = len(self.app.trace())
        self.hands.drop(self.apk)
        self.app.wait_trace("ListPermission", "EndUpdate", after=mark)
        return road.last(self.app, "BtnInstall", "SetText", after=mark)

    def test_popup_lists_the_phones_and_captions_follow_the_chosen_one(self):
        mark = len(self.app.trace())
        road.choose_from_popup(self.app, self.display, "StaDev2Install", "PopSelDev", ident=0)
        labels = road.popup_labels(self.app, "PopSelDev", mark)
        listed = [serial for serial, state in self.world.device_states().items() if state == "device"]
        models = {p.serial: p.setup.model for p in self.world.phones}
        self.assertEqual(list(labels.values()),  # in the order the popup shows them
                         [models[s] for s in listed] + ["所有手机", "连接网络上的手机…"])

        for model, caption in self.CAPTIONS.items():
            with self.subTest(model=model):
                self.choose_phone(model)
                self.assertEqual(self.reload(), caption)

    def test_confirmations_answered_no_change_nothing(self):
        boxes = [("Pixel 8", "含有相同软件", "手机中已有相同版本的软件，是否继续安装"),
                 ("Mate 9", "已含有此软件", "手机中已有此软件，且版本更新，是否继续安装")]
        for model, caption, question in boxes:
            with self.subTest(model=model):
                self.choose_phone(model)
                self.reload()
                before = road.phone_state(self.world, model)["packages"]
                mark = len(self.app.trace())
                self.app.click("BtnInstall")
                self.assertEqual(self.hands.answer_box(caption, "no"), question)
                time.sleep(1)
                self.assertEqual(road.lines(self.app, mark), [])  # not even busy for a moment
                self.assertEqual(road.phone_state(self.world, model)["packages"], before)

        # Yes goes on: the same version again.
        self.choose_phone("Pixel 8")
        self.reload()
        mark = len(self.app.trace())
        self.app.click("BtnInstall")
        self.hands.answer_box("含有相同软件", "yes")
        self.app.wait_trace("StaRuntTips", "SetText", "软件安装完成", after=mark, timeout=120)

    def test_chosen_phone_and_sd_card_are_the_install_target(self):
        self.choose_phone("Galaxy S4")
        mark = len(self.app.trace())
        road.choose_from_popup(self.app, self.display, "StaInstallLoc", "PopSelLoc", ident=1002)
        self.app.wait_trace("StaInstallLoc", "SetText", "SD卡", after=mark)
        self.app.click("BtnInstall")
        self.app.wait_trace("StaRuntTips", "SetText", "软件安装完成", after=mark, timeout=120)
        # The outcome is told before the clean-up; the job ends with it.
        self.app.wait_trace("BtnSelApk", "SetEnabled", "1", after=mark, timeout=60)

        galaxy = road.phone_state(self.world, "Galaxy S4")
        package = galaxy["packages"][PACKAGE]
        self.assertEqual((package["versionCode"], package["location"]), (192, "external"))
        self.assertIn("-s", package["options"])
        commands = [e["text"] for e in galaxy["log"] if "install-location" in e["text"]]
        self.assertTrue(any("set-install-location 2" in c for c in commands), commands)
        self.assertEqual(galaxy["install_location"], 0)  # set back afterwards
        self.assertNotIn(PACKAGE, road.phone_state(self.world, "Pixel 7")["packages"])
        self.assertEqual(road.phone_state(self.world, "Mate 9")["packages"][PACKAGE]["versionCode"], 193)

        # The outcome stays until the user picks another phone.
        self.app.wait_quiet()
        self.assertEqual(road.last(self.app, "StaRuntTips", "SetText", mark), "软件安装完成")
        mark = len(self.app.trace())
        self.choose_phone("Pixel 7")
        self.assertEqual(road.last(self.app, "StaRuntTips", "SetText", mark), road.READY_TIP)


if __name__ == "__main__":
    unittest.main()
