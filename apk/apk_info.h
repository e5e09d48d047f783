// ApkInfo: what the last reading of an APK found (through aapt.exe), the permission
// catalogue, the attached phones and the one AdbHelper every phone exchange goes
// through. The main window owns the only instance. Narrow text is the ANSI code page.
#pragma once
#include <atomic>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "adb_helper.h"
#include "apk_signing.h"
#include "bundle_layout.h"
#include "install_checks.h"
#include "permission_catalogue.h"
#include "phone_list.h"
#include "phone_profile.h"
#include "phone_replies.h"
#include "port_holder.h"
#include "requested_permissions.h"
#include "scratch_folder.h"
#include "split_choice.h"
#include "win32_handle.h"

enum class InstallOutcome : int;
class LearntLocation;

// The install outcome that stands for a bundle that cannot be installed, for its sentence.
InstallOutcome BundleProblemOutcome(BundleProblem problem);

// No icon is this large; a hostile APK must not fill the temporary folder through it.
constexpr uint64_t kIconOutputLimit = 16u * 1024 * 1024;

// "<tool>" d badging "<apk>" ("" when either is empty): aapt.exe splits its own command
// line, so its name is quoted too (a program folder with blanks would otherwise give it
// "Files" as command).
std::string BadgingCommand(const std::string& tool, const std::string& apk);

// aapt.exe's answer for one file, asked on a thread of its own while start-up does
// other work: the slowest step before the window shows.
struct EarlyBadging {
    std::string command;
    std::future<std::string> output;
};
EarlyBadging StartEarlyBadging(const std::string& tool, const std::string& apk);

class ApkInfo {
public:
    ApkInfo();
    ApkInfo(const ApkInfo&) = delete;
    ApkInfo& operator=(const ApkInfo&) = delete;

    // Reading one APK (apk_info_win32.cpp).
    void ReadBadging();
    // Writes the icon entry, at most kIconOutputLimit bytes; nothing when it is larger.
    void ExtractIcon(const std::string& destinationPath);
    std::string BuildBadgingCommand() const;
    // The APK that aapt reads and the icon comes from: apkPath, or for a bundle
    // (.apks, .xapk, .apkm) its base APK taken out into a scratch folder.
    const std::string& ReadPath() const { return basePath_.empty() ? apkPath : basePath_; }
    // The layout of the bundle last read; null for an APK.
    const BundleLayout* Bundle() const { return basePath_.empty() ? nullptr : &bundle_; }
    // The first ReadBadging of the same tool and file takes its output.
    void TakeEarlyBadging(EarlyBadging&& early) { early_ = std::move(early); }
    std::string Utf8ToAnsi(const char* bytes, size_t length) const;

    // The catalogue; the constructor calls both, general table first.
    void LoadAllPermissions();
    void LoadRiskyPermissions();

    // Phones (phone_list_win32.cpp). Operations that take `lock` try for 1 ms and
    // give up with their busy result: true, false, false, "", "".
    bool RefreshPhones();
    // After a RefreshPhones that found nothing: whether the server answered at all.
    bool ServerAnswered();
    // Every device the last RefreshPhones saw, with its state (unauthorized ones too).
    std::vector<DeviceState> LastDeviceStates();
    // Every device the server lists now, with its state; the phone list and the choice
    // stay as they are (phone_state_win32.cpp). Waits while an install holds the link.
    std::vector<DeviceState> DeviceStatesNow();
    // After a search that reached no server: who holds its port, when that is no server.
    PortHolder FindPortHolder();
    // What runs when an install's answer is late (AdbHelper::onInstallWaits).
    void OnInstallWaits(std::function<void()> late);
    void ClearPhones();  // the caller holds `lock`
    PhoneList CopyPhones() const;
    // The serials the server lists now, phone list untouched; false (nothing
    // asked) while another call holds the device link.
    bool TryListSerials(std::vector<std::string>* serials);
    bool SelectPhone(unsigned index);
    std::string CurrentSerial();
    std::string CurrentModel();
    void QueryInstalledState();
    // The size text of what `layout` sends to the phone `serial` (every split when
    // the serial is empty). Asks the phone, so it may wait for an install; it touches
    // nothing of the reading, and any thread may call it.
    std::string BundleSizeText(const BundleLayout& layout, const std::string& serial);
    // `progress` hears the push of the APK (bytes sent, size), on the calling thread.
    // A bundle installs the splits this phone needs in one session, then its OBB files
    // (apk_bundle_win32.cpp); a bundle that cannot be installed gives its Bundle* code.
    // `decided`, when given, hears the outcome as soon as it is known: for an APK, when
    // the package manager has answered, before the pushed copy is removed and the
    // location put back (the call returns after those); for a bundle, at the end.
    int InstallWithLocation(bool toSdCard, const std::string& serial,
                            const PushProgress& progress = nullptr,
                            const std::function<void(int outcome)>& decided = nullptr);

    // What the install needs of the phone `serial` (phone_profile_win32.cpp): learnt
    // once and kept while searches still list the phone. It asks the server for the
    // phone's features and, where the phone takes streamed installs, the phone for its
    // options, install location, system level, ABIs and room, side by side; so it may
    // wait for an install. Any thread may call it.
    PhoneProfile LearnPhone(const std::string& serial);
    // Whether the last install, asked for the SD card, went to the phone's own storage:
    // a phone without SD-card installs takes the fallback without the location option.
    // Known before `decided` hears a success.
    bool InPhoneStorageInstead() const;
    // Options of the installs that follow (a remedy's second try); the default undoes them.
    void SetInstallOptions(const InstallOptions& options);
    // Removes the package read last from the phone, its data included (never -k, which
    // keeps the old signature). True when the phone said "Success".
    bool UninstallFromPhone(const std::string& serial);
    // ro.build.version.sdk; 0 when the phone does not say.
    int PhoneSdk(const std::string& serial);

    // The verdict of the last install's checks before sending (and of the phone's own
    // refusal for its system, whose reply carries the numbers): kNone when none failed.
    // Set before `decided` hears the outcome; program/precheck_tips.h words it.
    InstallCheck LastCheck() const;

    // `lock` as the main window takes it: false when busy after 1 ms.
    bool TryTakeLock();
    void ReleaseLock();

    PermissionTable allPermissions;
    PermissionTable riskyPermissions;
    std::string toolPath;
    std::string apkPath;
    std::string label;
    std::string packageName;
    std::string versionName;
    std::string versionCode;
    std::string sdkText;
    std::string sizeText;
    std::string permissionText;
    std::string riskyPermissionText;
    // Every permission aapt reports, once each, in the order the two texts show them.
    std::vector<RequestedPermission> requestedPermissions;
    std::string iconPath;
    // The bytes sizeText counts, as the reading found them (a bundle: for the phone
    // chosen then, every split when none was).
    uint64_t sizeBytes = 0;
    // What the checks before sending use of the reading (of the base, for a bundle).
    int minSdk = 0;
    int targetSdk = 0;
    std::vector<std::string> nativeCode;
    ApkSigning signing = ApkSigning::kUnknown;
    int installState = kStateUnknown;
    // Why the last reading of a bundle failed; kNone for an APK or a readable bundle.
    BundleProblem bundleProblem = BundleProblem::kNone;
    PhoneList phones;
    std::shared_ptr<PhoneEntry> currentPhone;
    Win32Handle lock;  // auto-reset event, signalled when free
    // Reached only through the operations above, which keep its calls from overlapping.
    AdbHelper adb;

private:
    // Every call into `adb` goes through these, one at a time: the device link keeps
    // process-wide state (transport serial, push buffers) that calls must not share.
    // Only an install overlaps its own exchanges (one push, the rest shell commands
    // with a socket each), holding adbMutex_ throughout.
    // A query (getprop, dumpsys, the location commands), with the query's limit.
    std::string AdbShell(const std::string& serial, const std::string& service);
    // Removing what a failed job left on the phone, with the clean-up limit.
    void AdbCleanUp(const std::string& serial, const std::string& service);
    std::vector<DeviceEntry> AdbListDevices();
    std::string AdbInstall(const std::string& serial, const std::string& localPath, bool internal,
                           const PushProgress& progress);
    std::string AdbInstallSession(const std::string& serial, const std::vector<SessionApk>& apks,
                                  bool internal, const PushProgress& progress,
                                  const std::function<void()>& beforeCommit = nullptr);
    bool AdbPushFile(const std::string& serial, const std::string& localPath,
                     const std::string& phonePath, const PushProgress& progress);
    // The install-location choice for the time of one install, then put back.
    std::string WithInstallLocation(bool toSdCard, const std::string& serial,
                                    const std::function<std::string()>& install);

    // Bundles (apk_bundle_win32.cpp).
    bool ReadBundleBase();
    uint64_t BundleInstallSize(const BundleLayout& layout, const std::string& serial);
    // `abiNames`, when given, gets the ABIs as the phone spells them.
    PhoneTraits QueryPhoneTraits(const std::string& serial,
                                 std::vector<std::string>* abiNames = nullptr);
    // `told` hears the outcome as soon as it is final (before the clean-up of a streamed
    // bundle without OBB files); InstallWithLocation tells it at the end otherwise.
    int InstallBundle(bool toSdCard, const std::string& serial, const PushProgress& progress,
                      const std::function<void(int)>& told);
    // `streamed`: the APKs land on the phone once, not pushed and then copied.
    ApkFacts BundleFacts(const std::vector<SessionApk>& apks, uint64_t apkTotal, uint64_t total,
                         bool toSdCard, bool streamed) const;
    BundleProblem CheckBundleAgrees(const BundleLayout& layout, const std::vector<SessionApk>& apks,
                                    bool* expansionsVouched);
    bool PushExpansions(const BundleLayout& layout, const std::string& serial, uint64_t doneBefore,
                        uint64_t total, const PushProgress& progress);

    // The location read, and set when it differs from the one wanted, through `shell`.
    struct LocationChange {
        LocationForm form = LocationForm::kUnknown;
        int previous = -1;
        bool changed = false;
    };
    LocationChange ChangeLocation(bool toSdCard,
                                  const std::function<std::string(const std::string&)>& shell);
    // The same from the location learnt of the phone: set only.
    LocationChange ChangeLearntLocation(
        bool toSdCard, const PhoneProfile& profile,
        const std::function<std::string(const std::string&)>& shell);
    // The streamed install of one APK (install_flow_win32.cpp): false in `taken` when
    // the phone took none of it, and nothing was told; `replied` may be empty.
    std::string InstallStreamed(bool toSdCard, const std::string& serial,
                                const PhoneProfile& profile, const std::string& localPath,
                                const PushProgress& progress,
                                const std::function<void(const std::string&)>& replied,
                                bool* taken);
    // Location commands for LearntLocation, with the query's limit; the caller holds
    // adbMutex_ while they run.
    std::function<void(const std::string&)> LocationShell(const std::string& serial);
    // The streamed commands from `first` on, with the pushed install's fallbacks;
    // `beforePhonePicks` runs before the command without a location option. The caller
    // holds adbMutex_.
    StreamedReply StreamWithFallbacks(const std::string& serial, const std::string& localPath,
                                      InstallStep first, bool internal,
                                      const PushProgress& progress,
                                      const std::function<void()>& beforePhonePicks);
    // The location put back and the room learnt again, side by side, after a streamed
    // install's outcome; the caller holds adbMutex_.
    void AfterStreamed(const std::string& serial, LearntLocation& location);
    // The APKs of a bundle streamed: one like an APK, several in one session.
    std::string StreamBundle(bool toSdCard, const std::string& serial, const PhoneProfile& profile,
                             const std::vector<SessionApk>& apks, const PushProgress& progress,
                             const std::function<void(const std::string&)>& replied, bool* taken);
    // The APKs of a bundle pushed: one like an APK, several in one session.
    std::string PushBundle(bool toSdCard, const std::string& serial, const PhoneProfile& profile,
                           const std::vector<SessionApk>& apks, const PushProgress& progress,
                           const std::function<void(const std::string&)>& replied);
    PhoneProfile AskPhoneProfile(const std::string& serial);  // the caller holds adbMutex_
    // Whether the package read last lies in the phone's own storage (pm path).
    bool InPhoneStorage(const std::string& serial);
    // The install location and the form of the command that read it; the caller holds
    // adbMutex_.
    std::pair<LocationForm, int> ReadLocation(const std::string& serial);
    void KeepProfile(const std::string& serial, const PhoneProfile& profile);
    // Forgets what was learnt of phones no longer listed.
    void KeepProfilesOf(const std::vector<DeviceEntry>& listed);
    // The free room on /data again, after an install took some; the caller holds adbMutex_.
    void RelearnRoom(const std::string& serial);
    // The install of one APK, whose own exchanges run beside each other while it
    // holds adbMutex_. `replied` hears the package manager's reply before the
    // clean-up, when it ran.
    std::string InstallBesideLocation(bool toSdCard, const std::string& serial,
                                      const PhoneProfile& profile, const PushProgress& progress,
                                      const std::function<void(const std::string&)>& replied);
    // One shell command with the limit of its kind, marked on the timeline; the caller
    // holds adbMutex_ (AdbShell, or the install whose exchanges run beside each other).
    std::string ShellBeside(const std::string& serial, const std::string& service,
                            CommandTime time);

    // Checks before sending (install_checks_win32.cpp): asks the phone what `apk` needs
    // (once each; ABIs already asked come as `knownAbis`, and what was learnt of the
    // phone ahead as `learnt`), decides, and keeps the verdict.
    InstallCheck CheckBeforeSending(const std::string& serial, const ApkFacts& apk,
                                    const std::vector<std::string>* knownAbis = nullptr,
                                    const PhoneFacts* learnt = nullptr);
    ApkFacts FactsOfReading() const;
    void KeepCheck(const InstallCheck& check);
    std::vector<std::string> QueryPhoneAbis(const std::string& serial);

    void ClearReading();
    void ReadSizeText();
    void AppendPhone(const std::shared_ptr<PhoneEntry>& entry);

    BundleLayout bundle_;        // of the last reading, when it was a bundle
    ScratchFolder readScratch_;  // holds the base APK of the bundle read last
    std::string basePath_;

    std::mutex adbMutex_;
    EarlyBadging early_;
    // Guards the vector itself so CopyPhones can copy it without `lock`, never
    // waiting on a phone; held only for the copy or one change.
    mutable std::mutex phonesMutex_;
    mutable std::mutex checkMutex_;
    InstallCheck lastCheck_;
    std::atomic<bool> inPhoneStorageInstead_{false};
    std::mutex profilesMutex_;                      // held only to read or change profiles_
    std::map<std::string, PhoneProfile> profiles_;  // by serial
};
