// A bundle's layout read from its archive: the entry list and, for .xapk, its
// manifest.json. No operating system needed: the archive is read through ZipReader.
#pragma once
#include <string>

#include "bundle_layout.h"

class ZipReader;

// The manifest is read into memory only up to this size; a larger one is unreadable.
constexpr size_t kBundleManifestLimit = 1 << 20;

// What the archive's entry names say it is (BundleKindOfEntries).
bool BundleKindOfArchive(ZipReader& reader, BundleKind* kind);

BundleProblem ReadBundleArchive(ZipReader& reader, BundleKind kind, BundleLayout* layout);

// An entry's data into memory, when it is at most `limit` bytes; false otherwise.
bool ReadEntryText(ZipReader& reader, const std::string& name, size_t limit, std::string* text);
