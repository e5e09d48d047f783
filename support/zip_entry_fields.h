// Turning an entry's stored attributes and times into what ZipEntryInfo reports.
#pragma once
#include <cstddef>
#include <cstdint>

struct ZipEntryInfo;

namespace zip {

// Windows file attributes from the central record's external attributes
// (DOS bits in the low byte, Unix mode in the high half).
uint32_t AttributesFromExternal(uint32_t external);

// A DOS date and time as a plain calendar time (no time-zone shift), as a Windows
// file time. A value that is no real calendar time gives the DOS epoch, 1980-01-01.
uint64_t FileTimeFromDos(uint32_t dosDateTime);

// Seconds since 1970 (UTC), signed as Info-ZIP writes them, as a Windows file time.
// Times before 1970 convert too: every 32-bit value lies after 1601.
uint64_t FileTimeFromUnix(int32_t seconds);

// Applies the first "UT" (extended timestamp) record of a local extra field.
void ApplyExtendedTimestamp(const uint8_t* extra, size_t length, ZipEntryInfo* info);

}  // namespace zip
