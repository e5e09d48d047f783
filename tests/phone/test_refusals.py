"""What real package managers refuse, and what the phone keeps for the next install:
flags of the manifest, signers, version codes, kept data, free space."""
import hashlib
import os
import struct
import sys
import unittest

from support import NamedPhones, REPO, AdbWorld, fixture_apk
from signing_block import with_block  # noqa: E402 (support puts the harness on the path)

sys.path.insert(0, os.path.join(REPO, "tools", "phone"))
from vphone import apk as apk_reader  # noqa: E402
from vphone.state import shell_commands  # noqa: E402

PHONES = {"classic": 0, "modern": 1, "android14": 2}
TMP_APK = "/data/local/tmp/x.apk"
PACKAGE = "com.example.refuse"
# Options that let any fixture in, per phone: what a first install needs to get the
# package onto the phone whatever its flags.
LET_IN = {"classic": "-r -t", "modern": "-r -t",
          "android14": "-r -t --bypass-low-target-sdk-block"}


def apk(**facts):
    return fixture_apk(package=PACKAGE, **dict(dict(code=5, target_sdk=23), **facts))


class RefusalsTest(NamedPhones, unittest.TestCase):
    PHONES = PHONES

    @classmethod
    def setUpClass(cls):
        cls.world = AdbWorld(["classic:Galaxy S4", "modern:Pixel 7",
                              "android14:Pixel 8"]).__enter__()
        cls.addClassCleanup(cls.world.stop)

    def setUp(self):
        for phone in self.world.phones:
            phone.clear_faults()

    def state(self, name):
        return self.world.phones[PHONES[name]].state()

    def fresh(self, name, installed=None):
        """The phone without the package and its data, or with `installed` on it."""
        self.shell(name, "pm uninstall " + PACKAGE)
        if installed:
            self.assertIn("Success", self.install(name, installed, LET_IN[name]))

    def test_refusals_in_each_generations_words(self):
        downgrade = ("Failure [INSTALL_FAILED_VERSION_DOWNGRADE: Downgrade detected: Update "
                     "version code 3 is older than current 5]\n")
        cases = [
            # phone, installed, new, options, reply (None: Success)
            ("android14", apk(), apk(code=3), "-r", downgrade),
            ("android14", apk(), apk(code=3), "-r -d", downgrade),
            ("android14", apk(), apk(code=3, debuggable=True), "-r -d", None),
            ("modern", apk(), apk(code=3), "-r -d", None),
            ("classic", None, apk(test_only=True), "-r",
             "\tpkg: %s\r\nFailure [INSTALL_FAILED_TEST_ONLY]\r\n" % TMP_APK),
            ("modern", None, apk(test_only=True), "-r",
             "Failure [INSTALL_FAILED_TEST_ONLY: installPackageLI]\n"),
            ("android14", None, apk(test_only=True), "-t", None),
            ("android14", None, apk(target_sdk=22), "-r",
             "Failure [INSTALL_FAILED_DEPRECATED_SDK_VERSION: App package must target at least "
             "SDK version 23, but found 22]\n"),
            ("android14", None, apk(target_sdk=22), "--bypass-low-target-sdk-block", None),
            ("modern", None, apk(target_sdk=22), "-r", None),
            ("modern", apk(signer="alice"), apk(code=6, signer="bob"), "-r",
             "Failure [INSTALL_FAILED_UPDATE_INCOMPATIBLE: Package %s signatures do not match "
             "previously installed version; ignoring!]\n" % PACKAGE),
            ("classic", apk(signer="alice"), apk(code=6, signer="bob"), "-r",
             "\tpkg: %s\r\nFailure [INSTALL_PARSE_FAILED_INCONSISTENT_CERTIFICATES]\r\n" % TMP_APK),
            # Another build by the same key: another signature file, the same certificate.
            ("android14", apk(signer="alice"), apk(code=6, signer="alice"), "-r", None),
        ]
        for number, (name, installed, new, options, reply) in enumerate(cases):
            with self.subTest(case=number, phone=name, options=options):
                self.fresh(name, installed)
                before = self.state(name)["packages"].get(PACKAGE)
                answer = self.install(name, new, options)
                after = self.state(name)["packages"].get(PACKAGE)
                if reply is None:
                    self.assertIn("Success", answer)
                    self.assertEqual(after["versionCode"], apk_reader.read_badging(new).version_code)
                else:
                    self.assertEqual(answer, reply)
                    self.assertEqual(after, before)

    def session_commit(self, name, local, create_options):
        created = self.shell(name, "pm install-create %s" % create_options)
        session = created.split("[")[1].split("]")[0]
        self.push(name, local)
        self.shell(name, "pm install-write %s base.apk %s" % (session, TMP_APK))
        return self.shell(name, "pm install-commit " + session)

    def test_sessions_meet_the_same_refusals(self):
        self.fresh("android14")
        old_target = apk(target_sdk=22)
        self.assertIn("INSTALL_FAILED_DEPRECATED_SDK_VERSION",
                      self.session_commit("android14", old_target, "-r"))
        self.assertEqual(self.session_commit("android14", old_target,
                                             "-r --bypass-low-target-sdk-block"), "Success\n")
        self.assertEqual(self.session_commit("android14", apk(code=3), "-r -d"),
                         "Failure [INSTALL_FAILED_VERSION_DOWNGRADE: Downgrade detected: Update "
                         "version code 3 is older than current 5]\n")
        self.fresh("modern", apk(signer="alice"))
        self.assertIn("INSTALL_FAILED_UPDATE_INCOMPATIBLE",
                      self.session_commit("modern", apk(code=6, signer="bob"), "-r"))

    def test_uninstall_keeps_data_and_signer_only_with_k(self):
        name = "android14"
        self.fresh(name, apk(signer="alice"))
        self.push(name, fixture_apk(), "/data/data/%s/files/note" % PACKAGE)
        commands = ["pm uninstall -k --user 0 " + PACKAGE]
        self.assertEqual(self.shell(name, commands[-1]), "Success\n")
        state = self.state(name)
        self.assertNotIn(PACKAGE, state["packages"])
        self.assertEqual(self.shell(name, "ls /data/data/%s/files" % PACKAGE), "note\n")
        # The kept record still guards the package: signer and the version owning the data.
        self.assertIn("INSTALL_FAILED_UPDATE_INCOMPATIBLE",
                      self.install(name, apk(code=6, signer="bob"), "-r"))
        self.assertIn("INSTALL_FAILED_VERSION_DOWNGRADE",
                      self.install(name, apk(code=3, signer="alice"), "-r"))
        self.assertEqual(self.install(name, apk(code=6, signer="alice"), "-r"), "Success\n")
        self.assertEqual(self.state(name)["kept"], {})

        commands.append("pm uninstall " + PACKAGE)
        self.assertEqual(self.shell(name, commands[-1]), "Success\n")
        self.assertEqual(self.shell(name, "ls /data/data/" + PACKAGE),
                         "ls: /data/data/%s: No such file or directory\n" % PACKAGE)
        commands.append("pm uninstall " + PACKAGE)
        self.assertEqual(self.shell(name, commands[-1]), "Failure [DELETE_FAILED_INTERNAL_ERROR]\n")
        self.assertEqual(self.install(name, apk(code=3, signer="bob"), "-r"), "Success\n")

        sent = shell_commands(self.state(name))
        self.assertEqual([c for c in sent if c.startswith("pm uninstall")][-3:], commands)
        self.assertEqual(sent[-1], "pm install -r " + TMP_APK)

    def test_df_follows_the_storage_limit_in_each_tools_format(self):
        header = "Filesystem      1K-blocks    Used Available Use% Mounted on\n"
        self.fresh("android14")
        self.shell("android14", "rm -f " + TMP_APK)
        self.assertEqual(self.shell("android14", "df /data"),
                         header + "/dev/block/dm-5 115324504 4507932 110816572   4% /data\n")
        self.assertEqual(self.shell("modern", "df -k /data/local/tmp"),
                         self.shell("modern", "df /data"))

        state = self.state("modern")
        used = sum(os.path.getsize(os.path.join(folder, f))
                   for folder, _, files in os.walk(state["root"]) for f in files)
        used += sum(p["size"] for p in state["packages"].values())
        limit = used + 10 * 1024 * 1024 + 512
        self.world.phones[PHONES["modern"]].set_faults(storage_limit=limit)
        row = self.shell("modern", "df /data").splitlines()[1].split()
        self.assertEqual(row[0], "/dev/block/dm-5")
        self.assertEqual([int(row[1]), int(row[3])], [limit // 1024, (limit - used) // 1024])

        # Android 4's toolbox takes every argument for a path.
        self.assertEqual(self.shell("classic", "df -k /data"),
                         "Filesystem               Size     Used     Free   Blksize\r\n"
                         "-k: No such file or directory\r\n"
                         "/data                  110.0G     4.3G   105.7G   4096\r\n")

    def test_properties_per_personality(self):
        cases = [("android14", "34", "arm64-v8a,armeabi-v7a,armeabi", "480"),
                 ("modern", "33", "arm64-v8a,armeabi-v7a,armeabi", "440"),
                 ("classic", "19", "", "320")]
        for name, sdk, abilist, density in cases:
            with self.subTest(phone=name):
                end = "\r\n" if name == "classic" else "\n"
                answer = self.shell(name, "getprop ro.build.version.sdk; getprop "
                                    "ro.product.cpu.abilist; getprop ro.sf.lcd_density")
                self.assertEqual(answer, end.join([sdk, abilist, density, ""]))


def with_signing_block(unsigned, certificate, digest):
    """The APK with a v2 signing block of one signer holding `certificate`, as apksigner
    lays it out (only the parts a reader of certificates walks are filled in)."""
    def prefixed(*items):
        return b"".join(struct.pack("<I", len(i)) + i for i in items)

    digests = prefixed(prefixed(struct.pack("<I", 0x0103) + prefixed(digest)))
    signed_data = prefixed(digests) + prefixed(prefixed(certificate)) + prefixed(b"")
    signer = prefixed(signed_data) + prefixed(b"") + prefixed(b"")
    value = struct.pack("<I", 0x7109871a) + prefixed(prefixed(signer))
    pairs = struct.pack("<Q", len(value)) + value
    size = len(pairs) + 8 + 16
    block = struct.pack("<Q", size) + pairs + struct.pack("<Q", size) + b"APK Sig Block 42"
    with open(unsigned, "rb") as handle:
        return with_block(handle.read(), block)


class SigningBlockTest(unittest.TestCase):
    def test_signer_of_a_v2_apk_is_its_certificate(self):
        folder = os.path.dirname(fixture_apk())
        made = {}
        for label, certificate, digest in (("a1", b"CERT-A", b"1" * 32),
                                           ("a2", b"CERT-A", b"2" * 32),
                                           ("b", b"CERT-B", b"1" * 32)):
            path = os.path.join(folder, "v2-%s.apk" % label)
            with open(path, "wb") as handle:
                handle.write(with_signing_block(fixture_apk(), certificate, digest))
            made[label] = apk_reader.signer(path)
            self.assertTrue(apk_reader.is_signed(path))
        self.assertEqual(made["a1"], hashlib.sha256(b"CERT-A").hexdigest())
        self.assertEqual(made["a1"], made["a2"])
        self.assertNotEqual(made["a1"], made["b"])
        self.assertIsNone(apk_reader.signer(fixture_apk()))


if __name__ == "__main__":
    unittest.main()
