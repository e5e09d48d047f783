#include "zip_extract.h"

#include "zip_archive.h"
#include "zip_paths.h"

namespace {

// Creates every level of a relative path under base, outer levels first.
bool MakeTree(ExtractTarget& target, const std::string& base, const std::string& path) {
    for (size_t i = 0; i < path.size(); ++i) {
        if ((path[i] == '/' || path[i] == '\\') && i > 0)
            target.MakeDirectory(base + path.substr(0, i));
    }
    return target.MakeDirectory(base + path);
}

void MakeDestinationFolders(ExtractTarget& target, const std::string& base,
                            const std::string& destination) {
    if (destination.find_first_of("/\\") == std::string::npos) return;
    const std::string folder = zip::ParentPart(destination);
    if (!zip::IsRelativePath(folder)) return;
    if (folder.find("../") != std::string::npos || folder.find("..\\") != std::string::npos) return;
    MakeTree(target, base, folder);
}

bool CopyData(ZipReader& reader, ExtractFile& file) {
    uint8_t buffer[EntryStream::kChunkSize];
    for (;;) {
        const int64_t n = reader.ReadEntry(buffer, sizeof buffer);
        if (n < 0) return false;
        if (n == 0) return true;
        if (!file.Write(buffer, static_cast<uint32_t>(n))) return false;
    }
}

}  // namespace

ZipResult ExtractEntry(ZipReader& reader, int index, const std::string& destination,
                       ExtractTarget& target) {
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
    MakeDestinationFolders(target, reader.BaseDirectory(), destination);
    std::unique_ptr<ExtractFile> file = target.CreateOutput(destination, info.attributes);
    if (!file) return kZipCannotOpenFile;
    reader.OpenEntry();
    const bool copied = CopyData(reader, *file);
    if (copied) file->SetTimes(info);
    file.reset();
    reader.ReleaseEntry();
    return copied ? kZipOk : kZipDataFailed;
}
