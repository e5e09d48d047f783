// Reading entries of a ZIP archive (an APK) from a file on disk: find an entry by
// name, describe it, and write its data to a file. Single-disk archives, entries
// stored or deflated; no ZIP64, no encryption.
#pragma once
#include <cstdint>

enum ZipResult : int32_t {
    kZipOk = 0,
    kZipCannotOpenFile = 0x200,       // the archive or a destination cannot be opened/created,
                                      // or a directory entry would leave the base folder
    kZipDataFailed = 0x400,           // reading or inflating the data, or writing it, failed
    kZipNotFound = 0x500,             // no entry has that name
    kZipEntryTooLarge = 0x600,        // the entry's recorded size is over the caller's limit
    kZipLocalHeaderMismatch = 0x700,  // local header disagrees with (or its central record
                                      // cannot be read for) the entry
    kZipLocalExtraUnreadable = 0x800,
    kZipBadIndex = 0x10000,
    kZipReadFailed = -1,  // no end record, or reading the archive failed
    kZipBadEndRecord = -103,
};

constexpr uint32_t kZipAttributeDirectory = 0x10;

// What callers learn about one entry. Times are Windows file times (100 ns since 1601,
// UTC); a DOS date that is not a real calendar time reads as 1980-01-01 00:00:00.
struct ZipEntryInfo {
    int32_t index;
    char name[260];       // as stored, "/" kept; a longer name is cut to 259 bytes
    uint32_t attributes;  // Windows file attributes
    uint64_t accessTime;
    uint64_t creationTime;
    uint64_t modificationTime;
    int32_t compressedSize;
    int32_t uncompressedSize;
};

class ZipReader;

// On success *reader is open and must be given back to CloseArchive; on failure it is null.
ZipResult OpenArchive(const char* path, ZipReader** reader);

// Case-insensitive for ASCII letters only. Not found: *index is -1 and *info zero with index -1.
ZipResult FindItem(ZipReader* reader, const char* name, int* index, ZipEntryInfo* info);

// Index -1 describes the archive: info.index is the number of entries, the rest zero.
ZipResult GetItem(ZipReader* reader, int index, ZipEntryInfo* info);

// Writes the entry to destinationPath (relative paths resolve against the current
// directory; their folders are created). A directory entry is created under the
// folder that was current when the archive was opened; one whose name leads out of
// that folder is refused with kZipCannotOpenFile.
ZipResult UnzipItemToFile(ZipReader* reader, int index, const char* destinationPath);
// The same, writing at most outputLimit bytes: a larger recorded size is refused with
// kZipEntryTooLarge before the file is made; data that inflates beyond the limit
// fails with kZipDataFailed, and the partly written file is removed.
ZipResult UnzipItemToFile(ZipReader* reader, int index, const char* destinationPath,
                          uint64_t outputLimit);

// `length` bytes from `distance` bytes before the central directory (an APK's signing
// block ends there): kZipReadFailed when the archive holds fewer bytes before it, when
// `length` is over `distance`, or when they cannot be read.
ZipResult ReadBeforeCentralDirectory(ZipReader* reader, uint64_t distance, void* out,
                                     uint32_t length);

ZipResult CloseArchive(ZipReader* reader);
