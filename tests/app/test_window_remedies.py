"""A refusal with a second try, offered beside the outcome on the real program under
Wine: the link, the warning before an uninstall, and the install that follows."""
import os
import subprocess
import sys
import unittest

import road
from window_driver import WIN_BUILD, WINE_RUN, windows_path
from world import AdbWorld

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "phone"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools", "phone"))
from support import fixture_apk  # noqa: E402
from vphone.state import shell_commands  # noqa: E402

PACKAGE = "com.example.remedy"
SIGNATURES_DIFFER = "安装失败，软件已经存在且证书不匹配，请在安装前卸载已安装版本"


class SignatureRemedy(unittest.TestCase):
    def setUp(self):
        self.world = road.entered(self, AdbWorld(["modern:Pixel 7"]))
        road.open_window_places(self)
        self.phone = self.world.phones[0]

    def uninstalls(self):
        return [c for c in shell_commands(self.phone.state()) if c.startswith("pm uninstall")]

    def test_reinstall_warns_about_the_data_and_installs_after_yes_only(self):
        # The phone holds the app signed by someone else.
        theirs = fixture_apk(PACKAGE, code=5, target_sdk=29, signer="alice")
        ours = fixture_apk(PACKAGE, code=5, target_sdk=29, signer="bob")
        subprocess.run([WINE_RUN, os.path.join(WIN_BUILD, "app", "quomapk.exe"), "install",
                        windows_path(theirs), "--aapt",
                        windows_path(os.path.join(self.folder.path, "aapt.exe"))],
                       env=self.world.env(), check=True, capture_output=True, timeout=300)

        app = self.display.start(self.folder, args=[windows_path(ours)], env=self.world.env())
        hands = road.Hands(self.display, self.world.env(), self.folder)
        # Beside the other tests of a run, a first search has been seen to take a minute.
        app.wait_trace("StaDev2Install", "SetText", "Pixel 7", timeout=180)
        app.wait_trace("BtnInstall", "SetEnabled", "1", timeout=120)
        mark = len(app.trace())
        app.click("BtnInstall")
        app.wait_trace("StaRuntTips", "SetText", SIGNATURES_DIFFER, after=mark, timeout=120)
        app.wait_trace("StaRemedy", "SetText", "卸载重装", after=mark)
        app.wait_trace("StaRemedy", "SetVisible", "1", after=mark)

        # No: nothing is sent, the offer stays.
        app.click("StaRemedy")
        warning = hands.answer_box("卸载重装", "no")
        self.assertIn("“%s”" % PACKAGE, warning)  # the fixture has no label aapt.exe reads
        self.assertIn("全部数据", warning)
        self.assertEqual(self.uninstalls(), [])

        mark = len(app.trace())
        app.click("StaRemedy")
        hands.answer_box("卸载重装", "yes")
        app.wait_trace("StaRuntTips", "SetText", "软件安装完成", after=mark, timeout=120)
        self.assertEqual(road.last(app, "StaRemedy", "SetVisible", after=mark), "0")
        self.assertEqual(self.uninstalls(), ["pm uninstall " + PACKAGE])  # never -k
        self.assertEqual(self.phone.state()["packages"][PACKAGE]["versionCode"], 5)


if __name__ == "__main__":
    unittest.main()
