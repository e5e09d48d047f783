// The three ZIP records the reader uses (PKWARE APPNOTE), decoded from raw
// little-endian bytes by named offsets, never by casting structs over bytes.
#pragma once
#include <cstddef>
#include <cstdint>

namespace zip {

constexpr uint32_t kEndSignature = 0x06054b50;
constexpr uint32_t kCentralSignature = 0x02014b50;
constexpr uint32_t kLocalSignature = 0x04034b50;
constexpr size_t kEndRecordSize = 22;
constexpr size_t kCentralRecordSize = 46;
constexpr size_t kLocalHeaderSize = 30;
constexpr uint16_t kMethodStored = 0;
constexpr uint16_t kMethodDeflated = 8;
constexpr uint16_t kFlagDataDescriptor = 1 << 3;

inline uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint32_t Le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

struct EndRecord {
    uint16_t diskNumber;
    uint16_t centralDisk;
    uint16_t entriesOnDisk;
    uint16_t totalEntries;
    uint32_t centralSize;
    uint32_t centralOffset;
    uint16_t commentLength;
};

struct CentralRecord {
    uint32_t signature;
    uint16_t flags;
    uint16_t method;
    uint32_t dosDateTime;  // time in the low half, date in the high half
    uint32_t crc32;
    uint32_t compressedSize;
    uint32_t uncompressedSize;
    uint16_t nameLength;
    uint16_t extraLength;
    uint16_t commentLength;
    uint32_t externalAttributes;
    uint32_t localHeaderOffset;

    uint32_t RecordLength() const {
        return static_cast<uint32_t>(kCentralRecordSize) + nameLength + extraLength + commentLength;
    }
};

struct LocalHeader {
    uint32_t signature;
    uint16_t flags;
    uint16_t method;
    uint32_t crc32;
    uint32_t compressedSize;
    uint32_t uncompressedSize;
    uint16_t nameLength;
    uint16_t extraLength;
};

// Each takes exactly the record's fixed size in bytes.
EndRecord DecodeEndRecord(const uint8_t* bytes);
CentralRecord DecodeCentralRecord(const uint8_t* bytes);
LocalHeader DecodeLocalHeader(const uint8_t* bytes);

// Whether a local header agrees with its central record well enough to extract.
bool LocalHeaderMatches(const LocalHeader& local, const CentralRecord& central);

}  // namespace zip
