// What a split-APK bundle holds, read from its entry names and its manifest:
// .apks (bundletool: splits/base-master.apk, splits/base-xxhdpi.apk, ...),
// .xapk (manifest.json with split_apks and OBB expansions) and .apkm (info.json,
// base.apk, split_config.*.apk). No operating system needed.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

enum class BundleKind { kNone, kApks, kXapk, kApkm };

// By the file name's extension, ASCII case ignored; kNone for anything else (.apk).
// Only a long name tells: a short (8.3) name turns ".xapk" into ".XAP" and ".apks"
// into ".APK".
BundleKind BundleKindOf(const std::string& path);

// By what an archive holds, whatever its name: an APK has AndroidManifest.xml at its
// top; an .xapk has manifest.json, an .apkm info.json, an .apks toc.pb or APKs of its
// own. False when the names say none of these.
bool BundleKindOfEntries(const std::vector<std::string>& names, BundleKind* kind);

// One entry of the bundle's archive, as its central directory lists it.
struct BundleEntry {
    std::string name;
    uint64_t size = 0;    // uncompressed
    int index = -1;       // in the archive
    uint64_t stored = 0;  // compressed, as the archive holds it
};

// Zip-bomb guards: an entry the bundle takes out may inflate to at most
// kBundleInflationRatio times its stored size (entries up to kBundleRatioFloor are
// not held to the ratio: small files compress unevenly), and never beyond
// kBundleEntryLimit. APKs and OBB files are compressed data already; a real one
// inflates by a few percent, not a hundredfold.
constexpr uint64_t kBundleInflationRatio = 100;
constexpr uint64_t kBundleRatioFloor = 1u << 20;
constexpr uint64_t kBundleEntryLimit = 3ull << 30;
bool InflatesWithinBounds(const BundleEntry& entry);

// What the disk of the temporary folder keeps free after taking out a bundle's files:
// the system and other programs need room too.
constexpr uint64_t kFreeSpaceMargin = 256u << 20;
bool LeavesFreeSpace(uint64_t available, uint64_t bytes);

// One APK of the bundle. `split` is the split name the APK declares
// ("config.xxhdpi", "feature1", "feature1.config.arm64_v8a"), empty for the base.
struct BundleSplit {
    std::string entry;
    std::string split;
    uint64_t size = 0;
    int index = -1;  // of the entry in the archive
};

// One OBB file and where it goes on the phone, below the shared storage
// ("Android/obb/<package>/main.12.<package>.obb").
struct BundleExpansion {
    std::string entry;
    std::string phonePath;
    uint64_t size = 0;
    int index = -1;
};

enum class BundleProblem {
    kNone,
    kUnreadable,        // not an archive, or a manifest that cannot be read
    kEncrypted,         // an .apkm whose APKs are encrypted
    kNoBase,            // no base APK
    kMixed,             // APKs of different packages or version codes
    kUnsafeName,        // an entry name that would climb out of its folder
    kNoRoom,            // the temporary folder's disk cannot hold the APKs to take out
    kOversized,         // an entry would inflate far beyond its stored size or any real APK
    kManifestMismatch,  // manifest.json names another package than its base APK
};

struct BundleLayout {
    BundleKind kind = BundleKind::kNone;
    std::vector<BundleSplit> splits;  // the base first
    std::vector<BundleExpansion> expansions;
    std::string package;      // from the manifest, when it names one
    std::string versionCode;  // likewise
    // An .apks of standalone APKs only (bundletool's standalones/, for phones before
    // Android 5): each is a whole application, `splits` lists them all, and one is
    // installed.
    bool standalones = false;
};

// The bundle's layout from its entries and, for .xapk, the text of manifest.json
// (empty when there is none). kNone when the layout holds a base. kNoBase leaves
// the APKs in `splits`, so that their content can still name the base.
BundleProblem ReadBundleLayout(BundleKind kind, const std::vector<BundleEntry>& entries,
                               const std::string& manifestText, BundleLayout* layout);

// The split name bundletool's and the stores' file names stand for: "base-master.apk"
// is the base (""), "base-xxhdpi.apk" "config.xxhdpi", "feature-master.apk" "feature",
// "split_config.arm64_v8a.apk" "config.arm64_v8a", "base.apk" and bundletool's
// "universal.apk" the base. Any other
// name of an APK stands for the split of that name.
std::string SplitNameOfFile(const std::string& fileName);
