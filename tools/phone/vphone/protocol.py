"""Wire constants and the 24-byte message header of the ADB transport."""
import struct

A_CNXN = 0x4E584E43
A_AUTH = 0x48545541
A_OPEN = 0x4E45504F
A_OKAY = 0x59414B4F
A_CLSE = 0x45534C43
A_WRTE = 0x45545257

NAMES = {A_CNXN: "CNXN", A_AUTH: "AUTH", A_OPEN: "OPEN",
         A_OKAY: "OKAY", A_CLSE: "CLSE", A_WRTE: "WRTE"}

# Below this version every payload carries a byte-sum check.
VERSION_CHECKED = 0x01000000
VERSION_SKIP_CHECKSUM = 0x01000001

MAX_PAYLOAD = 256 * 1024
AUTH_TOKEN = 1

HEADER = struct.Struct("<6I")
HEADER_SIZE = HEADER.size


def data_sum(data):
    """Plain byte sum of a payload, as the old protocol checks it."""
    return sum(data) & 0xFFFFFFFF


def pack_header(command, arg0, arg1, payload, checked):
    check = data_sum(payload) if checked else 0
    return HEADER.pack(command, arg0, arg1, len(payload), check, command ^ 0xFFFFFFFF)


def unpack_header(raw):
    """Returns (command, arg0, arg1, length, check) or raises ValueError on a bad magic."""
    command, arg0, arg1, length, check, magic = HEADER.unpack(raw)
    if magic != command ^ 0xFFFFFFFF:
        raise ValueError("bad magic 0x%08x for command 0x%08x" % (magic, command))
    return command, arg0, arg1, length, check
