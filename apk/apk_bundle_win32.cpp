// Bundles of split APKs: their base read like an APK, and their install (the splits
// the phone needs in one package-manager session, then the OBB files).
#include <windows.h>

#include "apk_info.h"
#include "badging_parser.h"
#include "bundle_archive.h"
#include "bundle_kind.h"
#include "file_size.h"
#include "install_outcome.h"
#include "process_runner.h"
#include "size_text.h"
#include "zip_reader.h"

namespace {

// What an .apkm that cannot be read is: an encrypted one; any other bundle: unreadable.
BundleProblem UnreadableProblem(BundleKind kind) {
    return kind == BundleKind::kApkm ? BundleProblem::kEncrypted : BundleProblem::kUnreadable;
}

// Reads the layout; an .apkm that is no archive at all is an encrypted one.
BundleProblem OpenBundleLayout(const std::string& path, BundleLayout* layout) {
    const BundleKind kind = BundleKindOfFile(path);
    ZipReader* reader = nullptr;
    if (OpenArchive(path.c_str(), &reader) != kZipOk) {
        const bool exists = GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
        return exists ? UnreadableProblem(kind) : BundleProblem::kUnreadable;
    }
    const BundleProblem problem = ReadBundleArchive(*reader, kind, layout);
    CloseArchive(reader);
    return problem;
}

// Whether the disk holding `folder` has `bytes` free for this user. When the system
// cannot tell, the write itself is the judge (and its failure is cleaned up).
bool HasRoomFor(const std::string& folder, uint64_t bytes) {
    ULARGE_INTEGER available;
    if (!GetDiskFreeSpaceExA(folder.c_str(), &available, nullptr, nullptr)) return true;
    return available.QuadPart >= bytes;
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? std::string(".\\") : path.substr(0, slash + 1);
}

enum class Extracted { kOk, kNoRoom, kFailed };

// One entry to `destination`, at exactly the size the layout was made with: the
// reader writes no byte past it, however far the data inflates, and the disk must
// have room for it first. A failed file is removed.
// By index: two entries may differ in the case of their names only.
Extracted ExtractBundleEntry(const std::string& archivePath, int index, uint64_t size,
                             const std::string& destination) {
    if (!HasRoomFor(FolderOf(destination), size)) return Extracted::kNoRoom;
    ZipReader* reader = nullptr;
    if (OpenArchive(archivePath.c_str(), &reader) != kZipOk) return Extracted::kFailed;
    ZipEntryInfo info{};
    const bool ok = GetItem(reader, index, &info) == kZipOk &&
                    static_cast<uint32_t>(info.uncompressedSize) == size &&
                    UnzipItemToFile(reader, index, destination.c_str(), size) == kZipOk;
    CloseArchive(reader);
    if (ok && FileSizeOf(destination) == static_cast<int64_t>(size)) return Extracted::kOk;
    DeleteFileA(destination.c_str());
    return Extracted::kFailed;
}

// An APK is an archive with a manifest; an encrypted one is neither.
bool LooksLikeApk(const std::string& path) {
    ZipReader* reader = nullptr;
    if (OpenArchive(path.c_str(), &reader) != kZipOk) return false;
    int index = -1;
    ZipEntryInfo info{};
    const bool found = FindItem(reader, "AndroidManifest.xml", &index, &info) == kZipOk;
    CloseArchive(reader);
    return found;
}

}  // namespace

InstallOutcome BundleProblemOutcome(BundleProblem problem) {
    switch (problem) {
        case BundleProblem::kEncrypted:
            return InstallOutcome::BundleEncrypted;
        case BundleProblem::kNoBase:
            return InstallOutcome::BundleWithoutBase;
        case BundleProblem::kMixed:
            return InstallOutcome::BundleMixed;
        case BundleProblem::kUnsafeName:
            return InstallOutcome::BundleUnsafeName;
        case BundleProblem::kNoRoom:
            return InstallOutcome::BundleNoRoom;
        case BundleProblem::kUnreadable:
        case BundleProblem::kNone:
            break;
    }
    return InstallOutcome::BundleUnreadable;
}

bool ApkInfo::ReadBundleBase() {
    bundleProblem = OpenBundleLayout(apkPath, &bundle_);
    if (bundleProblem != BundleProblem::kNone) return false;
    if (!readScratch_.Make()) {
        bundleProblem = BundleProblem::kUnreadable;
        return false;
    }
    const BundleSplit& base = bundle_.splits[0];
    const std::string path = readScratch_.File("base.apk");
    const Extracted extracted = ExtractBundleEntry(apkPath, base.index, base.size, path);
    if (extracted != Extracted::kOk || !LooksLikeApk(path)) {
        bundleProblem = extracted == Extracted::kNoRoom ? BundleProblem::kNoRoom
                                                        : UnreadableProblem(bundle_.kind);
        readScratch_.Clear();
        return false;
    }
    basePath_ = path;
    return true;
}

PhoneTraits ApkInfo::QueryPhoneTraits(const std::string& serial) {
    // The list came with Android 5; older phones name their one ABI (and a second).
    const std::string list = AdbShell(serial, kAbiListRequest);
    const std::string abi = list.find_first_not_of(" \r\n") == std::string::npos
                                ? AdbShell(serial, kAbiRequest)
                                : std::string();
    return ReadPhoneTraits(list, abi, AdbShell(serial, kDensityRequest));
}

std::string ApkInfo::BundleSizeText(const BundleLayout& layout, const std::string& serial) {
    const uint64_t size = BundleInstallSize(layout, serial);
    return FormatSizeText(size > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(size));
}

uint64_t ApkInfo::BundleInstallSize(const BundleLayout& layout, const std::string& serial) {
    const PhoneTraits phone = serial.empty() ? PhoneTraits() : QueryPhoneTraits(serial);
    uint64_t size = 0;
    for (const BundleSplit& split : ChooseSplits(layout.splits, phone)) size += split.size;
    for (const BundleExpansion& expansion : layout.expansions) size += expansion.size;
    return size;
}

// Every APK must name the base's package and version code, and the base must be one:
// aapt reads each APK. Without
// the tool the check is left to the phone, which refuses such a session as well.
BundleProblem ApkInfo::CheckSplitsAgree(const std::vector<SessionApk>& apks) {
    if (toolPath.empty() || GetFileAttributesA(toolPath.c_str()) == INVALID_FILE_ATTRIBUTES)
        return BundleProblem::kNone;
    std::string package, versionCode;
    for (const SessionApk& apk : apks) {
        const std::string out = CaptureOutput(BadgingCommand(toolPath, apk.localPath).c_str());
        if (out.empty() || IsDumpFailure(out)) return BundleProblem::kUnreadable;
        const std::string name = BadgingValue(out, "package: name='");
        const std::string code = BadgingValue(out, "versionCode='");
        // The base comes first, and it declares no split.
        if (&apk == &apks.front() && !BadgingValue(out, "split='").empty())
            return BundleProblem::kNoBase;
        if (package.empty() && versionCode.empty()) {
            package = name;
            versionCode = code;
        } else if (name != package || code != versionCode) {
            return BundleProblem::kMixed;
        }
    }
    return BundleProblem::kNone;
}

bool ApkInfo::PushExpansions(const BundleLayout& layout, const std::string& serial,
                             uint64_t doneBefore, uint64_t total, const PushProgress& progress) {
    bool all = true;
    uint64_t done = doneBefore;
    for (const BundleExpansion& expansion : layout.expansions) {
        // One at a time: OBB files are large, and each goes once it is on the phone.
        ScratchFolder scratch;
        const std::string local = scratch.Make() ? scratch.File("data.obb") : std::string();
        const bool pushed =
            !local.empty() &&
            ExtractBundleEntry(apkPath, expansion.index, expansion.size, local) == Extracted::kOk &&
            AdbPushFile(serial, local, "/sdcard/" + expansion.phonePath,
                        ProgressOfPart(progress, done, total));
        all = all && pushed;
        done += expansion.size;
    }
    return all;
}

int ApkInfo::InstallBundle(bool toSdCard, const std::string& serial, const PushProgress& progress) {
    BundleLayout layout;
    BundleProblem problem = OpenBundleLayout(apkPath, &layout);
    if (problem != BundleProblem::kNone) return static_cast<int>(BundleProblemOutcome(problem));
    const std::vector<BundleSplit> chosen = ChooseSplits(layout.splits, QueryPhoneTraits(serial));

    // Only the APKs this phone gets are taken out, into a folder that goes with the install.
    ScratchFolder scratch;
    if (!scratch.Make()) return static_cast<int>(InstallOutcome::BundleUnreadable);
    // They are all held at once: the disk must take the whole set before the first.
    uint64_t total = 0;
    for (const BundleSplit& split : chosen) total += split.size;
    if (!HasRoomFor(scratch.File(""), total)) return static_cast<int>(InstallOutcome::BundleNoRoom);
    std::vector<SessionApk> apks;
    for (size_t i = 0; i < chosen.size(); ++i) {
        const std::string local = scratch.File(std::to_string(i) + ".apk");
        const Extracted extracted =
            ExtractBundleEntry(apkPath, chosen[i].index, chosen[i].size, local);
        if (extracted == Extracted::kNoRoom) return static_cast<int>(InstallOutcome::BundleNoRoom);
        if (extracted != Extracted::kOk || !LooksLikeApk(local))
            return static_cast<int>(BundleProblemOutcome(UnreadableProblem(layout.kind)));
        apks.push_back({local, chosen[i].size});
    }
    problem = CheckSplitsAgree(apks);
    if (problem != BundleProblem::kNone) return static_cast<int>(BundleProblemOutcome(problem));
    const uint64_t apkTotal = total;
    for (const BundleExpansion& expansion : layout.expansions) total += expansion.size;

    // A bundle whose phone needs only its base installs like one APK, on any phone.
    const std::string reply = WithInstallLocation(toSdCard, serial, [&] {
        if (apks.size() == 1)
            return AdbInstall(serial, apks[0].localPath, !toSdCard,
                              ProgressOfPart(progress, 0, total));
        return AdbInstallSession(serial, apks, !toSdCard, ProgressOfPart(progress, 0, total));
    });
    InstallOutcome outcome = ClassifyInstallReply(reply);
    if (outcome == InstallOutcome::Succeeded && !layout.expansions.empty() &&
        !PushExpansions(layout, serial, apkTotal, total, progress))
        outcome = InstallOutcome::ExpansionsFailed;
    return static_cast<int>(outcome);
}
