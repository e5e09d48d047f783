// The ZIP reader itself, free of any operating system: it reads through a ByteSource.
// zip_reader.cpp puts the public functions on top of it, with the platform's files.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "byte_source.h"
#include "zip_entry_stream.h"
#include "zip_reader.h"
#include "zip_records.h"

class ZipReader {
public:
    // baseDirectory: where directory entries are created, ending in a separator (or empty
    // for the current directory).
    ZipReader(std::unique_ptr<ByteSource> source, std::string baseDirectory);

    // Finds and checks the end record and goes to the first entry.
    ZipResult Open();

    int EntryCount() const { return entryCount_; }
    const std::string& BaseDirectory() const { return baseDirectory_; }

    ZipResult Find(const char* name, int* index, ZipEntryInfo* info);
    // Every entry's whole name, in the directory's order, from the central directory
    // alone: no local header is read, so a caller that needs only names reads the
    // directory in one go. False when a record cannot be read.
    bool ListNames(std::vector<std::string>* names);
    ZipResult Describe(int index, ZipEntryInfo* info);

    // Makes the entry at index current; false when its central record cannot be read.
    bool PositionOn(int index);
    // Opens the current entry's data for ReadEntry (a failure shows at the first read).
    void OpenEntry();
    int64_t ReadEntry(uint8_t* out, uint32_t capacity);
    void ReleaseEntry() { entry_.reset(); }

    // `length` bytes from `distance` bytes before the central directory (an APK keeps
    // its signing block there); false when the archive has fewer before it.
    bool ReadBeforeCentral(uint64_t distance, uint8_t* out, uint32_t length);

private:
    struct Walk {
        uint64_t position = 0;  // of the current central record, before prepended bytes
        int index = 0;
        bool valid = false;
        zip::CentralRecord record{};
    };

    bool FindEndRecord(uint64_t size, uint64_t* position);
    bool ReadCentralRecord(uint64_t position, zip::CentralRecord* record);
    bool ReadCurrentName(char* buffer, uint32_t capacity, uint32_t* length);
    void GoToFirst();
    bool GoToNext();
    bool CheckLocalHeader(zip::LocalHeader* local);
    ZipResult DescribeCurrent(ZipEntryInfo* info);

    std::unique_ptr<ByteSource> source_;
    std::string baseDirectory_;
    uint64_t prepended_ = 0;
    int entryCount_ = 0;
    uint32_t centralOffset_ = 0;
    uint32_t centralSize_ = 0;
    Walk walk_;
    std::unique_ptr<EntryStream> entry_;
    int cachedIndex_ = -2;  // none yet
    ZipEntryInfo cachedInfo_{};
};
