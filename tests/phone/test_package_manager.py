"""The package manager of each generation, driven the way the installer drives it."""
import os
import shutil
import sys
import tempfile
import unittest

from support import NamedPhones, REAL_APK, AdbWorld, fixture_apk

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "apk"))
import bundles  # noqa: E402

PHONES = {"vendor": 0, "classic": 1, "gingerbread": 2, "modern": 3}
TMP_APK = "/data/local/tmp/x.apk"


class PackageManagerTest(NamedPhones, unittest.TestCase):
    PHONES = PHONES

    @classmethod
    def setUpClass(cls):
        cls.world = AdbWorld(["vendor:quom V1", "classic:Galaxy S4", "gingerbread:Nexus S",
                              "modern:Pixel 7"]).__enter__()
        cls.addClassCleanup(cls.world.stop)

    def setUp(self):
        for phone in self.world.phones:
            phone.clear_faults()

    def packages(self, name):
        return self.world.phones[PHONES[name]].state()["packages"]

    def uninstall(self, name, package):
        self.shell(name, "pm uninstall " + package)

    def test_quom_option_is_known_only_to_the_vendor_phone(self):
        apk = fixture_apk(package="com.example.quom")
        self.assertEqual(self.install("vendor", apk, "-r -quom -f"),
                         "\tpkg: /data/local/tmp/x.apk\r\nSuccess\r\n")
        self.assertEqual(self.install("classic", apk, "-r -quom -f"),
                         "Error: Unknown option: -quom\r\n")
        gingerbread = self.install("gingerbread", apk, "-r -quom -f")
        self.assertTrue(gingerbread.startswith("Error: Unknown option: -quom\r\nusage: pm"))
        modern = self.install("modern", apk, "-r -quom -f")
        self.assertTrue(modern.startswith(
            "\nException occurred while executing 'install':\n"
            "java.lang.IllegalArgumentException: Unknown option -quom\n\tat com.android."),
            modern)
        for name in ("classic", "gingerbread", "modern"):
            self.assertNotIn("com.example.quom", self.packages(name))
        self.assertIn("com.example.quom", self.packages("vendor"))

    def test_install_records_version_and_dumpsys_reports_it(self):
        apk = fixture_apk(package="com.example.dump", code=12, name="1.2")
        cases = {"classic": "    versionCode=12 targetSdk=19\r\n",
                 "gingerbread": "    versionCode=12 targetSdk=19\r\n",
                 "modern": "    versionCode=12 minSdk=9 targetSdk=19\n"}
        for name, line in cases.items():
            with self.subTest(phone=name):
                query = "dumpsys package com.example.dump | grep versionCode"
                self.assertEqual(self.shell(name, query), "")
                self.assertIn("Success", self.install(name, apk))
                self.assertEqual(self.shell(name, query), line)
                self.assertEqual(self.packages(name)["com.example.dump"]["versionName"], "1.2")

    def test_location_letter_s_is_gone_on_modern_phones(self):
        apk = fixture_apk(package="com.example.sd")
        self.assertIn("Success", self.install("classic", apk, "-r -s"))
        self.assertEqual(self.packages("classic")["com.example.sd"]["location"], "external")
        modern = self.install("modern", apk, "-r -s")
        self.assertIn("java.lang.IllegalArgumentException: Unknown option -s\n", modern)

    def test_install_location_commands_per_generation(self):
        cases = [
            ("classic", "pm get-install-location", "pm set-install-location", True),
            ("modern", "pm get-install-location", "pm set-install-location", True),
            ("gingerbread", "pm getInstallLocation", "pm setInstallLocation", True),
            ("gingerbread", "pm get-install-location", None, False),
            ("classic", "pm getInstallLocation", None, False),
        ]
        for name, get, put, works in cases:
            with self.subTest(phone=name, command=get):
                answer = self.shell(name, get)
                if not works:
                    self.assertTrue(answer[:1].isalpha(), answer)
                    continue
                end = "\n" if name == "modern" else "\r\n"
                self.assertEqual(answer, "0[auto]" + end)
                self.assertEqual(self.shell(name, put + " 2"), "")
                self.assertEqual(self.shell(name, get), "2[external]" + end)
                self.shell(name, put + " 0")

    def test_injected_failures_in_old_and_new_wording(self):
        apk = fixture_apk(package="com.example.fail")
        cases = {
            "INSTALL_PARSE_FAILED_NO_CERTIFICATES": "Failed collecting certificates for ",
            "INSTALL_FAILED_ALREADY_EXISTS": "Attempt to re-install com.example.fail",
            "INSTALL_FAILED_INSUFFICIENT_STORAGE": "Failed to override installation location",
            "INSTALL_FAILED_DEXOPT": "installPackageLI",
            "INSTALL_FAILED_UPDATE_INCOMPATIBLE": "Existing package com.example.fail signatures",
            "INSTALL_FAILED_VERSION_DOWNGRADE": "Downgrade detected",
            "INSTALL_FAILED_OLDER_SDK": "Requires newer sdk version #9",
            "INSTALL_FAILED_NO_MATCHING_ABIS": "Failed to extract native libraries",
            "INSTALL_FAILED_USER_RESTRICTED": "Install canceled by user",
            "INSTALL_FAILED_VERIFICATION_FAILURE": "Package Verification Result",
            "INSTALL_FAILED_TEST_ONLY": "installPackageLI",
            "INSTALL_FAILED_DEPRECATED_SDK_VERSION": "App package must target at least SDK version 23",
        }
        for code, detail in cases.items():
            with self.subTest(code=code):
                for name in ("classic", "modern"):
                    self.world.phones[PHONES[name]].set_faults(fail_install=code)
                classic = self.install("classic", apk)
                self.assertEqual(classic, "\tpkg: %s\r\nFailure [%s]\r\n" % (TMP_APK, code))
                modern = self.install("modern", apk)
                self.assertTrue(modern.startswith("Failure [%s: %s" % (code, detail)), modern)
                self.assertTrue(modern.endswith("]\n"), modern)
        self.assertNotIn("com.example.fail", self.packages("modern"))

    def test_no_space_failure_text(self):
        self.world.phones[PHONES["classic"]].set_faults(fail_install="NO_SPACE")
        reply = self.install("classic", fixture_apk(package="com.example.nospace"))
        self.assertIn("No space left on device", reply)
        self.assertNotIn("Success", reply)

    def test_update_refusals_follow_the_installed_package(self):
        old = fixture_apk(package="com.example.upd", code=20, name="2.0")
        older = fixture_apk(package="com.example.upd", code=11, name="1.1")
        for name in ("classic", "modern"):
            self.uninstall(name, "com.example.upd")
            self.assertIn("Success", self.install(name, old))
        self.assertIn("Failure [INSTALL_FAILED_ALREADY_EXISTS]", self.install("classic", old, "-f"))
        self.assertIn("Success", self.install("modern", old, "-f"))  # -r is the default now
        self.assertIn("Failure [INSTALL_FAILED_VERSION_DOWNGRADE]\r\n", self.install("classic", older))
        self.assertIn("Failure [INSTALL_FAILED_VERSION_DOWNGRADE: Downgrade detected: Update "
                      "version code 11 is older than current 20]", self.install("modern", older))
        self.assertIn("Success", self.install("modern", older, "-r -d"))
        self.assertEqual(self.packages("modern")["com.example.upd"]["versionCode"], 11)
        for name in ("classic", "modern"):
            self.world.phones[PHONES[name]].set_faults(foreign_signers=["com.example.upd"])
        self.assertIn("Failure [INSTALL_FAILED_ALREADY_EXISTS]\r\n", self.install("classic", old))
        self.assertIn("Failure [INSTALL_FAILED_UPDATE_INCOMPATIBLE: Existing package com.example.upd "
                      "signatures do not match newer version; ignoring!]", self.install("modern", old))

    def test_unreadable_and_missing_apks(self):
        not_apk = os.path.join(self.world.scratch, "not.apk")
        with open(not_apk, "wb") as handle:
            handle.write(b"PK\x03\x04 not really a zip")
        self.assertEqual(self.install("classic", not_apk),
                         "\tpkg: %s\r\nFailure [INSTALL_FAILED_INVALID_APK]\r\n" % TMP_APK)
        self.assertTrue(self.install("modern", not_apk).startswith(
            "Failure [INSTALL_PARSE_FAILED_NOT_APK: Failed to parse "))
        missing = self.shell("classic", "pm install -r -f /data/local/tmp/none.apk")
        self.assertIn("Failure [INSTALL_FAILED_INVALID_URI]", missing)
        self.assertIn("Error: Unable to open file: /data/local/tmp/none.apk\n",
                      self.shell("modern", "pm install -r -f /data/local/tmp/none.apk"))

    def test_unsigned_apk_refused_when_signatures_are_checked(self):
        self.world.phones[PHONES["classic"]].set_faults(check_signature=True)
        reply = self.install("classic", fixture_apk(package="com.example.unsigned"))
        self.assertIn("Failure [INSTALL_PARSE_FAILED_NO_CERTIFICATES]\r\n", reply)

    @unittest.skipUnless(os.path.exists(REAL_APK), "the pinned real APK is not downloaded")
    def test_real_apk_installs_where_its_sdk_level_allows(self):
        self.world.phones[PHONES["modern"]].set_faults(check_signature=True)
        self.assertEqual(self.install("modern", REAL_APK), "Success\n")
        self.assertEqual(self.packages("modern")["io.appium.settings"]["versionCode"], 192)
        self.assertIn("Failure [INSTALL_FAILED_OLDER_SDK]", self.install("classic", REAL_APK))

    def test_installers_fallback_sequence_on_a_classic_phone(self):
        apk = fixture_apk(package="com.example.flow")
        self.push("classic", apk)
        self.assertIn("Unknown option: -q", self.shell("classic", "pm install -r -quom -f " + TMP_APK))
        self.assertIn("Success", self.shell("classic", "pm install -r -f " + TMP_APK))
        self.shell("classic", "rm " + TMP_APK)
        self.assertEqual(self.shell("classic", "pm uninstall com.example.flow"), "Success\r\n")
        self.assertEqual(self.shell("classic", "pm uninstall com.example.flow"), "Failure\r\n")
        state = self.world.phones[PHONES["classic"]].state()
        self.assertNotIn(TMP_APK, state["files"])
        commands = [e["text"] for e in state["log"] if e["kind"] == "service"][-5:]
        self.assertEqual(commands, ["shell:pm install -r -quom -f " + TMP_APK,
                                    "shell:pm install -r -f " + TMP_APK, "shell:rm " + TMP_APK,
                                    "shell:pm uninstall com.example.flow",
                                    "shell:pm uninstall com.example.flow"])


    def test_adb_install_of_the_linux_client_works_end_to_end(self):
        apk = fixture_apk(package="com.example.client")
        done = self.world.adb("install", "-r", apk, serial=self.world.serials[PHONES["classic"]])
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        self.assertNotIn("No such file", done.stdout)
        state = self.world.phones[PHONES["classic"]].state()
        self.assertIn("com.example.client", state["packages"])
        self.assertEqual(state["files"], {k: v for k, v in state["files"].items()
                                          if not k.endswith("app.apk")})

    def session(self, name, apks):
        """install-create, one install-write per (split name, local APK); the session id."""
        created = self.shell(name, "pm install-create -r -S 1")
        self.assertTrue(created.startswith("Success: created install session ["), created)
        session = created.split("[")[1].split("]")[0]
        for n, apk in enumerate(apks):
            remote = "/data/local/tmp/s%d.apk" % n
            self.push(name, apk, remote)
            written = self.shell(name, "pm install-write -S %d %s split%d.apk %s"
                                 % (os.path.getsize(apk), session, n, remote))
            self.assertTrue(written.startswith("Success: streamed"), written)
        return session

    def test_sessions_install_splits_together_and_check_them(self):
        package = "com.example.split"
        base = fixture_apk(package=package, code=12)
        folder = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, folder, True)
        splits = bundles.Splits(folder, package, 12)
        other = bundles.Splits(folder, package, 13)
        failures = [
            ([base, splits["config.zh"], splits["config.zh"]],
             "Failure [INSTALL_FAILED_INVALID_APK: Split config.zh was defined multiple times]\n"),
            ([splits["config.zh"]],
             "Failure [INSTALL_FAILED_INVALID_APK: Full install must include a base package]\n"),
            ([base, other["config.en"]], "Failure [INSTALL_FAILED_INVALID_APK: Inconsistent "
                                         "version 13 in split1.apk; expected 12]\n"),
        ]
        for apks, reply in failures:
            with self.subTest(reply=reply):
                self.assertEqual(self.shell("modern", "pm install-commit "
                                            + self.session("modern", apks)), reply)
                self.assertNotIn(package, self.packages("modern"))
        abandoned = self.session("modern", [base])
        self.assertEqual(self.shell("modern", "pm install-abandon " + abandoned), "Success\n")
        self.assertIn("SecurityException", self.shell("modern", "pm install-commit " + abandoned))

        session = self.session("modern", [base, splits["config.arm64_v8a"], splits["config.zh"]])
        self.assertEqual(self.shell("modern", "pm install-commit " + session), "Success\n")
        self.assertEqual(self.packages("modern")[package]["splits"],
                         ["config.arm64_v8a", "config.zh"])
        self.uninstall("modern", package)

    def test_sessions_are_unknown_before_android_5(self):
        self.assertTrue(self.shell("classic", "pm install-create -r -S 1").startswith(
            "Error: unknown command 'install-create'\r\n"))
        self.assertTrue(self.shell("gingerbread", "pm install-write 1 a /x").startswith(
            "Error: unknown command 'install-write'\r\n"))
        self.assertEqual(self.shell("modern", "getprop ro.product.cpu.abilist"),
                         "arm64-v8a,armeabi-v7a,armeabi\n")
        self.assertEqual(self.shell("classic", "getprop ro.product.cpu.abilist"), "\r\n")
        self.assertEqual(self.shell("modern", "getprop ro.sf.lcd_density"), "440\n")


class PreinstalledTest(unittest.TestCase):
    def test_preinstalled_package_is_reported(self):
        with AdbWorld(["modern:Pixel 7:installed=com.example.pre/41/4.1"]) as world:
            reply = world.adb("shell", "dumpsys package com.example.pre | grep versionCode",
                              serial=world.serials[0]).stdout
            self.assertEqual(reply, "    versionCode=41 minSdk=1 targetSdk=33\n")


if __name__ == "__main__":
    unittest.main()
