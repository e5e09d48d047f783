/*
 * Reads a ZIP archive through a ByteSource. Open locates the end record, refuses archives spread
 * over disks and works out how many bytes precede the archive proper; that shift is added to every
 * offset read afterwards. A single forward cursor, walk_, steps through the central records.
 * PositionOn, Find, Describe and OpenEntry move it, while Find on a miss and ListNames restore it.
 * Describe remembers the last entry it described, and OpenEntry reads the current entry's local
 * header to find where its data starts. Open must succeed before the other calls.
 */
#include "zip_archive.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "zip_entry_fields.h"

namespace {

// The backward search for the end record never looks further than this many bytes before the end
// of the source.
constexpr uint64_t kSearchReach = 65535;
constexpr uint32_t kSearchBlock = 1028;  // 1024 new bytes + 4 overlapping the last block
// Find refuses names of this length or longer, so a stored name cut to fit this buffer can never
// compare equal.
constexpr size_t kFindNameCapacity = 256;

// Only a to z are folded, so bytes of 0x80 and above, such as UTF-8 letters, must match exactly.
bool SameNameIgnoringAsciiCase(const char* a, const char* b, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 'a' + 'A');
        if (x != y) return false;
    }
    return true;
}

// Both the index and the info's own index are set to -1, so either one tells a miss.
void SetNotFound(int* index, ZipEntryInfo* info) {
    *index = -1;
    *info = ZipEntryInfo{};
    info->index = -1;
}

}  // namespace

ZipReader::ZipReader(std::unique_ptr<ByteSource> source, std::string baseDirectory)
    : source_(std::move(source)), baseDirectory_(std::move(baseDirectory)) {}

// Each step widens the reach by 1024 and reads kSearchBlock bytes from that new start, overlapping
// the previous block by 4 so a signature lying across the seam is still seen. For a source of
// 100000 bytes, the first read covers 99000 to 100000 and the second 97976 to 99004. A source
// shorter than 4 bytes is never searched.
bool ZipReader::FindEndRecord(uint64_t size, uint64_t* position) {
    if (!source_->IsSeekable()) return false;
    const uint64_t searchReach = std::min(kSearchReach, size);
    uint8_t block[kSearchBlock];
    uint64_t reach = 4;
    while (reach < searchReach) {
        reach = std::min(reach + 1024, searchReach);
        const uint64_t start = size - reach;
        const uint32_t length = static_cast<uint32_t>(std::min<uint64_t>(kSearchBlock, reach));
        if (!source_->ReadExactly(start, block, length)) return false;
        // Nearest the end first: a comment may hold the signature's bytes further in.
        for (uint32_t i = length - 3; i-- > 0;) {
            if (zip::Le32(block + i) == zip::kEndSignature) {
                *position = start + i;
                // A match at offset 0 gives false and ends the search there.
                return *position != 0;
            }
        }
    }
    return false;
}

ZipResult ZipReader::Open() {
    const int64_t size = source_->Size();
    uint64_t position = 0;
    // A negative size means the source cannot report one.
    if (size < 0 || !FindEndRecord(static_cast<uint64_t>(size), &position)) return kZipReadFailed;
    uint8_t bytes[zip::kEndRecordSize];
    if (!source_->ReadExactly(position, bytes, sizeof bytes)) return kZipReadFailed;
    const zip::EndRecord end = zip::DecodeEndRecord(bytes);
    // Only single-disk archives are accepted: both disk numbers must be 0 and both entry counts
    // must agree.
    if (end.entriesOnDisk != end.totalEntries || end.diskNumber != 0 || end.centralDisk != 0) {
        return kZipBadEndRecord;
    }
    const uint64_t centralEnd = uint64_t{end.centralOffset} + end.centralSize;
    // Example: the record says the directory starts at 1000 and spans 200 bytes, but the end
    // record was found at 1712, so 512 bytes come before the archive.
    if (position < centralEnd) return kZipBadEndRecord;
    // Bytes in front of the archive proper (a program stub) shift every offset.
    prepended_ = position - centralEnd;
    entryCount_ = end.entriesOnDisk;
    centralOffset_ = end.centralOffset;
    centralSize_ = end.centralSize;
    // An archive with no entries, or an unreadable first record, leaves the walk invalid.
    GoToFirst();
    return kZipOk;
}

// The distance is counted back from where the central directory really lies, prepended bytes
// included. Because length may not exceed distance, a read never runs into the directory: distance
// 24 with length 24 takes exactly the 24 bytes before it.
bool ZipReader::ReadBeforeCentral(uint64_t distance, uint8_t* out, uint32_t length) {
    const uint64_t central = uint64_t{centralOffset_} + prepended_;
    if (distance > central || length > distance) return false;
    return source_->ReadExactly(central - distance, out, length);
}

bool ZipReader::ReadCentralRecord(uint64_t position, zip::CentralRecord* record) {
    uint8_t bytes[zip::kCentralRecordSize];
    // The position is relative to the archive, so the prepended bytes are added here and nowhere
    // upstream.
    if (!source_->ReadExactly(position + prepended_, bytes, sizeof bytes)) return false;
    *record = zip::DecodeCentralRecord(bytes);
    return record->signature == zip::kCentralSignature;
}

// Copies as much of the name as fits; zero-terminates when there is room left.
bool ZipReader::ReadCurrentName(char* buffer, uint32_t capacity, uint32_t* length) {
    *length = walk_.record.nameLength;
    // *length stays the full stored length even when fewer bytes are copied, so the caller can
    // tell that the name was cut.
    const uint32_t take = std::min(*length, capacity);
    const uint64_t at = walk_.position + prepended_ + zip::kCentralRecordSize;
    if (take > 0 && !source_->ReadExactly(at, buffer, take)) return false;
    if (take < capacity) buffer[take] = '\0';
    return true;
}

void ZipReader::GoToFirst() {
    walk_.position = centralOffset_;
    walk_.index = 0;
    // Stays valid only while the record read carries the central signature, and every later step
    // checks valid first.
    walk_.valid = ReadCentralRecord(walk_.position, &walk_.record);
}

// Stops on the last entry by count before reading past it, and advances by the current record's
// whole length, variable parts included.
bool ZipReader::GoToNext() {
    if (!walk_.valid || walk_.index + 1 >= entryCount_) return false;
    walk_.position += walk_.record.RecordLength();
    walk_.index += 1;
    walk_.valid = ReadCentralRecord(walk_.position, &walk_.record);
    return walk_.valid;
}

bool ZipReader::PositionOn(int index) {
    if (index < 0 || index >= entryCount_) return false;
    // The walk only moves forward, so going back restarts from the first record, and reaching
    // entry n costs n record reads.
    if (index < walk_.index) GoToFirst();
    while (walk_.index < index) {
        if (!GoToNext()) return false;
    }
    return walk_.valid;
}

ZipResult ZipReader::Find(const char* name, int* index, ZipEntryInfo* info) {
    const size_t wantedLength = std::strlen(name);
    // An invalid walk means Open failed or a record in the directory was unreadable.
    if (wantedLength >= kFindNameCapacity || !walk_.valid) {
        SetNotFound(index, info);
        return kZipNotFound;
    }
    // Kept so that a miss leaves the current entry where it was.
    const Walk saved = walk_;
    GoToFirst();
    for (bool more = walk_.valid; more; more = GoToNext()) {
        char stored[kFindNameCapacity];
        uint32_t length = 0;
        // An entry whose name cannot be read is skipped rather than ending the search.
        if (!ReadCurrentName(stored, sizeof stored, &length)) continue;
        if (length == wantedLength && SameNameIgnoringAsciiCase(stored, name, length)) {
            // On a match the walk stays on the found entry, which Describe then reads from.
            ReleaseEntry();
            *index = walk_.index;
            return Describe(walk_.index, info);
        }
    }
    walk_ = saved;
    SetNotFound(index, info);
    return kZipNotFound;
}

bool ZipReader::ListNames(std::vector<std::string>* names) {
    names->clear();
    // The directory's size was checked against the file's at Open; larger ones than
    // this are walked record by record rather than held whole.
    constexpr uint32_t kWholeDirectoryLimit = 4u << 20;
    // At or below 4 MiB the whole directory is read in one call and parsed from memory.
    if (centralSize_ <= kWholeDirectoryLimit) {
        std::vector<uint8_t> directory(centralSize_);
        if (!directory.empty() && !source_->ReadExactly(uint64_t{centralOffset_} + prepended_,
                                                        directory.data(), directory.size())) {
            return false;
        }
        size_t at = 0;
        for (int i = 0; i < entryCount_; ++i) {
            // Unsigned subtraction is safe here because at is never allowed past the buffer's
            // size.
            if (directory.size() - at < zip::kCentralRecordSize) return false;
            const zip::CentralRecord record = zip::DecodeCentralRecord(&directory[at]);
            if (record.signature != zip::kCentralSignature) return false;
            const size_t nameAt = at + zip::kCentralRecordSize;
            if (directory.size() - nameAt < record.nameLength) return false;
            names->emplace_back(reinterpret_cast<const char*>(&directory[nameAt]),
                                record.nameLength);
            at += record.RecordLength();
            // A record length running past the buffer is clamped, so the next pass fails the size
            // check instead of reading out of bounds.
            if (at > directory.size()) at = directory.size();
        }
        return true;
    }
    const Walk saved = walk_;
    GoToFirst();
    // An empty archive counts as success with no names.
    bool ok = walk_.valid || entryCount_ == 0;
    for (bool more = walk_.valid; more && ok; more = GoToNext()) {
        std::string name(walk_.record.nameLength, '\0');
        uint32_t length = 0;
        ok = ReadCurrentName(name.data(), static_cast<uint32_t>(name.size()), &length);
        names->push_back(std::move(name));
    }
    // A walk that stopped early on a bad record leaves fewer names than entries, and that counts
    // as failure.
    ok = ok && static_cast<int>(names->size()) == entryCount_;
    walk_ = saved;
    return ok;
}

ZipResult ZipReader::Describe(int index, ZipEntryInfo* info) {
    // -1 describes the archive as a whole, and its info.index carries the entry count.
    if (index < -1 || index >= entryCount_) return kZipBadIndex;
    if (index == -1) {
        *info = ZipEntryInfo{};
        info->index = entryCount_;
        return kZipOk;
    }
    // Any open entry stream is dropped first, even on a cache hit.
    ReleaseEntry();
    // cachedIndex_ starts at -2, so nothing matches until a first description succeeds; failures
    // are never cached.
    if (index == cachedIndex_) {
        *info = cachedInfo_;
        return kZipOk;
    }
    *info = ZipEntryInfo{};
    // An entry that cannot be reached is reported the same way as a bad local header.
    if (!PositionOn(index)) return kZipLocalHeaderMismatch;
    const ZipResult result = DescribeCurrent(info);
    if (result != kZipOk) {
        *info = ZipEntryInfo{};
        return result;
    }
    cachedIndex_ = index;
    cachedInfo_ = *info;
    return kZipOk;
}

bool ZipReader::CheckLocalHeader(zip::LocalHeader* local) {
    uint8_t bytes[zip::kLocalHeaderSize];
    const uint64_t at = uint64_t{walk_.record.localHeaderOffset} + prepended_;
    if (!source_->ReadExactly(at, bytes, sizeof bytes)) return false;
    *local = zip::DecodeLocalHeader(bytes);
    // Only the fixed-size header is read; whether it agrees with the central record is decided by
    // LocalHeaderMatches.
    return zip::LocalHeaderMatches(*local, walk_.record);
}

ZipResult ZipReader::DescribeCurrent(ZipEntryInfo* info) {
    const zip::CentralRecord& record = walk_.record;
    uint32_t nameLength = 0;
    // The name comes from the central record, while the extra field below comes from the local
    // header.
    if (!ReadCurrentName(info->name, sizeof info->name, &nameLength)) {
        return kZipLocalHeaderMismatch;
    }
    info->name[sizeof info->name - 1] = '\0';  // a name of 260 bytes or more is cut

    zip::LocalHeader local;
    if (!CheckLocalHeader(&local)) return kZipLocalHeaderMismatch;
    std::vector<uint8_t> extra(local.extraLength);
    const uint64_t extraAt =
        uint64_t{record.localHeaderOffset} + zip::kLocalHeaderSize + record.nameLength + prepended_;
    // The local extra field must be read at a known offset, so a source that cannot seek fails
    // here.
    if (!source_->IsSeekable()) return kZipLocalExtraUnreadable;
    if (!extra.empty() && !source_->ReadExactly(extraAt, extra.data(), local.extraLength)) {
        return kZipLocalExtraUnreadable;
    }

    info->index = walk_.index;
    info->attributes = zip::AttributesFromExternal(record.externalAttributes);
    info->compressedSize = static_cast<int32_t>(record.compressedSize);
    info->uncompressedSize = static_cast<int32_t>(record.uncompressedSize);
    const uint64_t dosTime = zip::FileTimeFromDos(record.dosDateTime);
    // All three times start from the DOS stamp; an extended-timestamp field then replaces those it
    // carries.
    info->accessTime = info->creationTime = info->modificationTime = dosTime;
    zip::ApplyExtendedTimestamp(extra.data(), extra.size(), info);
    return kZipOk;
}

void ZipReader::OpenEntry() {
    ReleaseEntry();
    zip::LocalHeader local;
    // A failure is kept as a failed stream instead of being returned, so it surfaces on the first
    // ReadEntry.
    if (!walk_.valid || !CheckLocalHeader(&local)) {
        entry_ = EntryStream::Failed();
        return;
    }
    EntryPlacement placement;
    // The data starts after the local header's own name and extra lengths, which may differ from
    // those in the central record.
    placement.dataOffset = uint64_t{walk_.record.localHeaderOffset} + zip::kLocalHeaderSize +
                           local.nameLength + local.extraLength + prepended_;
    placement.method = walk_.record.method;
    placement.compressedSize = walk_.record.compressedSize;
    placement.uncompressedSize = walk_.record.uncompressedSize;
    entry_ = EntryStream::Open(*source_, placement);
}

int64_t ZipReader::ReadEntry(uint8_t* out, uint32_t capacity) {
    // Gives -1 before OpenEntry and after ReleaseEntry, including the release done when the walk
    // moves.
    if (!entry_) return -1;
    return entry_->Read(out, capacity);
}
