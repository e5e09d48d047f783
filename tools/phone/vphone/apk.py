"""Reading a pushed APK the way the package manager would: identity and manifest flags
through aapt, signature presence and the signing certificate."""
import hashlib
import re
import struct
import subprocess
import zipfile

AAPT = "aapt"
PACKAGE_LINE = re.compile(r"^package: name='([^']*)' versionCode='([^']*)' versionName='([^']*)'", re.M)
SPLIT_FIELD = re.compile(r"^package: .* split='([^']*)'", re.M)
SDK_LINE = re.compile(r"^sdkVersion:'(\d+)'", re.M)
TARGET_LINE = re.compile(r"^targetSdkVersion:'(\d+)'", re.M)
NATIVE_LINE = re.compile(r"^native-code: (.*)$", re.M)
# aapt prints these from the binary manifest's <application> only when the flag is true.
DEBUGGABLE_LINE = re.compile(r"^application-debuggable$", re.M)
TEST_ONLY_LINE = re.compile(r"^testOnly='(-?\d+)'", re.M)
SIGNATURE_ENTRY = re.compile(r"^META-INF/[^/]+\.(RSA|DSA|EC)$", re.I)
SIGNING_BLOCK_MAGIC = b"APK Sig Block 42"
# Signing block entries holding signers, newest scheme first (v3.1, v3, v2).
SIGNER_BLOCK_IDS = (0x1b93ad61, 0xf05368c0, 0x7109871a)


class ApkInfo:
    def __init__(self, package, version_code, version_name, min_sdk, target_sdk, abis, split="",
                 debuggable=False, test_only=False):
        self.package = package
        self.version_code = version_code
        self.version_name = version_name
        self.min_sdk = min_sdk
        self.target_sdk = target_sdk
        self.abis = abis
        self.split = split  # "" for a base APK
        self.debuggable = debuggable
        self.test_only = test_only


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
    test_only = TEST_ONLY_LINE.search(text)
    return ApkInfo(match.group(1), code, match.group(3), min_sdk, target, abis,
                   split.group(1) if split else "",
                   debuggable=bool(DEBUGGABLE_LINE.search(text)),
                   test_only=bool(test_only and test_only.group(1) != "0"))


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


def signer(path):
    """A fingerprint of the APK's signing certificates (SHA-256, hex), or None when unsigned.

    Certificates, not signature files, are hashed: two builds signed with one key carry
    different signatures but the same certificate, and must count as one signer."""
    try:
        with zipfile.ZipFile(path) as archive:
            directory = archive.start_dir
            v1 = [archive.read(name) for name in sorted(archive.namelist())
                  if SIGNATURE_ENTRY.match(name)]
        with open(path, "rb") as handle:
            certificates = _block_certificates(handle, directory)
    except (OSError, zipfile.BadZipFile, struct.error, ValueError):
        return None
    if not certificates:
        for blob in v1:
            certificates.extend(_pkcs7_certificates(blob) or [blob])
    if not certificates:
        return None
    digests = sorted(hashlib.sha256(c).hexdigest() for c in certificates)
    return digests[0] if len(digests) == 1 else hashlib.sha256("".join(digests).encode()).hexdigest()


def _block_certificates(handle, directory):
    """The certificates of the first signers entry of the v2+ signing block before the
    central directory; [] without one."""
    if directory < 32:
        return []
    handle.seek(directory - 24)
    footer = handle.read(24)
    if footer[8:] != SIGNING_BLOCK_MAGIC:
        return []
    size = struct.unpack("<Q", footer[:8])[0]
    if size < 24 or size + 8 > directory:
        return []
    handle.seek(directory - size - 8)
    block = handle.read(size + 8)
    entries = {}
    at, end = 8, len(block) - 24
    while at + 12 <= end:
        length, kind = struct.unpack_from("<QI", block, at)
        entries.setdefault(kind, block[at + 12:at + 8 + length])
        at += 8 + length
    for kind in SIGNER_BLOCK_IDS:
        if kind in entries:
            found = []
            for signer_bytes in _prefixed(_prefixed(entries[kind])[0]):
                signed_data = _prefixed(signer_bytes)[0]
                _digests, certificates = _prefixed(signed_data)[:2]
                found.extend(_prefixed(certificates)[:1])
            return found
    return []


def _prefixed(data):
    """The items of a sequence of uint32-length-prefixed items."""
    items, at = [], 0
    while at + 4 <= len(data):
        length = struct.unpack_from("<I", data, at)[0]
        if at + 4 + length > len(data):
            raise ValueError("truncated signing block")
        items.append(data[at + 4:at + 4 + length])
        at += 4 + length
    return items


def _der(data, at):
    """(tag, start of contents, end of contents) of the DER element at `at`."""
    tag, first = data[at], data[at + 1]
    at += 2
    if first < 0x80:
        return tag, at, at + first
    count = first & 0x7f
    if count == 0 or count > 4:
        raise ValueError("length form not handled")
    length = int.from_bytes(data[at:at + count], "big")
    return tag, at + count, at + count + length


def _der_children(data, start, end):
    while start < end:
        tag, inner, after = _der(data, start)
        yield tag, start, inner, after
        start = after


def _pkcs7_certificates(blob):
    """The certificates of a PKCS#7 SignedData (META-INF/*.RSA|DSA|EC); None if unreadable."""
    try:
        _, inner, end = _der(blob, 0)                              # ContentInfo
        children = list(_der_children(blob, inner, end))
        _, _, content, content_end = children[1]                   # [0] EXPLICIT
        _, signed, signed_end = _der(blob, content)                # SignedData
        for tag, _, inner, after in _der_children(blob, signed, signed_end):
            if tag == 0xA0:                                        # [0] IMPLICIT certificates
                return [blob[s:a] for _, s, _, a in _der_children(blob, inner, after)]
    except (IndexError, ValueError):
        return None
    return None
