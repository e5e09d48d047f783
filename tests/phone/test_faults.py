"""Faults on demand, switched at run time through the phone's faults file."""
import filecmp
import os
import subprocess
import unittest

from support import AdbWorld, data_file, fixture_apk, wait_until


class PhoneFaultsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.world = AdbWorld(["classic:Galaxy S4", "modern:Pixel 7"]).__enter__()
        cls.addClassCleanup(cls.world.stop)

    def setUp(self):
        for phone in self.world.phones:
            phone.clear_faults()

    def adb(self, index, *args, **kwargs):
        return self.world.adb(*args, serial=self.world.serials[index], **kwargs)

    def log_texts(self, index):
        return [e["text"] for e in self.world.phones[index].state()["log"]]

    def used(self, index):
        root = self.world.phones[index].state()["root"]
        return sum(os.path.getsize(os.path.join(folder, name))
                   for folder, _, names in os.walk(root) for name in names)

    def test_storage_limit_fails_the_push_and_leaves_nothing(self):
        phone = self.world.phones[1]
        phone.set_faults(storage_limit=self.used(1) + 150000)
        done = self.adb(1, "push", data_file(200000, "big.bin"), "/data/local/tmp/big.bin")
        self.assertNotEqual(done.returncode, 0)
        self.assertIn("remote write failed: No space left on device", done.stdout + done.stderr)
        self.assertNotIn("/data/local/tmp/big.bin", phone.state()["files"])
        done = self.adb(1, "push", data_file(100000, "fits.bin"), "/data/local/tmp/fits.bin")
        self.assertEqual(done.returncode, 0, done.stderr)

    def test_storage_limit_between_one_and_two_copies_fails_the_install(self):
        apk = fixture_apk(package="com.example.room")
        size = os.path.getsize(apk)
        self.world.phones[0].set_faults(storage_limit=self.used(0) + size + size // 2)
        self.assertEqual(self.adb(0, "push", apk, "/data/local/tmp/r.apk").returncode, 0)
        reply = self.adb(0, "shell", "pm install -r -f /data/local/tmp/r.apk").stdout
        self.assertIn("Failure [INSTALL_FAILED_INSUFFICIENT_STORAGE]", reply)

    def test_dropped_push_fails_and_the_phone_comes_back(self):
        local = data_file(3 * 1024 * 1024, "drop.bin")
        self.world.phones[1].set_faults(drop_push_after=100000)
        done = self.adb(1, "push", local, "/data/local/tmp/drop.bin", timeout=120)
        self.assertNotEqual(done.returncode, 0)
        self.assertIn("dropping the link after 100000 bytes of /data/local/tmp/drop.bin",
                      self.log_texts(1))
        self.world.phones[1].clear_faults()
        self.world.wait_for_state(self.world.serials[1], "device")
        state = self.world.phones[1].state()
        self.assertNotIn("/data/local/tmp/drop.bin", state["files"])
        done = self.adb(1, "push", local, "/data/local/tmp/drop.bin", timeout=120)
        self.assertEqual(done.returncode, 0, done.stderr)

    def test_stalled_push_holds_its_stream_and_the_phone_stays_usable(self):
        local = data_file(8 * 1024 * 1024, "stall.bin")
        self.world.phones[1].set_faults(stall_push_after=100000)
        client = subprocess.Popen(
            ["adb", "-P", str(self.world.port), "-s", self.world.serials[1], "push", local,
             "/data/local/tmp/stall.bin"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
        try:
            wait_until(lambda: "stalling the push after 100000 bytes of /data/local/tmp/stall.bin"
                       in self.log_texts(1))
            self.assertIsNone(client.poll())  # the push waits: nothing is acknowledged
            model = self.adb(1, "shell", "getprop ro.product.model").stdout
            self.assertEqual(model, "Pixel 7\n")  # the link itself still works
            self.assertIsNone(client.poll())
        finally:
            client.kill()
            client.wait()

    def test_hanging_command_never_answers_but_leaves_the_phone_usable(self):
        self.world.phones[0].set_faults(hang_commands=["pm install"])
        client = subprocess.Popen(
            ["adb", "-P", str(self.world.port), "-s", self.world.serials[0], "shell",
             "pm install -r -f /data/local/tmp/x.apk"],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
        try:
            wait_until(lambda: "hanging: pm install -r -f /data/local/tmp/x.apk"
                       in self.log_texts(0))
            self.assertIsNone(client.poll())
            model = self.adb(0, "shell", "getprop ro.product.model").stdout
            self.assertEqual(model, "Galaxy S4\n")
            self.assertIsNone(client.poll())
        finally:
            client.kill()
            client.wait()
            client.stdout.close()

    def test_slow_link_still_delivers_every_byte(self):
        self.world.phones[1].set_faults(rate=400000)
        local = data_file(300001, "slow.bin")
        done = self.adb(1, "push", local, "/data/local/tmp/slow.bin")
        self.assertEqual(done.returncode, 0, done.stderr)
        landed = os.path.join(self.world.phones[1].state()["root"], "data/local/tmp/slow.bin")
        self.assertTrue(filecmp.cmp(local, landed, shallow=False))

    def test_mode_switches_reach_the_servers_device_list(self):
        phone, serial = self.world.phones[0], self.world.serials[0]
        for mode, shown in (("unauthorized", "unauthorized"), ("offline", "offline"),
                            ("online", "device")):
            with self.subTest(mode=mode):
                phone.set_faults(mode=mode)
                self.world.wait_for_state(serial, shown)


if __name__ == "__main__":
    unittest.main()
