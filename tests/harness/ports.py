"""Free TCP ports for private ADB servers, safe against other harness runs at the same time."""
import fcntl
import os
import socket
import tempfile

LOCK_DIR = os.path.join(tempfile.gettempdir(), "quom-adb-ports")
# The default server port and the emulator ports every server probes by itself.
RESERVED = set([5037]) | set(range(5555, 5586))


def _is_free(port):
    probe = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    try:
        probe.bind(("127.0.0.1", port))
        return True
    except OSError:
        return False
    finally:
        probe.close()


def _kernel_port():
    probe = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    try:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]
    finally:
        probe.close()


class PortClaim:
    """A port nobody else in these harnesses will take while the claim is held."""

    def __init__(self, port, handle):
        self.port = port
        self._handle = handle

    def release(self):
        if self._handle is not None:
            self._handle.close()
            self._handle = None


def claim_port(attempts=50):
    """A free port outside the reserved ones, locked by a file until released."""
    os.makedirs(LOCK_DIR, exist_ok=True)
    for _ in range(attempts):
        port = _kernel_port()
        if port in RESERVED:
            continue
        handle = open(os.path.join(LOCK_DIR, "%d.lock" % port), "w")
        try:
            fcntl.flock(handle, fcntl.LOCK_EX | fcntl.LOCK_NB)
        except OSError:
            handle.close()
            continue
        if _is_free(port):
            return PortClaim(port, handle)
        handle.close()
    raise RuntimeError("no free port found")


class GlobalLock:
    """Serialises server start-up across harness runs (the first start writes ~/.android keys)."""

    def __init__(self, name="server-start"):
        os.makedirs(LOCK_DIR, exist_ok=True)
        self._path = os.path.join(LOCK_DIR, name + ".lock")
        self._handle = None

    def __enter__(self):
        self._handle = open(self._path, "w")
        fcntl.flock(self._handle, fcntl.LOCK_EX)
        return self

    def __exit__(self, *exc):
        self._handle.close()
        self._handle = None
