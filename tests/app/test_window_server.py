"""The ADB server on the real program under Wine and Xvfb: none answers at the
start and adb.exe starts one, or adb.exe cannot start one at all."""
import os
import shutil
import socket
import threading
import unittest

import road
from road import APK
from window_driver import windows_path
from world import AdbWorld

NO_SERVER_TIP = "无法启动ADB服务，请关闭其他手机助手后点击刷新重试"


def answers(port):
    """Whether something listens on the port (the adb client would start a server)."""
    with socket.socket() as s:
        return s.connect_ex(("127.0.0.1", port)) == 0


def dead_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class NotAnAdbServer:
    """A program on the port that answers every connection as a web server would, and
    one that never answers at all (mute)."""

    def __init__(self, mute=False):
        self.listener = socket.socket()
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(16)
        self.port = self.listener.getsockname()[1]
        self.mute, self.held = mute, []
        threading.Thread(target=self.serve, daemon=True).start()

    def serve(self):
        while True:
            try:
                connection, _ = self.listener.accept()
            except OSError:
                return
            if self.mute:
                self.held.append(connection)
                continue
            with connection:
                connection.recv(64)
                connection.sendall(b"HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n")

    def close(self):
        self.listener.close()
        for connection in self.held:
            connection.close()


class ServerAtStart(unittest.TestCase):
    def setUp(self):
        road.open_window_places(self)

    def test_no_server_is_started_by_adb_exe_and_requests_go_through(self):
        world = AdbWorld(["modern:Pixel 7"]).__enter__()
        self.addCleanup(world.__exit__, None, None, None)
        world.adb("kill-server", timeout=10)
        road.wait_until(lambda: not answers(world.port), what="the server gone")

        # The probe finds nothing, adb.exe start-server runs (the stand-in starts the
        # Linux server on this port), and the start-up search is answered: no phone.
        app = self.display.start(self.folder, args=[windows_path(APK)], env=world.env())
        searching = app.wait_trace("StaDev2Install", "SetText", "查找设备中")
        app.wait_trace("StaDev2Install", "SetText", "无匹配设备", after=searching, timeout=90)
        self.assertEqual(road.last(app, "StaRuntTips", "SetText", searching), road.NO_PHONE_TIP)
        self.assertTrue(answers(world.port))  # the program's adb.exe started it

        # The phone joins the started server; a refresh finds it.
        world.connect(world.phones[0])
        mark = len(app.trace())
        app.click("BtnRefreshDev")
        connected = app.wait_trace("StaRuntTips", "SetText", "手机已连接", after=mark)
        app.wait_trace("StaDev2Install", "SetText", "Pixel 7", after=connected)

    def test_adb_exe_that_cannot_start_a_server_gives_a_clear_tip(self):
        # An adb.exe that answers start-server without starting anything (our dialog
        # poker prints its usage and ends).
        shutil.copy(road.POKE, os.path.join(self.folder.path, "adb.exe"))
        env = dict(os.environ, ANDROID_ADB_SERVER_PORT=str(dead_port()))
        app = self.display.start(self.folder, args=[windows_path(APK)], env=env)
        tip = app.wait_trace("StaRuntTips", "SetText", NO_SERVER_TIP, timeout=90)
        app.wait_trace("StaDev2Install", "SetText", "无匹配设备", after=tip)
        self.assertEqual(road.last(app, "StaTips_Url", "SetVisible"), "0")
        self.assertEqual(road.last(app, "StaName", "SetText"), "Appium Settings")

        # Still usable: the refresh tries again and says the same.
        app.wait_quiet()
        mark = len(app.trace())
        app.click("BtnRefreshDev")
        app.wait_trace("StaDev2Install", "SetText", "查找设备中", after=mark)
        app.wait_trace("StaRuntTips", "SetText", NO_SERVER_TIP, after=mark, timeout=90)
        self.assertIsNone(app.process.poll())


    def test_a_program_on_the_port_that_speaks_no_adb_is_named_and_left_running(self):
        for mute in (False, True):
            with self.subTest(mute=mute):
                other = NotAnAdbServer(mute)
                self.addCleanup(other.close)
                env = dict(os.environ, ANDROID_ADB_SERVER_PORT=str(other.port))
                app = self.display.start(self.folder, args=[windows_path(APK)], env=env)
                taken = "ADB端口%d被其他程序" % other.port
                # A mute one is waited out at each step of the server's start: two
                # probes, the version, a kill, adb.exe start-server and the device
                # list, each with its own limit (about 80 s on a busy machine).
                road.wait_until(lambda: (road.last(app, "StaRuntTips", "SetText") or "")
                                .startswith(taken), timeout=180, what="the port tip", app=app)
                self.assertTrue(answers(other.port))  # never stopped
                app.kill()


if __name__ == "__main__":
    unittest.main()
