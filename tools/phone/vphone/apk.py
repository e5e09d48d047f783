"""Reading a pushed APK the way the package manager would: identity through aapt, signature presence."""
import re
import subprocess
import zipfile

AAPT = "aapt"
PACKAGE_LINE = re.compile(r"^package: name='([^']*)' versionCode='([^']*)' versionName='([^']*)'", re.M)
SPLIT_FIELD = re.compile(r"^package: .* split='([^']*)'", re.M)
SDK_LINE = re.compile(r"^sdkVersion:'(\d+)'", re.M)
TARGET_LINE = re.compile(r"^targetSdkVersion:'(\d+)'", re.M)
NATIVE_LINE = re.compile(r"^native-code: (.*)$", re.M)
SIGNATURE_ENTRY = re.compile(r"^META-INF/[^/]+\.(RSA|DSA|EC)$", re.I)
SIGNING_BLOCK_MAGIC = b"APK Sig Block 42"


class ApkInfo:
    def __init__(self, package, version_code, version_name, min_sdk, target_sdk, abis, split=""):
        self.package = package
        self.version_code = version_code
        self.version_name = version_name
        self.min_sdk = min_sdk
        self.target_sdk = target_sdk
        self.abis = abis
        self.split = split  # "" for a base APK


def read_badging(path):
    """The APK's identity, or None when aapt cannot read it as an APK."""
    try:
        done = subprocess.run([AAPT, "d", "badging", path], capture_output=True, timeout=60)
    except (OSError, subprocess.TimeoutExpired):
        return None
    text = done.stdout.decode("utf-8", "replace")
    match = PACKAGE_LINE.search(text)
    if done.returncode != 0 or not match:
        return None
    min_sdk = int(SDK_LINE.search(text).group(1)) if SDK_LINE.search(text) else 1
    target = int(TARGET_LINE.search(text).group(1)) if TARGET_LINE.search(text) else min_sdk
    native = NATIVE_LINE.search(text)
    abis = re.findall(r"'([^']*)'", native.group(1)) if native else []
    code = int(match.group(2)) if match.group(2).isdigit() else 0
    split = SPLIT_FIELD.search(text)
    return ApkInfo(match.group(1), code, match.group(3), min_sdk, target, abis,
                   split.group(1) if split else "")


def is_signed(path):
    """True when the APK carries a v1 signature file or a v2+ signing block."""
    try:
        with zipfile.ZipFile(path) as archive:
            if any(SIGNATURE_ENTRY.match(name) for name in archive.namelist()):
                return True
            directory = archive.start_dir
        with open(path, "rb") as handle:
            handle.seek(max(0, directory - len(SIGNING_BLOCK_MAGIC)))
            return handle.read(len(SIGNING_BLOCK_MAGIC)) == SIGNING_BLOCK_MAGIC
    except (OSError, zipfile.BadZipFile):
        return False
