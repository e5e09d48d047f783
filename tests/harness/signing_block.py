"""The APK Signing Block of a signed APK, carried over to an APK rewritten from it."""
import io
import os
import shutil
import struct
import zipfile


def copy_signing_block(source, target):
    """Puts the APK Signing Block of `source` into `target` before its central directory,
    so that an APK rewritten from a signed one (or a split made beside it) carries its
    signer. The signatures no longer verify; virtual phones read certificates only."""
    with open(source, "rb") as handle:
        data = handle.read()
    with zipfile.ZipFile(source) as archive:
        directory = archive.start_dir
    if data[directory - 16:directory] != b"APK Sig Block 42":
        raise ValueError("%s has no signing block" % source)
    size = struct.unpack_from("<Q", data, directory - 24)[0]
    block = data[directory - size - 8:directory]
    with open(target, "rb") as handle:
        apk = handle.read()
    with open(target, "wb") as handle:
        handle.write(with_block(apk, block))
    return target


def with_block(apk, block):
    """The APK's bytes with `block` right before its central directory, whose offset in
    the end record moves with it."""
    start = zipfile.ZipFile(io.BytesIO(apk)).start_dir
    end = apk.rindex(b"PK\x05\x06")
    tail = bytearray(apk[start:])
    struct.pack_into("<I", tail, end - start + 16, start + len(block))
    return apk[:start] + block + bytes(tail)


def has_signing_block(path):
    with open(path, "rb") as handle:
        data = handle.read()
    with zipfile.ZipFile(path) as archive:
        directory = archive.start_dir
    return data[directory - 16:directory] == b"APK Sig Block 42"


def padded_apk(source, target, filler_bytes):
    """A copy of the signed APK `source` with a stored asset of `filler_bytes` random
    bytes: an APK too large for the buffers between a program and a phone to hide, still
    carrying its signer. Written in pieces, so that a filler of hundreds of MB never
    sits in memory whole."""
    shutil.copy(source, target)
    with zipfile.ZipFile(target, "a") as archive:
        with archive.open(zipfile.ZipInfo("assets/filler.bin"), "w") as out:
            left = filler_bytes
            while left:
                piece = min(left, 8 << 20)
                out.write(os.urandom(piece))
                left -= piece
    return copy_signing_block(source, target)  # the added entry moved the directory off it
