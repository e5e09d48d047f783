"""A private ADB server with virtual phones attached: set up, used, always torn down."""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from phones import PhoneSpec, die_with_parent, start_phone
from ports import GlobalLock, claim_port

ADB = shutil.which("adb") or "adb"

# Kills the private server when the harness dies without tearing down (ctest timeout, SIGKILL).
WATCHDOG = (
    "import signal, subprocess, sys, time\n"
    "def stop(*_):\n"
    "    subprocess.run([sys.argv[1], '-P', sys.argv[2], 'kill-server'], timeout=10,\n"
    "                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)\n"
    "    sys.exit(0)\n"
    "signal.signal(signal.SIGTERM, stop)\n"
    "while True: time.sleep(3600)\n"
)


class AdbWorld:
    """with AdbWorld([PhoneSpec("classic", "Model A")]) as world: world.adb("devices")"""

    def __init__(self, phones=(), keep=False, wait_timeout=30):
        self.setups = [PhoneSpec.parse(p) if isinstance(p, str) else p for p in phones]
        self.keep = keep
        self.wait_timeout = wait_timeout
        self.scratch = None
        self.phones = []
        self._claim = None
        self._watchdog = None

    @property
    def port(self):
        return self._claim.port

    @property
    def serials(self):
        return [p.serial for p in self.phones]

    # -- life cycle -----------------------------------------------------------
    def __enter__(self):
        try:
            self.start()
        except BaseException:
            self.stop()
            raise
        return self

    def __exit__(self, *exc):
        self.stop()

    def start(self):
        self.scratch = tempfile.mkdtemp(prefix="quom-adb-")
        self._claim = claim_port()
        self._start_server()
        for index, setup in enumerate(self.setups):
            state = os.path.join(self.scratch, "phone%d.json" % index)
            self.phones.append(start_phone(setup, state))
        for phone in self.phones:
            self.connect(phone)

    def stop(self):
        for phone in self.phones:
            phone.stop()
        if self._claim is not None:
            self._kill_server()
            self._claim.release()
        if self._watchdog is not None:
            self._watchdog.kill()
            self._watchdog.wait()
            self._watchdog = None
        if self.scratch and not self.keep:
            shutil.rmtree(self.scratch, ignore_errors=True)

    def _start_server(self):
        with GlobalLock():
            done = self.adb("start-server", timeout=30)
        if done.returncode != 0:
            raise RuntimeError("adb start-server failed: %s" % done.stderr)
        self._watchdog = subprocess.Popen(
            [sys.executable, "-c", WATCHDOG, ADB, str(self.port)],
            preexec_fn=die_with_parent(signal.SIGTERM), stdin=subprocess.DEVNULL)

    def _kill_server(self):
        try:
            self.adb("kill-server", timeout=10)
        except subprocess.TimeoutExpired:
            pass
        for pid in _server_pids(self.port):
            try:
                os.kill(pid, signal.SIGKILL)
            except OSError:
                pass

    # -- use -------------------------------------------------------------------
    def env(self):
        """The environment a command under this world runs with."""
        env = dict(os.environ)
        env.update({
            "ANDROID_ADB_SERVER_PORT": str(self.port),
            "ANDROID_ADB_LOG_PATH": os.path.join(self.scratch, "adb-server.log"),
            "QUOM_PHONE_SERIALS": ",".join(self.serials),
            "QUOM_PHONE_STATES": ",".join(p.state_path for p in self.phones),
            "QUOM_PHONE_FAULTS": ",".join(p.faults_path for p in self.phones),
            "QUOM_PHONE_DIR": self.scratch,
        })
        return env

    def adb(self, *args, serial=None, timeout=120, input_bytes=None):
        """Runs the Linux adb client against this world's server; never raises on failure."""
        command = [ADB, "-P", str(self.port)]
        if serial:
            command += ["-s", serial]
        return subprocess.run(command + list(args), env=self.env(), capture_output=True,
                              text=input_bytes is None, timeout=timeout, input=input_bytes)

    def connect(self, phone):
        done = self.adb("connect", phone.serial, timeout=30)
        if "connected to" not in done.stdout:
            raise RuntimeError("adb connect %s: %s%s" % (phone.serial, done.stdout, done.stderr))
        self.wait_for_state(phone.serial, "device")
        mode = phone.setup.expected_state()
        if mode != "device":
            phone.pin_faults(mode=mode)
            self.wait_for_state(phone.serial, mode)

    def device_states(self):
        listing = self.adb("devices", timeout=30).stdout
        states = {}
        for line in listing.splitlines()[1:]:
            serial, _, state = line.partition("\t")
            if state:
                states[serial] = state.strip()
        return states

    def wait_for_state(self, serial, wanted, timeout=None):
        deadline = time.monotonic() + (timeout or self.wait_timeout)
        while True:
            states = self.device_states()
            if states.get(serial) == wanted:
                return
            if time.monotonic() > deadline:
                raise RuntimeError("%s is %r, not %r" % (serial, states.get(serial), wanted))
            time.sleep(0.1)

    def run(self, command, timeout=None):
        """Runs COMMAND with this world's environment; its exit status (124 on timeout)."""
        process = subprocess.Popen(command, env=self.env(), start_new_session=True,
                                   preexec_fn=die_with_parent())
        try:
            return process.wait(timeout)
        except subprocess.TimeoutExpired:
            _kill_group(process)
            return 124
        except BaseException:
            _kill_group(process)
            raise


def _kill_group(process):
    try:
        os.killpg(process.pid, signal.SIGKILL)
    except OSError:
        pass
    process.wait()


def _server_pids(port):
    """Processes of the private server started for this port (found by command line)."""
    pids = []
    marker = ("tcp:%d" % port).encode()
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/cmdline" % entry, "rb") as handle:
                words = handle.read().split(b"\0")
        except OSError:
            continue
        if words and words[0].endswith(b"adb") and marker in words and b"server" in words:
            pids.append(int(entry))
    return pids
