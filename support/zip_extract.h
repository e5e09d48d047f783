// Writing one entry out: the folders it needs, the file, its data and its times.
// The file operations go through ExtractTarget, so the same steps run on Windows
// files, on POSIX files in the native build and the fuzzer.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "zip_reader.h"

class ExtractFile {
public:
    virtual ~ExtractFile() = default;  // closes the file
    virtual bool Write(const uint8_t* data, uint32_t length) = 0;
    // Sets creation, access and modification times (a disk file only).
    virtual void SetTimes(const ZipEntryInfo& info) = 0;
};

class ExtractTarget {
public:
    virtual ~ExtractTarget() = default;
    // Creates one folder; true when it exists afterwards.
    virtual bool MakeDirectory(const std::string& path) = 0;
    // Creates the file for writing, replacing an existing one, with the given Windows
    // attributes; null when it cannot be created.
    virtual std::unique_ptr<ExtractFile> CreateOutput(const std::string& path,
                                                      uint32_t attributes) = 0;
    // Deletes a file this target created (read-only or not).
    virtual void RemoveOutput(const std::string& path) = 0;
};

// No limit on what one entry may write.
constexpr uint64_t kZipNoOutputLimit = UINT64_MAX;

// outputLimit: the most bytes the entry may write. An entry whose recorded size is
// larger is refused before any file is made; one whose data outgrows the limit
// anyway fails (kZipDataFailed) with no more than the limit written.
ZipResult ExtractEntry(ZipReader& reader, int index, const std::string& destination,
                       ExtractTarget& target, uint64_t outputLimit = kZipNoOutputLimit);
