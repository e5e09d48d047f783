#include "bundle_layout.h"

#include <algorithm>
#include <cstring>

#include "ascii_text.h"
#include "json_value.h"
#include "phone_replies.h"
#include "zip_paths.h"

namespace {

bool IsApkName(const std::string& name) { return EndsWith(AsciiLower(name), ".apk"); }

const BundleEntry* FindEntry(const std::vector<BundleEntry>& entries, const std::string& name) {
    for (const BundleEntry& entry : entries) {
        if (entry.name == name) return &entry;
    }
    return nullptr;
}

// Base first, the rest in archive order.
void PutBaseFirst(std::vector<BundleSplit>* splits) {
    std::stable_partition(splits->begin(), splits->end(),
                          [](const BundleSplit& s) { return s.split.empty(); });
}

// .apks: the APKs under splits/ (standalones/ are whole APKs for old phones and
// are not installed together with splits); archives from other tools keep them at
// the top level, bundletool's universal mode one universal.apk. An .apks of
// standalones only installs one of them.
BundleProblem ReadApksOrApkm(const std::vector<BundleEntry>& entries, bool apks,
                             BundleLayout* layout) {
    bool underSplits = false, topLevel = false;
    for (const BundleEntry& entry : entries) {
        if (!IsApkName(entry.name)) continue;
        if (StartsWith(entry.name, "splits/")) underSplits = true;
        if (entry.name.find_first_of("/\\") == std::string::npos) topLevel = true;
    }
    const char* folder = "";
    if (apks && underSplits) folder = "splits/";
    if (apks && !underSplits && !topLevel) folder = "standalones/";
    layout->standalones = StartsWith(folder, "standalones/");
    for (const BundleEntry& entry : entries) {
        if (!IsApkName(entry.name)) continue;
        if (!zip::StaysInside(entry.name)) return BundleProblem::kUnsafeName;
        if (!StartsWith(entry.name, folder)) continue;
        const std::string rest = entry.name.substr(strlen(folder));
        if (rest.find_first_of("/\\") != std::string::npos) continue;
        // Each standalone is a whole application: a base.
        const std::string split = layout->standalones ? std::string() : SplitNameOfFile(rest);
        layout->splits.push_back({entry.name, split, entry.size, entry.index});
    }
    return BundleProblem::kNone;
}

// Every entry the bundle would take out must inflate within the guards.
BundleProblem CheckInflation(const std::vector<BundleEntry>& entries, const BundleLayout& layout) {
    for (const BundleEntry& entry : entries) {
        if (InflatesWithinBounds(entry)) continue;
        for (const BundleSplit& split : layout.splits) {
            if (split.entry == entry.name) return BundleProblem::kOversized;
        }
        for (const BundleExpansion& expansion : layout.expansions) {
            if (expansion.entry == entry.name) return BundleProblem::kOversized;
        }
    }
    return BundleProblem::kNone;
}

BundleProblem ReadXapkExpansions(const JsonValue& manifest, const std::vector<BundleEntry>& entries,
                                 BundleLayout* layout) {
    // The package names a folder on the phone: only a well-formed name may.
    if (!manifest["expansions"].items.empty() && !IsValidPackageName(layout->package))
        return BundleProblem::kUnsafeName;
    for (const JsonValue& item : manifest["expansions"].items) {
        const std::string file = item["file"].Scalar();
        const std::string path = item["install_path"].Scalar();
        if (file.empty() || path.empty()) continue;
        // The file must lie inside the archive's folder, and its place on the phone
        // inside this package's own OBB folder.
        const std::string folder = "Android/obb/" + layout->package + "/";
        if (!zip::StaysInside(file) || !zip::StaysInside(path) || !StartsWith(path, folder) ||
            path.size() == folder.size() || path.find('\\') != std::string::npos)
            return BundleProblem::kUnsafeName;
        const BundleEntry* entry = FindEntry(entries, file);
        if (!entry) return BundleProblem::kUnreadable;
        layout->expansions.push_back({file, path, entry->size, entry->index});
    }
    return BundleProblem::kNone;
}

BundleProblem ReadXapk(const std::vector<BundleEntry>& entries, const std::string& manifestText,
                       BundleLayout* layout) {
    JsonValue manifest;
    if (!ParseJson(manifestText, &manifest) || manifest.type != JsonValue::Type::kObject)
        return BundleProblem::kUnreadable;
    layout->package = manifest["package_name"].Scalar();
    layout->versionCode = manifest["version_code"].Scalar();
    const JsonValue& listed = manifest["split_apks"];
    if (listed.items.empty()) {
        // A single-APK .xapk: its one top-level APK is the application.
        BundleProblem problem = ReadApksOrApkm(entries, false, layout);
        if (problem != BundleProblem::kNone) return problem;
        if (layout->splits.size() == 1) layout->splits[0].split.clear();
    }
    for (const JsonValue& item : listed.items) {
        const std::string file = item["file"].Scalar();
        const std::string id = item["id"].Scalar();
        if (!zip::StaysInside(file)) return BundleProblem::kUnsafeName;
        const BundleEntry* entry = FindEntry(entries, file);
        if (!entry) return BundleProblem::kUnreadable;
        layout->splits.push_back(
            {file, id == "base" ? std::string() : id, entry->size, entry->index});
    }
    return ReadXapkExpansions(manifest, entries, layout);
}

}  // namespace

bool InflatesWithinBounds(const BundleEntry& entry) {
    if (entry.size > kBundleEntryLimit) return false;
    return entry.size <= kBundleRatioFloor || entry.size / kBundleInflationRatio <= entry.stored;
}

bool LeavesFreeSpace(uint64_t available, uint64_t bytes) {
    return available >= kFreeSpaceMargin && available - kFreeSpaceMargin >= bytes;
}

BundleKind BundleKindOf(const std::string& path) {
    const std::string name = AsciiLower(path);
    if (EndsWith(name, ".apks")) return BundleKind::kApks;
    if (EndsWith(name, ".xapk")) return BundleKind::kXapk;
    if (EndsWith(name, ".apkm")) return BundleKind::kApkm;
    return BundleKind::kNone;
}

bool BundleKindOfEntries(const std::vector<std::string>& names, BundleKind* kind) {
    auto has = [&names](const char* wanted) {
        return std::find(names.begin(), names.end(), wanted) != names.end();
    };
    // An APK may carry anything besides its manifest, even a file named like a
    // bundle's: its manifest decides.
    if (has("AndroidManifest.xml")) {
        *kind = BundleKind::kNone;
        return true;
    }
    if (has("manifest.json")) {
        *kind = BundleKind::kXapk;
        return true;
    }
    if (has("info.json")) {
        *kind = BundleKind::kApkm;
        return true;
    }
    const bool apks = has("toc.pb") || std::any_of(names.begin(), names.end(), IsApkName);
    if (apks) *kind = BundleKind::kApks;
    return apks;
}

std::string SplitNameOfFile(const std::string& fileName) {
    std::string stem = fileName;
    if (IsApkName(stem)) stem.resize(stem.size() - 4);
    if (stem == "base" || stem == "base-master" || stem == "universal") return "";
    if (StartsWith(stem, "split_")) return stem.substr(6);
    const size_t dash = stem.find('-');
    if (dash == std::string::npos) return stem;
    const std::string module = stem.substr(0, dash);
    const std::string suffix = stem.substr(dash + 1);
    if (suffix == "master") return module;
    return module == "base" ? "config." + suffix : module + ".config." + suffix;
}

BundleProblem ReadBundleLayout(BundleKind kind, const std::vector<BundleEntry>& entries,
                               const std::string& manifestText, BundleLayout* layout) {
    *layout = BundleLayout();
    layout->kind = kind;
    BundleProblem problem = BundleProblem::kUnreadable;
    if (kind == BundleKind::kXapk) problem = ReadXapk(entries, manifestText, layout);
    if (kind == BundleKind::kApks || kind == BundleKind::kApkm)
        problem = ReadApksOrApkm(entries, kind == BundleKind::kApks, layout);
    if (problem != BundleProblem::kNone) return problem;
    problem = CheckInflation(entries, *layout);
    if (problem != BundleProblem::kNone) return problem;
    PutBaseFirst(&layout->splits);
    if (layout->splits.empty() || !layout->splits[0].split.empty()) return BundleProblem::kNoBase;
    return BundleProblem::kNone;
}
