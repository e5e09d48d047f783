#!/usr/bin/env python3
"""Makes the ZIP archives the reader is tested on, with Info-ZIP's zip and Python's
zipfile, and what `unzip -p` extracts from them (the Windows tests cannot run unzip).

usage: make_archives.py OUT_DIR REAL_APK FIXTURES_DIR

Writes OUT_DIR/*.zip, OUT_DIR/expected/<archive>/<index> and OUT_DIR/manifest.tsv, one
line per entry to compare: archive, index, name, expected file (relative to OUT_DIR). An
archive given by absolute path is read in place.
"""
import io
import os
import random
import shutil
import struct
import subprocess
import sys
import zipfile

FIXED_TIME = 1623760496  # 2021-06-15 12:34:56 UTC
ENV = dict(os.environ, TZ="UTC", LC_ALL="C")


def make_tree(root):
    rng = random.Random(4)
    files = {
        "hello.txt": b"hello, world\r\n" * 100,
        "bin/random.bin": bytes(rng.getrandbits(8) for _ in range(200_000)),
        "bin/zeros.bin": bytes(1_000_000),
        "res/drawable/icon.png": b"\x89PNG\r\n\x1a\n" + bytes(range(256)) * 3,
        "text/\u4e2d\u6587.txt": "\u5b89\u88c5\u6210\u529f\n".encode("utf-8") * 50,
    }
    for name, data in files.items():
        path = os.path.join(root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
    for folder, _, names in os.walk(root):
        for item in names + [""]:
            os.utime(os.path.join(folder, item), (FIXED_TIME, FIXED_TIME))


def run_zip(out_dir, archive, *options):
    tree = os.path.join(out_dir, "tree")
    target = os.path.join(out_dir, archive)
    if os.path.exists(target):
        os.remove(target)
    subprocess.run(["zip", "-q", "-r", *options, target, "."], cwd=tree, env=ENV, check=True)


def zip_streamed(out_dir, archive):
    # Written to a pipe, zip cannot go back: it sets the data-descriptor flag and leaves
    # the local headers' CRC and sizes zero.
    tree = os.path.join(out_dir, "tree")
    with open(os.path.join(out_dir, archive), "wb") as out:
        zipper = subprocess.Popen(["zip", "-q", "-r", "-", "."], cwd=tree, env=ENV,
                                  stdout=subprocess.PIPE)
        shutil.copyfileobj(zipper.stdout, out)
        if zipper.wait() != 0:
            raise SystemExit("zip to a pipe failed")


def info(name, method=zipfile.ZIP_DEFLATED, date=(2020, 1, 2, 3, 4, 6), attrs=0o100644 << 16):
    zi = zipfile.ZipInfo(name, date_time=date)
    zi.compress_type = method
    zi.external_attr = attrs
    return zi


def ut_field(flags, *times):
    body = struct.pack("<B", flags) + b"".join(struct.pack("<i", t) for t in times)
    return b"UT" + struct.pack("<H", len(body)) + body


def make_python_archive(path):
    with zipfile.ZipFile(path, "w") as z:
        z.writestr(info("stored.txt", zipfile.ZIP_STORED), b"stored as it is\n" * 64)
        z.writestr(info("deflated.txt"), b"deflated text, line after line\n" * 3000)
        zi = info("Lower/Case.txt")
        z.writestr(zi, b"found whatever the case of the letters\n")
        zi = info("ut_mtime_only.txt")
        zi.extra = ut_field(1, 1_000_000_000)
        z.writestr(zi, b"modification time from the UT field\n")
        zi = info("ut_all_three.txt")
        zi.extra = ut_field(7, 1_000_000_000, 1_100_000_000, 1_200_000_000)
        z.writestr(zi, b"three times from the UT field\n")
        zi = info("ut_before_1970.txt")
        zi.extra = ut_field(1, -86400)
        z.writestr(zi, b"a time before 1970\n")
        z.writestr(info("zero_attributes.txt", attrs=0), b"read-only when extracted\n")
        z.writestr(info("invalid_dos_date.txt", date=(2020, 13, 1, 0, 0, 0)), b"month 13\n")
        z.writestr(info("dir/", zipfile.ZIP_STORED, attrs=(0o40755 << 16) | 0x10), b"")
        z.writestr(info("n" * 300), b"a name longer than the description holds\n")
        z.writestr(info("bad_crc.txt", zipfile.ZIP_STORED), b"the stored CRC-32 is wrong\n")
        z.writestr(info("bzip2.bin", zipfile.ZIP_BZIP2), b"a method the reader lacks\n" * 10)
        z.writestr(info("empty.txt"), b"")
    patch_crc(path, "bad_crc.txt")
    clear_external_attributes(path, "zero_attributes.txt")


def central_record_offset(data, name):
    at = data.index(b"PK\x01\x02")
    while data[at + 46:at + 46 + len(name)] != name.encode():
        at = data.index(b"PK\x01\x02", at + 4)
    return at


def patch_crc(path, name):
    data = bytearray(open(path, "rb").read())
    with zipfile.ZipFile(path) as z:
        zi = z.getinfo(name)
    wrong = struct.pack("<I", zi.CRC ^ 0xFFFFFFFF)
    data[zi.header_offset + 14:zi.header_offset + 18] = wrong
    central = central_record_offset(data, name)
    data[central + 16:central + 20] = wrong
    open(path, "wb").write(data)


def clear_external_attributes(path, name):
    # zipfile gives an entry without attributes rw------- when writing it.
    data = bytearray(open(path, "rb").read())
    central = central_record_offset(data, name)
    data[central + 38:central + 42] = bytes(4)
    open(path, "wb").write(data)


class Unseekable(io.RawIOBase):
    def __init__(self, out):
        self.out = out

    def writable(self):
        return True

    def write(self, b):
        return self.out.write(b)


def make_descriptor_archive(path):
    # zipfile writing to a stream it cannot seek also uses data descriptors.
    with open(path, "wb") as f:
        with zipfile.ZipFile(Unseekable(f), "w", zipfile.ZIP_DEFLATED) as z:
            z.writestr(info("described.txt"), b"sizes follow the data\n" * 500)
            z.writestr(info("described_stored.txt", zipfile.ZIP_STORED), b"stored too\n" * 5)


def make_comment_archive(path, comment_length):
    with zipfile.ZipFile(path, "w") as z:
        z.writestr(info("commented.txt"), b"the archive comment is long\n")
        z.comment = bytes((i * 7) % 251 for i in range(comment_length)).replace(b"PK", b"pk")


def make_traversal_archive(path):
    names = ["inner/ok/", "../escaped/", "..\\escaped_win\\", "/absolute/", "\\absolute_win\\",
             "C:/drive/", "inner/../../escaped_two/", "inner/.../", "inner/.. /", "a:stream/"]
    with zipfile.ZipFile(path, "w") as z:
        for name in names:
            z.writestr(info(name, zipfile.ZIP_STORED, attrs=(0o40755 << 16) | 0x10), b"")


def make_broken_archives(out_dir):
    good = open(os.path.join(out_dir, "python.zip"), "rb").read()
    end = good.rindex(b"PK\x05\x06")

    def write(name, data):
        open(os.path.join(out_dir, name), "wb").write(data)

    write("bad_end_disk.zip", good[:end + 4] + b"\x01\x00" + good[end + 6:])
    offset = struct.unpack_from("<I", good, end + 16)[0]
    write("bad_end_offset.zip",
          good[:end + 16] + struct.pack("<I", offset + 1000) + good[end + 20:])
    write("not_a_zip.bin", b"This is plain text, not an archive.\n" * 40)
    write("empty_file.bin", b"")
    with zipfile.ZipFile(os.path.join(out_dir, "no_entries.zip"), "w"):
        pass
    # A deflated entry whose data is cut short (both headers agree on the shorter size).
    data = bytearray(good)
    with zipfile.ZipFile(io.BytesIO(good)) as z:
        zi = z.getinfo("deflated.txt")
    short = struct.pack("<I", zi.compress_size // 2)
    data[zi.header_offset + 18:zi.header_offset + 22] = short
    central = central_record_offset(data, zi.filename)
    data[central + 20:central + 24] = short
    write("truncated.zip", bytes(data))


def add_stub(out_dir, source, archive, adjust):
    stub = b"MZ" + bytes(range(256)) * 20  # stands for a self-extractor's program
    target = os.path.join(out_dir, archive)
    with open(target, "wb") as f:
        f.write(stub + open(os.path.join(out_dir, source), "rb").read())
    if adjust:
        subprocess.run(["zip", "-q", "-A", target], env=ENV, check=True)


def raw_entry_data(path, name):
    with zipfile.ZipFile(path) as z:
        zi = z.getinfo(name)
    data = open(path, "rb").read()
    name_len, extra_len = struct.unpack_from("<HH", data, zi.header_offset + 26)
    start = zi.header_offset + 30 + name_len + extra_len
    return data[start:start + zi.file_size]


def raw_name(zi):
    # zipfile decodes names without the UTF-8 flag as code page 437; undo that.
    return zi.filename.encode("utf-8" if zi.flag_bits & 0x800 else "cp437")


def entries_to_compare(path):
    with zipfile.ZipFile(path) as z:
        for index, zi in enumerate(z.infolist()):
            if zi.is_dir() or zi.compress_type not in (0, 8) or zi.flag_bits & 1:
                continue
            yield index, raw_name(zi)


def unzip_p(archive, name):
    # -p writes the data only; exit code 1 is a warning (such as a prepended stub),
    # 2 a CRC mismatch, which still writes the bytes as stored.
    done = subprocess.run([b"unzip", b"-p", archive.encode(), name], capture_output=True, env=ENV)
    if done.returncode > 2:
        raise SystemExit(f"unzip -p {archive} {name} failed: {done.stderr!r}")
    return done.stdout


def main():
    out_dir, apk, fixtures = sys.argv[1:4]
    if os.path.exists(out_dir):
        shutil.rmtree(out_dir)
    os.makedirs(os.path.join(out_dir, "tree"))
    make_tree(os.path.join(out_dir, "tree"))
    run_zip(out_dir, "zip_deflated.zip")
    run_zip(out_dir, "zip_stored.zip", "-0")
    zip_streamed(out_dir, "zip_streamed.zip")
    add_stub(out_dir, "zip_deflated.zip", "stub_prepended.zip", adjust=False)
    add_stub(out_dir, "zip_deflated.zip", "stub_adjusted.zip", adjust=True)
    make_python_archive(os.path.join(out_dir, "python.zip"))
    make_descriptor_archive(os.path.join(out_dir, "descriptor.zip"))
    make_comment_archive(os.path.join(out_dir, "comment_fits.zip"), 65535 - 22)
    make_comment_archive(os.path.join(out_dir, "comment_too_long.zip"), 65535 - 21)
    make_traversal_archive(os.path.join(out_dir, "traversal.zip"))
    make_broken_archives(out_dir)
    shutil.copy(os.path.join(fixtures, "encrypted.zip"), out_dir)

    compared = ["zip_deflated.zip", "zip_stored.zip", "zip_streamed.zip", "stub_prepended.zip",
                "stub_adjusted.zip", "python.zip", "descriptor.zip", "comment_fits.zip", apk]
    lines = []
    for archive in compared:
        path = archive if os.path.isabs(archive) else os.path.join(out_dir, archive)
        label = "apk" if archive == apk else archive[:-4]
        os.makedirs(os.path.join(out_dir, "expected", label))
        for index, name in entries_to_compare(path):
            expected = f"expected/{label}/{index}"
            with open(os.path.join(out_dir, expected), "wb") as f:
                f.write(unzip_p(path, name))
            lines.append(f"{archive}\t{index}\t".encode() + name + f"\t{expected}".encode())
    # An encrypted entry that is stored comes out as the stored (still encrypted) bytes.
    os.makedirs(os.path.join(out_dir, "expected", "encrypted"))
    expected = "expected/encrypted/0"
    with open(os.path.join(out_dir, expected), "wb") as f:
        f.write(raw_entry_data(os.path.join(out_dir, "encrypted.zip"), "secret_stored.txt"))
    lines.append(f"encrypted.zip\t0\tsecret_stored.txt\t{expected}".encode())
    shutil.rmtree(os.path.join(out_dir, "tree"))
    with open(os.path.join(out_dir, "manifest.tsv"), "wb") as f:
        f.write(b"\n".join(lines) + b"\n")


if __name__ == "__main__":
    main()
