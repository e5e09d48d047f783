"""Starting virtual phones for a harness run and reading what they report."""
import ctypes
import json
import os
import select
import signal
import subprocess
import sys
import time

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
PHONE = os.path.join(REPO, "tools", "phone", "phone")
sys.path.insert(0, os.path.join(REPO, "tools", "phone"))
from vphone.state import read_state  # noqa: E402  (the phone's own reader of its files)
PR_SET_PDEATHSIG = 1


def die_with_parent(sig=signal.SIGKILL):
    """preexec_fn: the child ends when the harness ends, even when the harness is killed."""
    def setup():
        try:
            ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, int(sig), 0, 0, 0)
        except (OSError, AttributeError):
            pass
    return setup


class PhoneSpec:
    """personality:model[:option...] where an option is NAME or NAME=VALUE, e.g.
    modern:Pixel 7:fail-install=INSTALL_FAILED_DEXOPT:installed=com.x/12/1.2:mode=offline."""

    def __init__(self, personality="modern", model="VirtualPhone", options=()):
        self.personality = personality
        self.model = model
        self.options = list(options)

    @classmethod
    def parse(cls, text):
        parts = text.split(":")
        if len(parts) < 2 or not parts[0] or not parts[1]:
            raise ValueError("phone description %r is not personality:model[:option...]" % text)
        return cls(parts[0], parts[1], parts[2:])

    def arguments(self):
        """The phone's command line. A mode is left out: the phone starts online and is
        switched once connected, because the server takes 10 s to give up on a phone
        that never answers its first CNXN."""
        args = ["--personality", self.personality, "--model", self.model]
        for option in self.options:
            name, has_value, value = option.partition("=")
            if name == "mode":
                continue
            args.append("--" + name)
            if has_value:
                args.append(value)
        return args

    def expected_state(self):
        """What `adb devices` shows once the server has met this phone."""
        for option in self.options:
            if option.startswith("mode="):
                return option[len("mode="):]
        return "device"


class RunningPhone:
    def __init__(self, setup, state_path, process, port):
        self.setup = setup
        self.state_path = state_path
        self.faults_path = state_path + ".faults.json"
        self.process = process
        self.port = port
        self.serial = "127.0.0.1:%d" % port
        self.pinned = {}

    def pin_faults(self, **faults):
        """Faults kept in every later set_faults, such as the mode that was asked for."""
        self.pinned.update(faults)
        self.set_faults()

    def state(self):
        return read_state(self.state_path)

    def set_faults(self, **faults):
        """Overlays the phone's command-line faults; the phone applies them to what follows."""
        merged = dict(self.pinned, **faults)
        temporary = self.faults_path + ".tmp"
        with open(temporary, "w", encoding="utf-8") as handle:
            json.dump(merged, handle)
        os.replace(temporary, self.faults_path)

    def clear_faults(self):
        self.set_faults()

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        if self.process.stdout:
            self.process.stdout.close()


def start_phone(setup, state_path, timeout=60):
    """Starts a phone on a port of the kernel's choosing and returns it once it listens.
    The limit catches a phone that never starts; a machine busy with builds and other
    tests may take many seconds to start one."""
    log = open(state_path + ".stderr", "w")
    process = subprocess.Popen(
        [PHONE, "--port", "0", "--state", state_path] + setup.arguments(),
        stdout=subprocess.PIPE, stderr=log, stdin=subprocess.DEVNULL,
        preexec_fn=die_with_parent())
    log.close()
    line = _first_line(process, timeout)
    if not line.startswith("PORT "):
        process.kill()
        process.wait()
        with open(state_path + ".stderr") as handle:
            raise RuntimeError("phone %s did not start: %s" % (setup.arguments(), handle.read()))
    return RunningPhone(setup, state_path, process, int(line.split()[1]))


def _first_line(process, timeout):
    deadline = time.monotonic() + timeout
    data = b""
    while not data.endswith(b"\n"):
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([process.stdout], [], [], left)[0]:
            return ""
        chunk = os.read(process.stdout.fileno(), 256)
        if not chunk:
            return ""
        data += chunk
    return data.decode()
