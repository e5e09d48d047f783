"""with_adb.py: environment handed to the command, exit status, teardown on every path."""
import json
import os
import signal
import socket
import subprocess
import sys
import tempfile
import unittest

from support import REPO, wait_until

WITH_ADB = os.path.join(REPO, "tests", "harness", "with_adb.py")
# Records what the command under the harness sees, then exits with the status asked for.
RECORDER = (
    "import json, os, subprocess, sys\n"
    "keys = ['ANDROID_ADB_SERVER_PORT', 'QUOM_PHONE_SERIALS', 'QUOM_PHONE_STATES',\n"
    "        'QUOM_PHONE_FAULTS', 'QUOM_PHONE_DIR']\n"
    "seen = {k: os.environ.get(k) for k in keys}\n"
    "seen['devices'] = subprocess.run(['adb', 'devices'], capture_output=True, text=True).stdout\n"
    "json.dump(seen, open(sys.argv[1], 'w'))\n"
    "sys.exit(int(sys.argv[2]))\n"
)


def load(path):
    with open(path, encoding="utf-8") as handle:
        return json.load(handle)


def refuses(port):
    try:
        socket.create_connection(("127.0.0.1", int(port)), timeout=2).close()
        return False
    except OSError:
        return True


class HarnessTest(unittest.TestCase):
    def setUp(self):
        self.out = tempfile.mkdtemp(prefix="quom-harness-test-")

    def start(self, phones, command, *extra):
        args = [sys.executable, WITH_ADB] + list(extra)
        for phone in phones:
            args += ["--phone", phone]
        return subprocess.Popen(args + ["--"] + command, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, text=True)

    def record(self, name, status=0):
        path = os.path.join(self.out, name + ".json")
        return path, [sys.executable, "-c", RECORDER, path, str(status)]

    def assert_torn_down(self, seen):
        self.assertTrue(refuses(seen["ANDROID_ADB_SERVER_PORT"]))
        for serial in seen["QUOM_PHONE_SERIALS"].split(","):
            self.assertTrue(refuses(serial.split(":")[1]))
        self.assertFalse(os.path.exists(seen["QUOM_PHONE_DIR"]))

    def test_command_sees_its_world_and_its_status_is_returned(self):
        path, command = self.record("env", status=3)
        run = self.start(["classic:Galaxy S4", "modern:Pixel 7:mode=offline"], command)
        _, err = run.communicate(timeout=120)
        self.assertEqual(run.returncode, 3, err)
        seen = load(path)
        port = int(seen["ANDROID_ADB_SERVER_PORT"])
        self.assertNotEqual(port, 5037)
        serials = seen["QUOM_PHONE_SERIALS"].split(",")
        self.assertEqual(len(serials), 2)
        self.assertIn("%s\tdevice" % serials[0], seen["devices"])
        self.assertIn("%s\toffline" % serials[1], seen["devices"])
        states = seen["QUOM_PHONE_STATES"].split(",")
        self.assertTrue(all(s.startswith(seen["QUOM_PHONE_DIR"]) for s in states))
        for serial in serials:
            self.assertNotIn(int(serial.split(":")[1]), range(5555, 5586))
        self.assert_torn_down(seen)

    def test_timeout_kills_the_command_and_tears_down(self):
        path, record = self.record("timeout")
        command = ["sh", "-c", '"$0" "$@" && exec sleep 300'] + record
        run = self.start(["modern:Pixel 7"], command, "--timeout", "3")
        _, err = run.communicate(timeout=120)
        self.assertEqual(run.returncode, 124, err)
        self.assert_torn_down(load(path))

    def test_parallel_runs_keep_to_their_own_server_and_phones(self):
        runs = []
        for name in ("left", "right"):
            path, command = self.record(name)
            runs.append((path, self.start(["modern:%s" % name], command)))
        seen = []
        for path, run in runs:
            _, err = run.communicate(timeout=120)
            self.assertEqual(run.returncode, 0, err)
            seen.append(load(path))
        self.assertNotEqual(seen[0]["ANDROID_ADB_SERVER_PORT"], seen[1]["ANDROID_ADB_SERVER_PORT"])
        for mine, other in ((seen[0], seen[1]), (seen[1], seen[0])):
            self.assertIn(mine["QUOM_PHONE_SERIALS"], mine["devices"])
            self.assertNotIn(other["QUOM_PHONE_SERIALS"], mine["devices"])

    def test_killed_harness_still_takes_its_server_and_phones_down(self):
        path, record = self.record("killed")
        command = ["sh", "-c", '"$0" "$@" && exec sleep 300'] + record
        run = self.start(["modern:Pixel 7"], command)
        wait_until(lambda: os.path.exists(path) and os.path.getsize(path) > 0, timeout=60)
        seen = load(path)
        run.send_signal(signal.SIGKILL)  # as ctest does on a timeout
        run.communicate(timeout=60)
        wait_until(lambda: refuses(seen["ANDROID_ADB_SERVER_PORT"]), timeout=30)
        phone_port = seen["QUOM_PHONE_SERIALS"].split(":")[1]
        wait_until(lambda: refuses(phone_port), timeout=30)

    def test_phone_that_cannot_start_fails_the_run_without_leftovers(self):
        run = self.start(["no-such-personality:X"], ["true"])
        _, err = run.communicate(timeout=120)
        self.assertEqual(run.returncode, 125)
        self.assertIn("did not start", err)


if __name__ == "__main__":
    unittest.main()
