"""Pushes through the real server and `adb push`, and the sync requests `adb` won't make."""
import filecmp
import os
import unittest

from support import AdbWorld, HostClient, data_file


class PhoneSyncTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.world = AdbWorld(["modern:Pixel 7"]).__enter__()
        cls.addClassCleanup(cls.world.stop)
        cls.serial = cls.world.serials[0]
        cls.phone = cls.world.phones[0]
        cls.root = cls.phone.state()["root"]

    def push(self, local, remote):
        return self.world.adb("push", local, remote, serial=self.serial)

    def on_phone(self, remote):
        return os.path.join(self.root, remote.lstrip("/"))

    def test_push_lands_byte_for_byte_at_chunk_edges(self):
        for size in (0, 1, 65535, 65536, 65537, 1024 * 1024 + 1):
            with self.subTest(size=size):
                local = data_file(size)
                remote = "/data/local/tmp/size-%d.bin" % size
                done = self.push(local, remote)
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertTrue(filecmp.cmp(local, self.on_phone(remote), shallow=False))

    def test_push_creates_missing_parent_folders(self):
        local = data_file(5000)
        done = self.push(local, "/sdcard/tmp/new/deeper/x.bin")
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(os.path.getsize(self.on_phone("/sdcard/tmp/new/deeper/x.bin")), 5000)

    def test_push_to_an_existing_folder_lands_under_the_local_name(self):
        local = data_file(777, "named.bin")
        done = self.push(local, "/data/local/tmp")
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertTrue(filecmp.cmp(local, self.on_phone("/data/local/tmp/named.bin"), shallow=False))

    def test_send_to_a_folder_fails_with_is_a_directory(self):
        for remote in ("/data/local/tmp", "/sdcard/tmp/not-yet/"):
            with self.subTest(remote=remote):
                client = HostClient(self.world.port, self.serial)
                try:
                    status = client.sync_send(remote, b"x" * 70000)
                finally:
                    client.close()
                self.assertEqual(status, ("FAIL", "couldn't create file: Is a directory"))
        self.assertTrue(os.path.isdir(self.on_phone("/data/local/tmp")))
        self.assertFalse(os.path.exists(self.on_phone("/sdcard/tmp/not-yet")))

    def test_paths_cannot_leave_the_phones_root(self):
        local = data_file(10, "escape.bin")
        outside = os.path.join(os.path.dirname(self.root), "escaped.bin")
        done = self.push(local, "/data/local/tmp/../../../../../escaped.bin")
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertFalse(os.path.exists(outside))
        self.assertTrue(os.path.exists(self.on_phone("/escaped.bin")))

    def test_state_lists_temporary_files_and_log_records_the_push(self):
        local = data_file(4321, "state.bin")
        self.push(local, "/sdcard/tmp/state.bin")
        state = self.phone.state()
        self.assertEqual(state["files"]["/sdcard/tmp/state.bin"], 4321)
        texts = [e["text"] for e in state["log"] if e["kind"] == "sync"]
        done_at = texts.index("DONE /sdcard/tmp/state.bin 4321 bytes")
        self.assertTrue(texts[done_at - 1].startswith("SEND /sdcard/tmp/state.bin,"))

    def test_text_log_and_state_log_agree_event_for_event(self):
        self.push(data_file(70000, "agree.bin"), "/data/local/tmp/agree.bin")
        self.world.adb("shell", "ls /data/local/tmp; rm /data/local/tmp/agree.bin",
                       serial=self.serial)
        state = self.phone.state()
        with open(self.phone.state_path + ".log", encoding="utf-8") as handle:
            lines = handle.read().splitlines()
        from_state = ["%d %s %s" % (e["seq"], e["kind"], e["text"].replace("\n", "\\n"))
                      for e in state["log"]]
        self.assertEqual(lines, from_state)
        self.assertEqual([e["seq"] for e in state["log"]], list(range(1, len(lines) + 1)))
        self.assertNotIn("/data/local/tmp/agree.bin", state["files"])

    def test_rm_removes_the_pushed_file(self):
        self.push(data_file(100, "gone.bin"), "/data/local/tmp/gone.bin")
        out = self.world.adb("shell", "rm /data/local/tmp/gone.bin", serial=self.serial).stdout
        self.assertEqual(out, "")
        self.assertNotIn("/data/local/tmp/gone.bin", self.phone.state()["files"])
        out = self.world.adb("shell", "rm /data/local/tmp/gone.bin", serial=self.serial).stdout
        self.assertEqual(out, "rm: /data/local/tmp/gone.bin: No such file or directory\n")

    def test_pull_returns_what_was_pushed(self):
        local = data_file(200000, "roundtrip.bin")
        self.push(local, "/data/local/tmp/roundtrip.bin")
        back = local + ".back"
        done = self.world.adb("pull", "/data/local/tmp/roundtrip.bin", back, serial=self.serial)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertTrue(filecmp.cmp(local, back, shallow=False))


if __name__ == "__main__":
    unittest.main()
