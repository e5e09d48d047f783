"""What tests read: a JSON state file kept current, and the ordered log of what arrived."""
import json
import os
import threading
import time


class PhoneState:
    def __init__(self, path, identity, storage):
        self.path = path
        self.log_path = path + ".log" if path else None
        self.identity = identity
        self.storage = storage
        self.lock = threading.RLock()
        self.packages = {}          # name -> {"versionCode", "versionName", ...}
        self.install_location = 0
        self.log = []
        if self.log_path:
            open(self.log_path, "w").close()

    def note(self, kind, text):
        with self.lock:
            entry = {"seq": len(self.log) + 1, "time": round(time.time(), 3),
                     "kind": kind, "text": text}
            self.log.append(entry)
            if self.log_path:
                with open(self.log_path, "a", encoding="utf-8") as handle:
                    handle.write("%(seq)d %(kind)s %(text)s\n" % {
                        "seq": entry["seq"], "kind": kind, "text": text.replace("\n", "\\n")})
            self.save()

    def snapshot(self):
        with self.lock:
            return {
                "identity": self.identity,
                "root": self.storage.root,
                "install_location": self.install_location,
                "packages": self.packages,
                "files": self.storage.watched_files(),
                "log": self.log,
            }

    def save(self):
        if not self.path:
            return
        with self.lock:
            text = json.dumps(self.snapshot(), indent=1, ensure_ascii=False)
            temporary = "%s.tmp%d" % (self.path, os.getpid())
            with open(temporary, "w", encoding="utf-8") as handle:
                handle.write(text)
            os.replace(temporary, self.path)
