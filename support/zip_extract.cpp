/*
 * Writes one archive entry through an ExtractTarget. A directory entry becomes a folder tree under
 * the reader's base folder once its name passes StaysInside. A file entry is checked against the
 * size limit first; then the destination's parent folders are made, the output file is created,
 * and the entry's data is copied until it ends, fails or passes the limit. Any open entry is
 * released before and after, and times are set only on a full copy.
 */
#include "zip_extract.h"

#include "zip_archive.h"
#include "zip_paths.h"

namespace {

// Creates every level of a relative path under base, outer levels first.
bool MakeTree(ExtractTarget& target, const std::string& base, const std::string& path) {
    // For "a/b/c" this makes "a" and "a/b", then "a/b/c". Failures of the outer levels are
    // ignored, and only the last level decides the result. i > 0 skips a leading separator.
    for (size_t i = 0; i < path.size(); ++i) {
        if ((path[i] == '/' || path[i] == '\\') && i > 0)
            target.MakeDirectory(base + path.substr(0, i));
    }
    return target.MakeDirectory(base + path);
}

void MakeDestinationFolders(ExtractTarget& target, const std::string& base,
                            const std::string& destination) {
    // A bare file name has no folders to make.
    if (destination.find_first_of("/\\") == std::string::npos) return;
    const std::string folder = zip::ParentPart(destination);
    // An absolute or climbing folder part gets no folders made for it. The file is still created
    // at the destination as given.
    if (!zip::IsRelativePath(folder)) return;
    if (folder.find("../") != std::string::npos || folder.find("..\\") != std::string::npos) return;
    MakeTree(target, base, folder);
}

enum class Copied { kAll, kFailed, kOverLimit };

// Checks each chunk before writing it, so written never passes outputLimit and the subtraction
// cannot wrap. With a limit of 20000, the first 16384-byte chunk is written and the second gives
// kOverLimit.
Copied CopyData(ZipReader& reader, ExtractFile& file, uint64_t outputLimit) {
    uint8_t buffer[EntryStream::kChunkSize];
    uint64_t written = 0;
    for (;;) {
        const int64_t n = reader.ReadEntry(buffer, sizeof buffer);
        if (n < 0) return Copied::kFailed;
        if (n == 0) return Copied::kAll;
        if (static_cast<uint64_t>(n) > outputLimit - written) return Copied::kOverLimit;
        if (!file.Write(buffer, static_cast<uint32_t>(n))) return Copied::kFailed;
        written += static_cast<uint64_t>(n);
    }
}

}  // namespace

ZipResult ExtractEntry(ZipReader& reader, int index, const std::string& destination,
                       ExtractTarget& target, uint64_t outputLimit) {
    reader.ReleaseEntry();
    if (index < 0 || index >= reader.EntryCount()) return kZipBadIndex;
    reader.PositionOn(index);
    ZipEntryInfo info{};
    reader.Describe(index, &info);  // a bad entry shows when its data is read

    if (info.attributes & kZipAttributeDirectory) {
        const std::string name = info.name;
        if (!zip::StaysInside(name)) return kZipCannotOpenFile;
        return MakeTree(target, reader.BaseDirectory(), name) ? kZipOk : kZipCannotOpenFile;
    }
    if (static_cast<uint32_t>(info.uncompressedSize) > outputLimit) return kZipEntryTooLarge;
    MakeDestinationFolders(target, reader.BaseDirectory(), destination);
    std::unique_ptr<ExtractFile> file = target.CreateOutput(destination, info.attributes);
    if (!file) return kZipCannotOpenFile;
    reader.OpenEntry();
    const Copied copied = CopyData(reader, *file, outputLimit);
    if (copied == Copied::kAll) file->SetTimes(info);
    // The file is closed before RemoveOutput may delete it below.
    file.reset();
    reader.ReleaseEntry();
    // A limited caller wants nothing of an oversized entry, not even its first part.
    if (copied == Copied::kOverLimit) target.RemoveOutput(destination);
    return copied == Copied::kAll ? kZipOk : kZipDataFailed;
}
