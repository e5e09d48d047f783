#include "bundle_archive.h"

#include <vector>

#include "zip_archive.h"

bool ReadEntryText(ZipReader& reader, const std::string& name, size_t limit, std::string* text) {
    text->clear();
    int index = -1;
    ZipEntryInfo info{};
    if (reader.Find(name.c_str(), &index, &info) != kZipOk) return false;
    if (static_cast<uint32_t>(info.uncompressedSize) > limit) return false;
    if (!reader.PositionOn(index)) return false;
    reader.OpenEntry();
    uint8_t buffer[4096];
    for (;;) {
        const int64_t n = reader.ReadEntry(buffer, sizeof buffer);
        if (n < 0) {
            reader.ReleaseEntry();
            return false;
        }
        if (n == 0) break;
        text->append(reinterpret_cast<const char*>(buffer), static_cast<size_t>(n));
    }
    reader.ReleaseEntry();
    return true;
}

bool BundleKindOfArchive(ZipReader& reader, BundleKind* kind) {
    // Names only: the directory in one read, where every entry's description would
    // also read its local header (the click asks this of the APK too).
    std::vector<std::string> names;
    if (!reader.ListNames(&names)) return false;
    return BundleKindOfEntries(names, kind);
}

BundleProblem ReadBundleArchive(ZipReader& reader, BundleKind kind, BundleLayout* layout) {
    std::vector<BundleEntry> entries;
    for (int i = 0; i < reader.EntryCount(); ++i) {
        ZipEntryInfo info{};
        if (reader.Describe(i, &info) != kZipOk) return BundleProblem::kUnreadable;
        if (info.attributes & kZipAttributeDirectory) continue;
        entries.push_back({info.name, static_cast<uint32_t>(info.uncompressedSize), i,
                           static_cast<uint32_t>(info.compressedSize)});
    }
    std::string manifest;
    if (kind == BundleKind::kXapk &&
        !ReadEntryText(reader, "manifest.json", kBundleManifestLimit, &manifest))
        return BundleProblem::kUnreadable;
    return ReadBundleLayout(kind, entries, manifest, layout);
}
