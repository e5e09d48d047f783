"""What the install tests do to the real program beyond clicks: answer its dialogs
(window_poke.exe), drop files on it, announce phones (devchange.exe), pick popup
items, and read the permission list and the tips out of the skin trace."""
import os
import pwd
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "harness"))

from window_driver import (SOURCE, THIRD_PARTY, WIN_BUILD, WINE_RUN, Display,  # noqa: E402
                           ProgramFolder, windows_path)

APK = os.path.join(THIRD_PARTY, "io.appium.settings", "package", "apks", "settings_apk-debug.apk")
PACKAGE = "io.appium.settings"
POKE = os.path.join(WIN_BUILD, "tests", "app", "window_poke.exe")
DEVCHANGE = os.path.join(WIN_BUILD, "tools", "devchange", "devchange.exe")
WINE_PREFIX = os.environ.get("QUOM_WINEPREFIX") or os.path.join(SOURCE, "build", "wineprefix")

NO_PHONE_TIP = "没找到设备，请连接手机并下载安装手机驱动:"
READY_TIP = '软件已就绪，点击"安装"按钮进行安装'
GENERAL_FAILURE = "安装失败，请检查apk文件是否完整或安装位置是否可用"


def entered(test, context):
    """Enters `context` for `test` and leaves it at the test's end, whatever happens."""
    value = context.__enter__()
    test.addCleanup(context.__exit__, None, None, None)
    return value


def open_window_places(test, world=None):
    """Gives `test` a program folder and a display of its own; with a world, also the
    world's environment and the Hands that act on the program."""
    test.folder = entered(test, ProgramFolder())
    test.display = entered(test, Display())
    if world is not None:
        test.env = world.env()
        test.hands = Hands(test.display, test.env, test.folder)


class Hands:
    """What a user does to the program in `folder` besides clicking its skin: answer
    its dialogs, drop files on it, plug phones in. Only that program's windows count:
    other tests may run copies of the program in the same Wine server."""

    def __init__(self, display, env, folder):
        self.display = display
        self.env = env
        self.program = windows_path(folder.exe)

    def poke(self, *args, timeout=90):
        done = subprocess.run([WINE_RUN, POKE, self.program, *args], env=self.display.env(self.env),
                              capture_output=True, timeout=timeout)
        return done.returncode, done.stdout.decode("utf-8", "replace").strip()

    def answer_box(self, caption, answer):
        """Waits for the message box titled `caption`, answers it; returns its text."""
        status, text = self.poke("box", caption, answer)
        if status != 0:
            raise AssertionError("no message box titled %s" % caption)
        return text

    def fill_dialog(self, caption, fields):
        """Types {control id: text} into the dialog titled `caption` and presses its
        default button. Returns None when the dialog closed, else its texts."""
        args = [str(v) for pair in fields.items() for v in pair]
        status, text = self.poke("fill", caption, *args)
        if status not in (0, 3):
            raise AssertionError("no dialog titled %s" % caption)
        return text if status == 3 else None

    def cancel_dialog(self, caption):
        if self.poke("cancel", caption)[0] != 0:
            raise AssertionError("dialog %s did not close" % caption)

    def open_dialog(self, path=None):
        """Fills in the open-file dialog with `path` and confirms, or cancels it."""
        status, _ = self.poke("open", windows_path(path) if path else "--cancel")
        if status != 0:
            raise AssertionError("no open-file dialog")

    def drop(self, *paths):
        status, _ = self.poke("drop", *[windows_path(p) for p in paths])
        if status != 0:
            raise AssertionError("could not drop %s" % (paths,))

    def hold(self, path):
        """with hands.hold(path): another program keeps `path` open, unshared."""
        return HeldFile(self, path)

    def writable(self, path):
        """Whether another program could open `path` for writing now."""
        answer = subprocess.run([WINE_RUN, POKE, self.program, "writable", windows_path(path)],
                                env=self.display.env(self.env), capture_output=True,
                                timeout=60, check=True)
        return answer.stdout.strip() == b"yes"

    def device_change(self, event):
        """Sends the notification in the background (the window may block on it)."""
        return subprocess.Popen([WINE_RUN, DEVCHANGE, event, self.program],
                                env=self.display.env(self.env), stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT)


class HeldFile:
    def __init__(self, hands, path):
        self.process = subprocess.Popen([WINE_RUN, POKE, hands.program, "hold", windows_path(path)],
                                        env=hands.display.env(hands.env), stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)

    def __enter__(self):
        if self.process.stdout.readline().strip() != b"held":
            raise AssertionError("could not hold the file")
        return self

    def __exit__(self, *exc):
        self.process.stdin.close()
        self.process.wait(timeout=30)
        self.process.stdout.close()


def lines(app, after=0, skip_rects=True):
    return [t for t in app.trace()[after:] if len(t) == 3 and not (skip_rects and t[1] == "Rect")]


def last(app, name, operation, after=0):
    values = [t[2] for t in lines(app, after) if t[0] == name and t[1] == operation]
    return values[-1] if values else None


def permission_items(app):
    """The texts of the permission list since its last clearing, in list order."""
    trace = lines(app)
    start = max(i for i, t in enumerate(trace) if t[0] == "ListPermission" and t[1] == "ClearItems")
    items = {}
    for name, operation, value in trace[start:]:
        if name.startswith("ListPermission[") and name.endswith("].0") and operation == "SetText":
            items[int(name[len("ListPermission["):-len("].0")])] = value
    return [items[i] for i in sorted(items)]


def wait_until(predicate, timeout=60, what="condition", app=None):
    """app: a program whose state a failure shows."""
    deadline = time.time() + timeout
    while time.time() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(0.1)
    raise AssertionError("timed out waiting for %s%s" % (what, "; " + app.ending() if app else ""))


def popup_items(app, popup, after):
    """{id: (x, y)} screen centres of the open popup's items, once it shows them."""
    def rects():
        found = {}
        for name, operation, value in lines(app, after):
            if name == popup and operation == "ItemRect":
                ident, _, rect = value.partition(":")
                x, y, w, h = (int(v) for v in rect.split(","))
                found[int(ident)] = (x + w // 2, y + h // 2)
        return found
    return wait_until(rects, what="%s items on screen" % popup)


def popup_labels(app, popup, after):
    """{id: text} of the items the window added to the popup since `after`."""
    labels = {}
    for name, operation, value in lines(app, after):
        if name == popup and operation == "AddMenuItem":
            ident, _, text = value.partition(" ")
            labels[int(ident)] = text
    return labels


def choose_from_popup(app, display, opener, popup, label=None, ident=None):
    """Opens `popup` by clicking `opener` and clicks the item with that label or id."""
    mark = len(app.trace())
    app.click(opener)

    # The popup traces its items one by one: wait for the one wanted.
    def target():
        wanted = ident
        if label is not None:
            wanted = {text: i for i, text in popup_labels(app, popup, mark).items()}.get(label)
        centres = popup_items(app, popup, mark)
        return (wanted, centres[wanted]) if wanted in centres else None
    ident, (x, y) = wait_until(target, what="%s item %s on screen" % (popup, label or ident))
    display.xdotool("mousemove", str(x), str(y))
    display.xdotool("click", "1")
    return ident


def phone_state(world, model):
    for phone in world.phones:
        if phone.setup.model == model:
            return phone.state()
    raise KeyError(model)


def wine_temp_folder():
    """C:\\users\\<user>\\Temp of the prefix, where the program writes the icon."""
    users = os.path.join(WINE_PREFIX, "drive_c", "users")
    return os.path.join(users, pwd.getpwuid(os.getuid()).pw_name, "Temp")
