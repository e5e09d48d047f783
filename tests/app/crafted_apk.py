"""APKs made from the real one with a changed manifest, for cases no real APK shows.

The binary AndroidManifest.xml is edited in place: a string of the string pool
(the version name) and an integer attribute (minSdkVersion). Resources stay as
they are, so aapt.exe still reads the label and the icon. The source's signing block
is carried over: the program refuses unsigned APKs before sending them. The signature
no longer matches, which virtual phones do not check unless asked to.
"""
import os
import struct
import sys
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "harness"))
from signing_block import copy_signing_block, has_signing_block  # noqa: E402

RES_STRING_POOL = 0x0001
RES_XML_START_ELEMENT = 0x0102
UTF8_FLAG = 0x100


def _pool(doc):
    offset = struct.unpack_from("<H", doc, 2)[0]  # the document header's size
    kind, header, size = struct.unpack_from("<HHI", doc, offset)
    assert kind == RES_STRING_POOL
    return offset, header, size


def _strings(doc):
    start, _, _ = _pool(doc)
    count, styles, flags, strings_at, _ = struct.unpack_from("<IIIII", doc, start + 8)
    assert flags & UTF8_FLAG == 0, "only UTF-16 pools are handled"
    offsets = struct.unpack_from("<%dI" % count, doc, start + 28)
    out = []
    for o in offsets:
        at = start + strings_at + o
        length = struct.unpack_from("<H", doc, at)[0]
        out.append(doc[at + 2:at + 2 + 2 * length].decode("utf-16-le"))
    return out, styles


def _rebuild_pool(doc, strings):
    start, header, size = _pool(doc)
    _, styles, flags, _, _ = struct.unpack_from("<IIIII", doc, start + 8)
    assert styles == 0, "pools with styles are not handled"
    data, offsets = b"", []
    for text in strings:
        offsets.append(len(data))
        encoded = text.encode("utf-16-le")
        data += struct.pack("<H", len(encoded) // 2) + encoded + b"\0\0"
    data += b"\0" * (-len(data) % 4)
    strings_at = header + 4 * len(strings)
    body = struct.pack("<IIIII", len(strings), 0, flags, strings_at, 0)
    body += struct.pack("<%dI" % len(strings), *offsets) + data
    chunk = struct.pack("<HHI", RES_STRING_POOL, header, 8 + len(body)) + body
    out = doc[:start] + chunk + doc[start + size:]
    return out[:4] + struct.pack("<I", len(out)) + out[8:]


def _set_int_attribute(doc, strings, element, attribute, value):
    at = _pool(doc)[0] + _pool(doc)[2]
    while at < len(doc):
        kind, header, size = struct.unpack_from("<HHI", doc, at)
        if kind == RES_XML_START_ELEMENT:
            name = struct.unpack_from("<I", doc, at + header + 4)[0]
            first, each, count = struct.unpack_from("<HHH", doc, at + header + 8)
            for i in range(count if strings[name] == element else 0):
                a = at + header + first + i * each
                if strings[struct.unpack_from("<I", doc, a + 4)[0]] == attribute:
                    return doc[:a + 16] + struct.pack("<i", value) + doc[a + 20:]
        at += size
    raise ValueError("no %s attribute on %s" % (attribute, element))


def craft(source, target, version_name=None, min_sdk=None, without=(), replace=None,
          rename=None):
    """Writes `target`: `source` with another versionName and/or minSdkVersion,
    strings of the manifest renamed ({old: new}, e.g. permission names), without the
    entries named in `without`, and with the entries named in `replace` ({name:
    bytes}) holding other data."""
    replace = replace or {}
    with zipfile.ZipFile(source) as zin, zipfile.ZipFile(target, "w") as zout:
        for info in zin.infolist():
            if info.filename in without:
                continue
            if info.filename in replace:
                zout.writestr(info, replace[info.filename], compress_type=zipfile.ZIP_DEFLATED)
                continue
            data = zin.read(info)
            if info.filename == "AndroidManifest.xml":
                strings, _ = _strings(data)
                if rename:
                    strings = [rename.get(s, s) for s in strings]
                    data = _rebuild_pool(data, strings)
                if version_name is not None:
                    old = strings[_version_name_index(data, strings)]
                    strings = [version_name if s == old else s for s in strings]
                    data = _rebuild_pool(data, strings)
                if min_sdk is not None:
                    data = _set_int_attribute(data, strings, "uses-sdk", "minSdkVersion", min_sdk)
            zout.writestr(info, data, compress_type=info.compress_type)
    if has_signing_block(source):  # signed as its source was, unsigned as it was
        copy_signing_block(source, target)


def _version_name_index(doc, strings):
    """The string index that the manifest element's versionName attribute holds."""
    at = _pool(doc)[0] + _pool(doc)[2]
    while at < len(doc):
        kind, header, size = struct.unpack_from("<HHI", doc, at)
        if kind == RES_XML_START_ELEMENT:
            name = struct.unpack_from("<I", doc, at + header + 4)[0]
            first, each, count = struct.unpack_from("<HHH", doc, at + header + 8)
            for i in range(count if strings[name] == "manifest" else 0):
                a = at + header + first + i * each
                if strings[struct.unpack_from("<I", doc, a + 4)[0]] == "versionName":
                    return struct.unpack_from("<I", doc, a + 8)[0]
        at += size
    raise ValueError("no versionName")
