"""The phone as the real ADB server sees it: handshake, identity, line ends, several phones."""
import filecmp
import os
import unittest

from support import AdbWorld, HostClient, data_file


class PhoneTransportTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.world = AdbWorld(["classic:Galaxy S4", "modern:Pixel 7", "gingerbread:Nexus S",
                              "vendor:quom V1", "modern:Gone:mode=offline"]).__enter__()
        cls.addClassCleanup(cls.world.stop)

    def shell(self, index, command):
        return self.world.adb("shell", command, serial=self.world.serials[index],
                              input_bytes=b"").stdout

    def test_getprop_model_answers_with_the_generations_line_end(self):
        cases = [(0, b"Galaxy S4\r\n"), (1, b"Pixel 7\n"), (2, b"Nexus S\r\n"),
                 (3, b"quom V1\r\n")]
        for index, expected in cases:
            with self.subTest(phone=index):
                self.assertEqual(self.shell(index, "getprop ro.product.model"), expected)

    def test_devices_lists_online_phones_as_device_and_the_silent_one_as_offline(self):
        states = self.world.device_states()
        expected = {s: "device" for s in self.world.serials[:4]}
        expected[self.world.serials[4]] = "offline"
        self.assertEqual(states, expected)

    def test_offline_phone_refuses_commands(self):
        done = self.world.adb("shell", "getprop ro.product.model", serial=self.world.serials[4])
        self.assertNotEqual(done.returncode, 0)
        self.assertIn("offline", done.stderr)

    def test_unknown_command_answers_like_the_phones_shell(self):
        self.assertEqual(self.shell(1, "frobnicate --now"), b"/system/bin/sh: frobnicate: not found\n")

    def test_phones_keep_separate_storage_and_logs(self):
        local = data_file(1000, "separate.bin")
        self.world.adb("push", local, "/data/local/tmp/only-on-0.bin", serial=self.world.serials[0])
        first, second = self.world.phones[0].state(), self.world.phones[1].state()
        self.assertIn("/data/local/tmp/only-on-0.bin", first["files"])
        self.assertNotIn("/data/local/tmp/only-on-0.bin", second["files"])
        self.assertEqual(second["identity"]["model"], "Pixel 7")
        self.assertNotEqual(first["root"], second["root"])

    def test_every_service_is_logged_in_order(self):
        self.shell(3, "getprop ro.build.version.sdk")
        self.shell(3, "pm get-install-location")
        services = [e["text"] for e in self.world.phones[3].state()["log"] if e["kind"] == "service"]
        self.assertEqual(services[-2:], ["shell:getprop ro.build.version.sdk",
                                         "shell:pm get-install-location"])

    def test_unknown_service_is_closed_by_the_phone(self):
        client = HostClient(self.world.port, self.world.serials[1])
        try:
            with self.assertRaises((AssertionError, EOFError)):
                client._request("framebuffer:")
                client._read(1)
        finally:
            client.close()


class CheckedProtocolTest(unittest.TestCase):
    """Version 0x01000000: every payload carries a byte sum, both ways."""

    def test_push_and_shell_work_with_data_sums(self):
        with AdbWorld(["classic:Old Phone:checked"]) as world:
            serial = world.serials[0]
            local = data_file(300000, "checked.bin")
            done = world.adb("push", local, "/data/local/tmp/checked.bin", serial=serial)
            self.assertEqual(done.returncode, 0, done.stderr)
            state = world.phones[0].state()
            landed = os.path.join(state["root"], "data/local/tmp/checked.bin")
            self.assertTrue(filecmp.cmp(local, landed, shallow=False))
            model = world.adb("shell", "getprop ro.product.model", serial=serial).stdout
            self.assertEqual(model, "Old Phone\n")  # text mode folds the CR LF
            online = [e["text"] for e in state["log"] if e["text"].startswith("online")]
            self.assertIn("version 0x01000000", online[0])


if __name__ == "__main__":
    unittest.main()
