"""Phones coming and going on the real program under Wine and Xvfb: no phone,
plugging one in (a device arrival), unplugging it, and arrivals of other devices."""
import time
import unittest

import road
from road import APK
from window_driver import windows_path
from world import AdbWorld


class PhonesComeAndGo(unittest.TestCase):
    def setUp(self):
        self.world = road.entered(self, AdbWorld(["modern:Pixel 7"]))
        self.phone = self.world.phones[0]
        self.world.adb("disconnect", self.phone.serial)  # unplugged at the start
        road.open_window_places(self, self.world)

    def assert_no_phone(self, app, after):
        """The search after `after` found nothing (its last step disables the button)."""
        app.wait_trace("BtnInstall", "SetEnabled", "0", after=after)
        self.assertEqual(road.last(app, "StaDev2Install", "SetText", after), "无匹配设备")
        self.assertEqual(road.last(app, "StaRuntTips", "SetText", after), road.NO_PHONE_TIP)
        self.assertEqual(road.last(app, "StaTips_Url", "SetVisible", after), "1")
        self.assertEqual(road.last(app, "BtnInstall", "SetEnabled", after), "0")

    def device_change(self, event):
        return self.hands.device_change(event)

    def test_apk_handed_over_during_a_phone_search_is_taken(self):
        self.world.connect(self.phone)
        # Every shell command takes 15 s: the start-up search outlasts a later copy's
        # grace for a job (8 s), which a search must not use.
        self.phone.set_faults(command_ms=15000)
        app = self.display.start(self.folder, env=self.env)
        app.wait_trace("StaDev2Install", "SetText", "查找设备中")
        app.window()
        later = self.display.start(self.folder, args=[windows_path(APK)], env=self.env)
        self.assertEqual(later.process.wait(timeout=60), 0)
        self.assertEqual(road.last(app, "StaDev2Install", "SetText"), "查找设备中")
        self.phone.clear_faults()
        app.wait_trace("StaName", "SetText", "Appium Settings", timeout=120)
        app.wait_trace("StaDev2Install", "SetText", "Pixel 7", timeout=120)

    def test_plugging_in_and_out(self):
        app = self.display.start(self.folder, args=[windows_path(APK)], env=self.env)
        app.wait_trace("ListPermission", "EndUpdate")
        self.assert_no_phone(app, app.wait_trace("StaDev2Install", "SetText", "查找设备中"))

        # Without a phone the install button is disabled: a click does nothing.
        mark = len(app.trace())
        app.click("BtnInstall")
        time.sleep(1)
        self.assertEqual(road.lines(app, mark), [])

        # Plugged in: the window answers at once (long before the phone is up; the
        # wait alone may take 12.8 s), shows the search and stays usable meanwhile.
        mark = len(app.trace())
        arrival = self.device_change("arrival")
        self.assertEqual(arrival.communicate(timeout=8)[0].strip(), b"1")
        app.wait_trace("StaDev2Install", "SetText", "查找设备中", after=mark)
        window = app.window()
        about = len(app.trace())
        app.click("Btn_Aboutus", window)
        app.wait_trace("btn_Close", "Rect", after=about)  # the about box is drawn
        self.assertIsNone(road.last(app, "StaRuntTips", "SetText", mark))  # still waiting
        about_box = [w for w in self.display.xdotool(
            "search", "--onlyvisible", "--name", ".*", check=False).split() if w != window]
        self.world.connect(self.phone)
        connected = app.wait_trace("StaRuntTips", "SetText", "手机已连接", after=mark)
        app.wait_trace("StaDev2Install", "SetText", "Pixel 7", after=connected)
        self.assertEqual(road.last(app, "StaTips_Url", "SetVisible", mark), "0")
        self.assertEqual(road.last(app, "BtnInstall", "SetEnabled", mark), "1")
        self.assertTrue(about_box)
        app.click("btn_Close", about_box[-1])

        # An arrival that brings no new phone (a memory stick), during an install:
        # answered at once, the push goes on to its end, then the search follows.
        self.phone.set_faults(rate=150000)  # a push of about 20 s
        mark = len(app.trace())
        app.click("BtnInstall")
        app.wait_trace("StaRuntTips", "SetText", "正在安装软件...", after=mark)
        arrival = self.device_change("arrival")
        self.assertEqual(arrival.communicate(timeout=8)[0].strip(), b"1")
        # Answered while the install still ran: its outcome comes after the answer. (The
        # bar is no witness: it counts bytes handed to the socket, and loopback buffers
        # can take a whole small APK long before the slowed phone has read it.)
        answered = len(app.trace())
        app.wait_trace("StaRuntTips", "SetText", "软件安装完成", after=answered, timeout=120)
        searching = app.wait_trace("StaDev2Install", "SetText", "查找设备中", after=mark)
        app.wait_trace("StaDev2Install", "SetText", "Pixel 7", after=searching)
        app.wait_trace("StaRuntTips", "SetText", "手机已连接", after=searching, timeout=60)
        app.wait_trace("BtnSelApk", "SetEnabled", "1", after=mark)
        self.phone.clear_faults()

        # Other notifications of the same kind change nothing.
        mark = len(app.trace())
        self.assertEqual(self.device_change("nodes").communicate(timeout=60)[0].strip(), b"1")
        time.sleep(0.5)
        self.assertEqual(road.lines(app, mark), [])

        # Unplugged: a search straight away, which finds nothing.
        self.world.adb("disconnect", self.phone.serial)
        mark = len(app.trace())
        self.assertEqual(self.device_change("removal").communicate(timeout=60)[0].strip(), b"1")
        self.assert_no_phone(app, app.wait_trace("StaDev2Install", "SetText", "查找设备中", after=mark))



class PhonesOnlyTheServerSees(unittest.TestCase):
    """Changes that come with no Windows device event: the user allowing USB debugging,
    a phone attached over the network."""

    ALLOW = "请在手机上允许USB调试：点“允许”，并勾选“始终允许”"
    FORM = "连接网络上的手机"  # the network phone form and its fields' ids
    ADDRESS = 1101
    CODE = 1102

    def start(self, phones):
        self.world = road.entered(self, AdbWorld(phones))
        road.open_window_places(self)
        return self.display.start(self.folder, args=[windows_path(APK)], env=self.world.env())

    def test_an_unauthorised_phone_is_named_and_used_once_the_user_allows_it(self):
        app = self.start(["modern:Pixel 7:mode=unauthorized"])
        app.wait_trace("StaRuntTips", "SetText", self.ALLOW)
        self.assertEqual(road.last(app, "BtnInstall", "SetEnabled"), "0")
        mark = len(app.trace())
        self.world.phones[0].set_faults(mode="online")  # the user taps 允许
        app.wait_trace("StaRuntTips", "SetText", "手机已连接", after=mark, timeout=10)
        app.wait_trace("StaDev2Install", "SetText", "Pixel 7", after=mark)
        app.wait_trace("BtnInstall", "SetEnabled", "1", after=mark)

    def test_a_phone_connected_over_the_network_is_noticed(self):
        app = self.start(["modern:Pixel 7"])
        phone = self.world.phones[0]
        app.wait_trace("StaRuntTips", "SetText", "手机已连接")
        mark = len(app.trace())
        self.world.adb("disconnect", phone.serial)
        app.wait_trace("StaRuntTips", "SetText", road.NO_PHONE_TIP, after=mark, timeout=10)
        mark = len(app.trace())
        self.world.connect(phone)
        app.wait_trace("StaRuntTips", "SetText", "手机已连接", after=mark, timeout=5)
        app.wait_trace("StaDev2Install", "SetText", "Pixel 7", after=mark)

    def test_a_phone_on_the_network_is_connected_from_the_phone_menu(self):
        app = self.start(["modern:Pixel 7"])
        phone = self.world.phones[0]  # reached over loopback, as a phone on the network
        app.wait_trace("StaRuntTips", "SetText", "手机已连接")
        mark = len(app.trace())
        self.world.adb("disconnect", phone.serial)
        app.wait_trace("StaRuntTips", "SetText", road.NO_PHONE_TIP, after=mark, timeout=10)
        hands = road.Hands(self.display, self.world.env(), self.folder)
        road.choose_from_popup(app, self.display, "StaDev2Install", "PopSelDev",
                               label="连接网络上的手机…")
        # What cannot be sent keeps the form open, with what to mend.
        for fields, sentence in [({self.ADDRESS: "192.168.1"}, "地址格式不对"),
                                 ({self.ADDRESS: "192.168.1.5", self.CODE: "123456"},
                                  "使用配对码配对设备"),
                                 ({self.ADDRESS: "192.168.1.5:37099", self.CODE: "12345"},
                                  "6位数字")]:
            self.assertIn(sentence, hands.fill_dialog(self.FORM, fields) or "")
        mark = len(app.trace())
        self.assertIsNone(hands.fill_dialog(self.FORM, {self.ADDRESS: phone.serial}))
        app.wait_trace("StaRuntTips", "SetText", "已连接到%s，手机将出现在设备列表中" % phone.serial,
                       after=mark, timeout=25)
        app.wait_trace("StaDev2Install", "SetText", "Pixel 7", after=mark, timeout=10)
        app.wait_trace("BtnInstall", "SetEnabled", "1", after=mark)


if __name__ == "__main__":
    unittest.main()
