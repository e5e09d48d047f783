// The public ZIP functions: the format core over the system's files.
#include "zip_reader.h"

#include "zip_archive.h"
#include "zip_extract.h"
#include "zip_platform.h"

ZipResult OpenArchive(const char* path, ZipReader** reader) {
    *reader = nullptr;
    // A null path fails the same way as an unopenable file.
    std::unique_ptr<ByteSource> source = path ? zip::OpenFileSource(path) : nullptr;
    if (!source) return kZipCannotOpenFile;
    // The base folder is taken now, so later directory entries resolve against the folder current
    // at opening, not at extraction.
    auto opened = std::make_unique<ZipReader>(std::move(source), zip::CurrentFolderWithSeparator());
    const ZipResult result = opened->Open();
    // On failure the unique_ptr destroys the half-opened reader and *reader stays null.
    if (result != kZipOk) return result;
    *reader = opened.release();
    return kZipOk;
}

ZipResult FindItem(ZipReader* reader, const char* name, int* index, ZipEntryInfo* info) {
    if (!reader || !name) {
        *index = -1;
        *info = ZipEntryInfo{};
        info->index = -1;
        return kZipNotFound;
    }
    return reader->Find(name, index, info);
}

ZipResult GetItem(ZipReader* reader, int index, ZipEntryInfo* info) {
    // A null reader gives kZipBadIndex here but kZipCannotOpenFile in FindItem.
    if (!reader) return kZipBadIndex;
    return reader->Describe(index, info);
}

ZipResult UnzipItemToFile(ZipReader* reader, int index, const char* destinationPath) {
    return UnzipItemToFile(reader, index, destinationPath, kZipNoOutputLimit);
}

ZipResult UnzipItemToFile(ZipReader* reader, int index, const char* destinationPath,
                          uint64_t outputLimit) {
    if (!reader) return kZipBadIndex;
    if (!destinationPath) return kZipCannotOpenFile;
    // Each call makes its own file target.
    std::unique_ptr<ExtractTarget> target = zip::NewFileTarget();
    return ExtractEntry(*reader, index, destinationPath, *target, outputLimit);
}

ZipResult ReadBeforeCentralDirectory(ZipReader* reader, uint64_t distance, void* out,
                                     uint32_t length) {
    // A null buffer fails like an unreadable range.
    if (!reader || !out) return kZipReadFailed;
    return reader->ReadBeforeCentral(distance, static_cast<uint8_t*>(out), length) ? kZipOk
                                                                                   : kZipReadFailed;
}

ZipResult CloseArchive(ZipReader* reader) {
    // Deleting null does nothing, so closing a null reader also reports kZipOk.
    delete reader;
    return kZipOk;
}
