// Bundles of split APKs: their base read like an APK, and their install (the splits
// the phone needs in one package-manager session, then the OBB files).
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "adb_helper_replies.h"
#include "apk_info.h"
#include "badging_parser.h"
#include "bundle_archive.h"
#include "bundle_kind.h"
#include "file_size.h"
#include "install_outcome.h"
#include "learnt_location.h"
#include "manifest_entry.h"
#include "process_runner.h"
#include "size_text.h"
#include "timeline.h"
#include "zip_reader.h"

namespace {

// Whether the file begins like a ZIP archive. An encrypted .apkm does not; a
// truncated or otherwise unreadable archive still does.
bool StartsLikeZip(const std::string& path) {
    Win32Handle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file) return false;
    char head[4] = {};
    DWORD read = 0;
    return ReadFile(file.Get(), head, sizeof head, &read, nullptr) && read == sizeof head &&
           memcmp(head, "PK\x03\x04", 4) == 0;
}

// An .apkm is encrypted when what should be an archive is none at all; anything
// else that cannot be read is unreadable.
BundleProblem UnreadableProblem(BundleKind kind, const std::string& path) {
    const bool exists = GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
    if (kind == BundleKind::kApkm && exists && !StartsLikeZip(path))
        return BundleProblem::kEncrypted;
    return BundleProblem::kUnreadable;
}

// Reads the layout, from the archive's entries and manifest.
BundleProblem ReadLayoutOf(const std::string& path, BundleLayout* layout) {
    const BundleKind kind = BundleKindOfFile(path);
    ZipReader* reader = nullptr;
    if (OpenArchive(path.c_str(), &reader) != kZipOk) return UnreadableProblem(kind, path);
    const BundleProblem problem = ReadBundleArchive(*reader, kind, layout);
    CloseArchive(reader);
    return problem;
}

// Whether the disk holding `folder` has room for `bytes` and still keeps its margin
// free for this user. When the system cannot tell, the write itself is the judge
// (and its failure is cleaned up).
bool HasRoomFor(const std::string& folder, uint64_t bytes) {
    ULARGE_INTEGER available;
    if (!GetDiskFreeSpaceExA(folder.c_str(), &available, nullptr, nullptr)) return true;
    return LeavesFreeSpace(available.QuadPart, bytes);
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

// What aapt says of one APK: its package, version code and split ("" for a base).
struct ApkIdentity {
    std::string package;
    std::string versionCode;
    std::string split;
};

bool ReadIdentity(const std::string& tool, const std::string& apk, ApkIdentity* identity) {
    const std::string out = CaptureOutput(BadgingCommand(tool, apk).c_str());
    if (out.empty() || IsDumpFailure(out)) return false;
    identity->package = BadgingValue(out, "package: name='");
    identity->versionCode = BadgingValue(out, "versionCode='");
    identity->split = BadgingValue(out, "split='");
    return !identity->package.empty();
}

// The weaker of two signings, for a set of APKs that the phone takes only when each is signed.
ApkSigning Weaker(ApkSigning a, ApkSigning b) {
    for (ApkSigning weak : {ApkSigning::kNone, ApkSigning::kUnknown, ApkSigning::kV1}) {
        if (a == weak || b == weak) return weak;
    }
    return a == ApkSigning::kV2Plus || b == ApkSigning::kV2Plus ? ApkSigning::kV2Plus : a;
}

bool ToolExists(const std::string& tool) {
    return !tool.empty() && GetFileAttributesA(tool.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// When no file name says which APK is the base, the APK whose manifest declares no
// split is. The largest are asked first: a base usually is.
BundleProblem FindBaseByContent(const std::string& archive, const std::string& tool,
                                BundleLayout* layout) {
    if (!ToolExists(tool)) return BundleProblem::kNoBase;
    std::vector<size_t> order(layout->splits.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [layout](size_t a, size_t b) {
        return layout->splits[a].size > layout->splits[b].size;
    });
    ScratchFolder scratch;
    if (!scratch.Make()) return BundleProblem::kUnreadable;
    const std::string local = scratch.File("candidate.apk");
    for (size_t i : order) {
        const BundleSplit& split = layout->splits[i];
        const Extracted extracted = ExtractBundleEntry(archive, split.index, split.size, local);
        if (extracted == Extracted::kNoRoom) return BundleProblem::kNoRoom;
        ApkIdentity identity;
        const bool base = extracted == Extracted::kOk && ReadIdentity(tool, local, &identity) &&
                          identity.split.empty();
        DeleteFileA(local.c_str());
        if (!base) continue;
        BundleSplit found = split;
        found.split.clear();
        layout->splits.erase(layout->splits.begin() + static_cast<std::ptrdiff_t>(i));
        layout->splits.insert(layout->splits.begin(), found);
        return BundleProblem::kNone;
    }
    return BundleProblem::kNoBase;
}

// The layout, its base found by file name or else by content.
BundleProblem OpenBundleLayout(const std::string& path, const std::string& tool,
                               BundleLayout* layout) {
    const BundleProblem problem = ReadLayoutOf(path, layout);
    if (problem != BundleProblem::kNoBase || layout->splits.empty()) return problem;
    return FindBaseByContent(path, tool, layout);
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
        case BundleProblem::kOversized:
            return InstallOutcome::BundleOversized;
        case BundleProblem::kManifestMismatch:
            return InstallOutcome::BundleManifestMismatch;
        case BundleProblem::kUnreadable:
        case BundleProblem::kNone:
            break;
    }
    return InstallOutcome::BundleUnreadable;
}

bool ApkInfo::ReadBundleBase() {
    bundleProblem = OpenBundleLayout(apkPath, toolPath, &bundle_);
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
                                                        : UnreadableProblem(bundle_.kind, path);
        readScratch_.Clear();
        return false;
    }
    basePath_ = path;
    return true;
}

PhoneTraits ApkInfo::QueryPhoneTraits(const std::string& serial,
                                      std::vector<std::string>* abiNames) {
    const std::vector<std::string> abis = QueryPhoneAbis(serial);
    if (abiNames) *abiNames = abis;
    std::string list;
    for (const std::string& abi : abis) list += (list.empty() ? "" : ",") + abi;
    return ReadPhoneTraits(list, "", AdbShell(serial, kDensityRequest));
}

std::string ApkInfo::BundleSizeText(const BundleLayout& layout, const std::string& serial) {
    const uint64_t size = BundleInstallSize(layout, serial);
    return FormatSizeText(size > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(size));
}

uint64_t ApkInfo::BundleInstallSize(const BundleLayout& layout, const std::string& serial) {
    const PhoneTraits phone = serial.empty() ? PhoneTraits() : QueryPhoneTraits(serial);
    std::vector<BundleSplit> apks;
    // A phone whose processor runs none of them is told so at the install; until then
    // the size is what any phone might get.
    if (!ChooseApks(layout, phone, &apks)) ChooseApks(layout, PhoneTraits(), &apks);
    uint64_t size = 0;
    for (const BundleSplit& split : apks) size += split.size;
    for (const BundleExpansion& expansion : layout.expansions) size += expansion.size;
    return size;
}

// Every APK must name the base's package and version code, the base must be one,
// and manifest.json, which names the OBB folder, must name the base's package. Each
// APK's manifest is read here, as aapt would report it; aapt reads those that cannot
// be read so (starting it costs about 100 ms an APK under Wine). Without the tool the
// APK checks are left to the phone, which refuses such a session as well;
// `expansionsVouched` then stays false.
BundleProblem ApkInfo::CheckBundleAgrees(const BundleLayout& layout,
                                         const std::vector<SessionApk>& apks,
                                         bool* expansionsVouched) {
    *expansionsVouched = false;
    if (!ToolExists(toolPath)) return BundleProblem::kNone;
    const auto readIdentity = [this](const std::string& apk, ApkIdentity* identity) {
        ManifestIdentity manifest;
        if (!ReadManifestIdentityOf(apk, &manifest)) return ReadIdentity(toolPath, apk, identity);
        *identity = {manifest.package, BadgingVersionCode(manifest), manifest.split};
        return true;
    };
    ApkIdentity base;
    for (const SessionApk& apk : apks) {
        ApkIdentity identity;
        if (!readIdentity(apk.localPath, &identity)) return BundleProblem::kUnreadable;
        if (&apk == &apks.front()) {
            // The base comes first, and it declares no split.
            if (!identity.split.empty()) return BundleProblem::kNoBase;
            base = identity;
        } else if (identity.package != base.package || identity.versionCode != base.versionCode) {
            return BundleProblem::kMixed;
        }
    }
    if (!layout.package.empty() && layout.package != base.package)
        return BundleProblem::kManifestMismatch;
    *expansionsVouched = layout.package == base.package;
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
        const bool extracted =
            !local.empty() &&
            ExtractBundleEntry(apkPath, expansion.index, expansion.size, local) == Extracted::kOk;
        const std::string remote = "/sdcard/" + expansion.phonePath;
        bool pushed =
            extracted && AdbPushFile(serial, local, remote, ProgressOfPart(progress, done, total));
        // A partial OBB would pass for the game's data: it goes with the failed push.
        if (extracted && !pushed) AdbCleanUp(serial, "shell:rm -f " + ShellQuoted(remote));
        all = all && pushed;
        done += expansion.size;
    }
    return all;
}

// The base's facts from the reading; the signing of every APK that goes; the room of
// each APK (twice when pushed and copied by the package manager), and of the OBB files
// beside them.
ApkFacts ApkInfo::BundleFacts(const std::vector<SessionApk>& apks, uint64_t apkTotal,
                              uint64_t total, bool toSdCard, bool streamed) const {
    ApkFacts facts = FactsOfReading();
    facts.signing = ApkSigning::kV2Plus;
    for (const SessionApk& apk : apks) {
        const ApkSigning one = ReadApkSigningOf(apk.localPath);
        facts.signing = &apk == &apks.front() ? one : Weaker(facts.signing, one);
    }
    if (!toSdCard) facts.neededBytes = streamed ? total : total + apkTotal;
    return facts;
}

std::string ApkInfo::StreamBundle(bool toSdCard, const std::string& serial,
                                  const PhoneProfile& profile, const std::vector<SessionApk>& apks,
                                  const PushProgress& progress,
                                  const std::function<void(const std::string&)>& replied,
                                  bool* taken) {
    if (apks.size() == 1)
        return InstallStreamed(toSdCard, serial, profile, apks[0].localPath, progress, replied,
                               taken);
    std::lock_guard<std::mutex> one(adbMutex_);
    LearntLocation location(LocationShell(serial), profile, toSdCard);
    const StreamedReply result =
        adb.StreamSession(serial, apks, !toSdCard, progress, [&location] { location.WaitSet(); });
    *taken = result.kind != StreamedReply::Kind::kNotTaken;
    if (!*taken) return result.reply;
    if (replied) replied(result.reply);
    AfterStreamed(serial, location);
    return result.reply;
}

// The push path of a bundle. Where the phone's location was learnt ahead, it is set
// beside the pushes and put back once the outcome is told; otherwise it is read, set
// and put back around the install.
std::string ApkInfo::PushBundle(bool toSdCard, const std::string& serial,
                                const PhoneProfile& profile, const std::vector<SessionApk>& apks,
                                const PushProgress& progress,
                                const std::function<void(const std::string&)>& replied) {
    // A bundle whose phone needs only its base installs like one APK, on any phone.
    const auto install = [&](const std::function<void()>& beforeCommit) {
        if (apks.size() == 1) {
            if (beforeCommit) beforeCommit();
            return AdbInstall(serial, apks[0].localPath, !toSdCard, progress);
        }
        return AdbInstallSession(serial, apks, !toSdCard, progress, beforeCommit);
    };
    if (profile.locationForm == LocationForm::kUnknown) {
        const std::string reply =
            WithInstallLocation(toSdCard, serial, [&] { return install(nullptr); });
        replied(reply);
        return reply;
    }
    LearntLocation location(LocationShell(serial), profile, toSdCard);
    const std::string reply = install([&location] { location.WaitSet(); });
    replied(reply);
    location.PutBack();
    return reply;
}

int ApkInfo::InstallBundle(bool toSdCard, const std::string& serial, const PushProgress& progress,
                           const std::function<void(int)>& told) {
    BundleLayout layout;
    BundleProblem problem = OpenBundleLayout(apkPath, toolPath, &layout);
    if (problem != BundleProblem::kNone) return static_cast<int>(BundleProblemOutcome(problem));
    TimelineMark("bundle layout read");
    std::vector<BundleSplit> chosen;
    // Learnt when the phone was chosen; asked now when it was not.
    const PhoneProfile profile = LearnPhone(serial);
    std::vector<std::string> abis = profile.facts.abis;
    const PhoneTraits traits =
        profile.facts.abis.empty() ? QueryPhoneTraits(serial, &abis) : profile.traits;
    // An app without code for this processor would install and then crash.
    if (!ChooseApks(layout, traits, &chosen))
        return static_cast<int>(InstallOutcome::NoMatchingAbis);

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
            return static_cast<int>(BundleProblemOutcome(UnreadableProblem(layout.kind, local)));
        apks.push_back({local, chosen[i].size});
    }
    TimelineMark("bundle APKs taken out");
    // Checked before any byte goes to the phone.
    bool expansionsVouched = false;
    problem = CheckBundleAgrees(layout, apks, &expansionsVouched);
    if (problem != BundleProblem::kNone) return static_cast<int>(BundleProblemOutcome(problem));
    TimelineMark("bundle APKs agree");
    const uint64_t apkTotal = total;
    for (const BundleExpansion& expansion : layout.expansions) total += expansion.size;
    const InstallCheck check =
        CheckBeforeSending(serial, BundleFacts(apks, apkTotal, total, toSdCard, profile.streams),
                           &abis, &profile.facts);
    if (check.failure != CheckFailure::kNone) return static_cast<int>(CheckOutcome(check.failure));
    TimelineMark("checks before sending done");

    const PushProgress apkProgress = ProgressOfPart(progress, 0, total);
    bool taken = false;
    std::string reply;
    // Without OBB files to follow, the package manager's reply is the outcome.
    const auto replied = [&layout, &told](const std::string& answer) {
        if (layout.expansions.empty()) told(static_cast<int>(ClassifyInstallReply(answer)));
    };
    if (profile.streams)
        reply = StreamBundle(toSdCard, serial, profile, apks, apkProgress, replied, &taken);
    if (!taken) reply = PushBundle(toSdCard, serial, profile, apks, apkProgress, replied);
    InstallOutcome outcome = ClassifyInstallReply(reply);
    if (outcome != InstallOutcome::Succeeded || layout.expansions.empty())
        return static_cast<int>(outcome);
    // OBB files whose folder nothing vouches for stay on this computer.
    if (!expansionsVouched || !PushExpansions(layout, serial, apkTotal, total, progress))
        outcome = InstallOutcome::ExpansionsFailed;
    return static_cast<int>(outcome);
}
