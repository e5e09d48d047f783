/*
 * Decodes the fields of a ZIP entry into the reader's info: external attributes into attribute
 * bits, and DOS date-time stamps and extended-timestamp extra fields into 100 ns ticks counted
 * from 1601.
 */
#include "zip_entry_fields.h"

#include "zip_reader.h"
#include "zip_records.h"

namespace zip {
namespace {

constexpr uint64_t kTicksPerSecond = 10000000;
constexpr int64_t kSecondsFrom1601To1970 = 11644473600LL;

// Days from 1970-01-01 to the given civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

unsigned DaysInMonth(unsigned year, unsigned month) {
    static const unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

uint64_t FileTimeFromSecondsSince1970(int64_t seconds) {
    // Seconds since 1970 are shifted to 1601 before being scaled to ticks of 100 ns.
    return static_cast<uint64_t>(seconds + kSecondsFrom1601To1970) * kTicksPerSecond;
}

}  // namespace

uint32_t AttributesFromExternal(uint32_t external) {
    // Bit 30 or bit 4 of the external field raises the base value from 0x80 to 0x90; the other
    // checks only add bits on top.
    uint32_t attributes = 0x80;  // normal
    if (external & (1u << 30) || external & (1u << 4)) attributes = 0x90;
    if (external & (1u << 5)) attributes |= 0x20;
    if (external & (1u << 1)) attributes |= 0x02;
    // Bit 0x01 is set whenever bit 23 is clear, so an external field of 0 comes out as 0x81.
    if (!(external & (1u << 23)) || external & 1u) attributes |= 0x01;
    if (external & (1u << 2)) attributes |= 0x04;
    return attributes;
}

uint64_t FileTimeFromDos(uint32_t dosDateTime) {
    const unsigned time = dosDateTime & 0xffff;
    const unsigned date = dosDateTime >> 16;
    const unsigned year = 1980 + (date >> 9);
    const unsigned month = (date >> 5) & 15;
    const unsigned day = date & 31;
    const unsigned hour = time >> 11;
    const unsigned minute = (time >> 5) & 63;
    // Seconds are stored halved in five bits; a time field of 0x8C2F decodes to 17:33:30.
    const unsigned second = (time & 31) * 2;
    bool valid = month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(year, month) &&
                 hour < 24 && minute < 60 && second < 60;
    // A field that is no real date, such as month 0, falls back to the first day that DOS dates
    // can express.
    if (!valid) return FileTimeFromSecondsSince1970(DaysFromCivil(1980, 1, 1) * 86400);
    int64_t seconds = DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
    return FileTimeFromSecondsSince1970(seconds);
}

uint64_t FileTimeFromUnix(int32_t seconds) { return FileTimeFromSecondsSince1970(seconds); }

void ApplyExtendedTimestamp(const uint8_t* extra, size_t length, ZipEntryInfo* info) {
    size_t start = 0;
    // Each extra field is a 2-byte id, a 2-byte data size and then its data; fields other than
    // "UT" are skipped by that size.
    while (start + 4 < length) {
        if (extra[start] == 'U' && extra[start + 1] == 'T') {
            const uint8_t flags = extra[start + 4];
            uint64_t* targets[] = {&info->modificationTime, &info->accessTime, &info->creationTime};
            size_t at = start + 5;
            // The flag bits pick, in order, the modification, access and creation times; with
            // flags 0x03 the first two are read at start+5 and start+9.
            for (int bit = 0; bit < 3; ++bit) {
                if (!(flags & (1 << bit))) continue;
                // A time that would run past the extra data ends the loop, keeping the times
                // already applied.
                if (at + 4 > length) break;
                *targets[bit] = FileTimeFromUnix(static_cast<int32_t>(Le32(extra + at)));
                at += 4;
            }
            return;
        }
        start += 4 + Le16(extra + start + 2);
    }
}

}  // namespace zip
