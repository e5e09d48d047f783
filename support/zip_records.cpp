/*
 * Decodes the end record, central record and local header by fixed little-endian offsets from the
 * start of each record. Fields the reader does not use are not decoded. LocalHeaderMatches
 * compares a decoded local header against its central record before data is read.
 */
#include "zip_records.h"

namespace zip {

// b points at the record's signature, which is not decoded here; the caller has matched it.
EndRecord DecodeEndRecord(const uint8_t* b) {
    EndRecord r;
    r.diskNumber = Le16(b + 4);
    r.centralDisk = Le16(b + 6);
    r.entriesOnDisk = Le16(b + 8);
    r.totalEntries = Le16(b + 10);
    r.centralSize = Le32(b + 12);
    r.centralOffset = Le32(b + 16);
    r.commentLength = Le16(b + 20);
    return r;
}

// The bytes between the comment length and the external attributes are not decoded.
CentralRecord DecodeCentralRecord(const uint8_t* b) {
    CentralRecord r;
    r.signature = Le32(b);
    r.flags = Le16(b + 8);
    r.method = Le16(b + 10);
    r.dosDateTime = Le32(b + 12);
    r.crc32 = Le32(b + 16);
    r.compressedSize = Le32(b + 20);
    r.uncompressedSize = Le32(b + 24);
    r.nameLength = Le16(b + 28);
    r.extraLength = Le16(b + 30);
    r.commentLength = Le16(b + 32);
    r.externalAttributes = Le32(b + 38);
    r.localHeaderOffset = Le32(b + 42);
    return r;
}

LocalHeader DecodeLocalHeader(const uint8_t* b) {
    LocalHeader r;
    r.signature = Le32(b);
    r.flags = Le16(b + 6);
    r.method = Le16(b + 8);
    r.crc32 = Le32(b + 14);
    r.compressedSize = Le32(b + 18);
    r.uncompressedSize = Le32(b + 22);
    r.nameLength = Le16(b + 26);
    r.extraLength = Le16(b + 28);
    return r;
}

// Only the name lengths are compared, not the name bytes, so names of equal length but different
// text still match.
bool LocalHeaderMatches(const LocalHeader& local, const CentralRecord& central) {
    if (local.signature != kLocalSignature) return false;
    if (local.method != central.method) return false;
    if (local.method != kMethodStored && local.method != kMethodDeflated) return false;
    // With a data descriptor the local header may carry zeros; the central record is right.
    if (!(local.flags & kFlagDataDescriptor)) {
        if (local.crc32 != central.crc32) return false;
        if (local.compressedSize != central.compressedSize) return false;
        if (local.uncompressedSize != central.uncompressedSize) return false;
    }
    return local.nameLength == central.nameLength;
}

}  // namespace zip
