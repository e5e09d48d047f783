"""The phone's file system: a folder on the Linux disk standing for the phone's "/"."""
import os
import posixpath

# Folders every phone has before anything is pushed.
STANDARD_FOLDERS = ("/data/local/tmp", "/sdcard", "/system/bin")
# Folders whose contents the state file reports.
WATCHED_FOLDERS = ("/data/local/tmp", "/sdcard/tmp")


class PathRefused(ValueError):
    pass


class PhoneStorage:
    def __init__(self, root):
        self.root = os.path.realpath(root)
        for folder in STANDARD_FOLDERS:
            os.makedirs(self.host_path(folder), exist_ok=True)

    @staticmethod
    def normalise(phone_path):
        """An absolute, normalised phone path; relative paths start at "/" as the shell's do."""
        if "\0" in phone_path:
            raise PathRefused("NUL in path")
        path = posixpath.normpath(posixpath.join("/", phone_path))
        # normpath keeps a leading "//"; the phone has one root only.
        return "/" + path.lstrip("/")

    def host_path(self, phone_path):
        """Where a phone path lives on disk; never outside the root, even through links."""
        path = self.normalise(phone_path)
        host = os.path.join(self.root, path.lstrip("/"))
        real = os.path.realpath(host)
        if real != self.root and not real.startswith(self.root + os.sep):
            raise PathRefused("outside the phone: %s" % phone_path)
        return host

    def used_bytes(self):
        total = 0
        for folder, _, names in os.walk(self.root):
            for name in names:
                try:
                    total += os.lstat(os.path.join(folder, name)).st_size
                except OSError:
                    pass
        return total

    def watched_files(self):
        """Files under the temporary folders, as {phone path: size}."""
        found = {}
        for phone_folder in WATCHED_FOLDERS:
            top = self.host_path(phone_folder)
            for folder, _, names in os.walk(top):
                for name in sorted(names):
                    host = os.path.join(folder, name)
                    phone = "/" + os.path.relpath(host, self.root).replace(os.sep, "/")
                    try:
                        found[phone] = os.lstat(host).st_size
                    except OSError:
                        pass
        return dict(sorted(found.items()))
