// The install of one APK and the install location around it, for the window and
// quomapk alike. A phone that takes streamed installs gets the APK on the install
// command itself; any other gets it pushed to /data/local/tmp first.
#include <windows.h>

#include <future>

#include "apk_info.h"
#include "bundle_kind.h"
#include "file_size.h"
#include "install_outcome.h"
#include "install_remedy.h"
#include "learnt_location.h"
#include "phone_profile.h"
#include "phone_replies.h"
#include "timeline.h"

ApkInfo::LocationChange ApkInfo::ChangeLocation(
    bool toSdCard, const std::function<std::string(const std::string&)>& shell) {
    LocationChange change;
    if (ReadHyphenatedLocation(shell(kGetLocationHyphenated), &change.previous)) {
        change.form = LocationForm::kHyphenated;
    } else if (ReadJoinedLocation(shell(kGetLocationJoined), &change.previous)) {
        change.form = LocationForm::kJoined;
    }
    if (change.form != LocationForm::kUnknown && change.previous != WantedLocation(toSdCard)) {
        shell(SetLocationRequest(change.form, WantedLocation(toSdCard)));
        change.changed = true;
    }
    return change;
}

ApkInfo::LocationChange ApkInfo::ChangeLearntLocation(
    bool toSdCard, const PhoneProfile& profile,
    const std::function<std::string(const std::string&)>& shell) {
    LocationChange change;
    change.form = profile.locationForm;
    change.previous = profile.location;
    if (change.previous != WantedLocation(toSdCard)) {
        shell(SetLocationRequest(change.form, WantedLocation(toSdCard)));
        change.changed = true;
    }
    return change;
}

std::string ApkInfo::WithInstallLocation(bool toSdCard, const std::string& serial,
                                         const std::function<std::string()>& install) {
    const LocationChange change = ChangeLocation(
        toSdCard, [&](const std::string& service) { return AdbShell(serial, service); });
    std::string reply = install();
    if (change.changed) AdbShell(serial, SetLocationRequest(change.form, change.previous));
    return reply;
}

int ApkInfo::InstallWithLocation(bool toSdCard, const std::string& serial,
                                 const PushProgress& progress,
                                 const std::function<void(int)>& hears) {
    KeepCheck(InstallCheck());
    inPhoneStorageInstead_ = false;
    // A phone without SD-card installs takes the fallback without the location option:
    // where the app went is asked before the user is told.
    const auto decided = [this, toSdCard, &serial, &hears](int outcome) {
        if (toSdCard && outcome == static_cast<int>(InstallOutcome::Succeeded))
            inPhoneStorageInstead_ = InPhoneStorage(serial);
        if (hears) hears(outcome);
    };
    if (BundleKindOfFile(apkPath) != BundleKind::kNone) {
        // Its OBB files still follow the package manager's answer, and may change the outcome.
        bool told = false;
        const auto tell = [&](int outcome) {
            told = true;
            decided(outcome);
        };
        const int outcome = InstallBundle(toSdCard, serial, progress, tell);
        if (!told) tell(outcome);
        return outcome;
    }
    ApkFacts facts = FactsOfReading();
    // What needs nothing of the phone (no signature) is refused before it is asked.
    const InstallCheck known = DecideInstallCheck(facts, PhoneFacts());
    if (known.failure != CheckFailure::kNone) {
        KeepCheck(known);
        const int outcome = static_cast<int>(CheckOutcome(known.failure));
        decided(outcome);
        return outcome;
    }
    // Learnt when the phone was chosen; asked now when it was not.
    const PhoneProfile profile = LearnPhone(serial);
    // Pushed to /data/local/tmp, then copied by the package manager: twice its size on
    // /data; streamed, once. The SD card's room is not what `df /data` measures: no
    // room check there.
    const int64_t size = FileSizeOf(apkPath);
    if (!toSdCard && size > 0)
        facts.neededBytes = static_cast<uint64_t>(size) * (profile.streams ? 1 : 2);
    const InstallCheck check = CheckBeforeSending(serial, facts, nullptr, &profile.facts);
    if (check.failure != CheckFailure::kNone) {
        const int outcome = static_cast<int>(CheckOutcome(check.failure));
        decided(outcome);
        return outcome;
    }
    bool told = false;
    const auto tell = [&](const std::string& reply) {
        KeepCheck(CheckFromReply(reply));
        told = true;
        decided(static_cast<int>(ClassifyInstallReply(reply)));
    };
    std::string reply;
    bool taken = false;
    if (profile.streams)
        reply = InstallStreamed(toSdCard, serial, profile, apkPath, progress, tell, &taken);
    // A phone that took none of the stream still takes a push, and is not told otherwise.
    if (!taken) reply = InstallBesideLocation(toSdCard, serial, profile, progress, tell);
    const int outcome = static_cast<int>(ClassifyInstallReply(reply));
    if (!told) decided(outcome);
    return outcome;
}

bool ApkInfo::InPhoneStorage(const std::string& serial) {
    // The name comes from the file; only a well-formed one may reach the phone's shell.
    if (!IsValidPackageName(packageName)) return false;
    // Each exchange has a socket of its own: this may run beside the install's own.
    const std::string path =
        ShellBeside(serial, "shell:pm path " + packageName, CommandTime::kQuery);
    return path.find("package:/data/") != std::string::npos;
}

bool ApkInfo::InPhoneStorageInstead() const { return inPhoneStorageInstead_; }

StreamedReply ApkInfo::StreamWithFallbacks(const std::string& serial, const std::string& localPath,
                                           InstallStep first, bool internal,
                                           const PushProgress& progress,
                                           const std::function<void()>& beforePhonePicks) {
    StreamedReply result;
    for (InstallStep step = first; step != InstallStep::kDone;
         step = NextInstallStep(step, result.reply, internal)) {
        if (step == InstallStep::kAnyLocation && beforePhonePicks) beforePhonePicks();
        result = adb.StreamInstall(serial, localPath, step, internal, progress);
        if (result.kind == StreamedReply::Kind::kAnswered) continue;
        // Only the first command may still give way to the push: a later one found a
        // phone that had answered streamed installs.
        if (result.kind == StreamedReply::Kind::kNotTaken && step != first) {
            result.kind = StreamedReply::Kind::kFailed;
            if (result.reply.empty()) result.reply = "sync file failed:" + localPath;
        }
        return result;
    }
    return result;
}

// One streamed command where the phone was learnt ahead: its options and location are
// known, so a refused option costs no transfer, and the location is set beside the
// stream and put back after the outcome is told.
std::string ApkInfo::InstallStreamed(bool toSdCard, const std::string& serial,
                                     const PhoneProfile& profile, const std::string& localPath,
                                     const PushProgress& progress,
                                     const std::function<void(const std::string&)>& replied,
                                     bool* taken) {
    std::lock_guard<std::mutex> one(adbMutex_);
    const bool internal = !toSdCard;
    LearntLocation location(LocationShell(serial), profile, toSdCard);
    const StreamedReply result =
        StreamWithFallbacks(serial, localPath, FirstStreamedStep(profile, internal), internal,
                            progress, [&location] { location.WaitSet(); });
    *taken = result.kind != StreamedReply::Kind::kNotTaken;
    if (!*taken) return "";
    if (replied) replied(result.reply);
    AfterStreamed(serial, location);
    return result.reply;
}

std::function<void(const std::string&)> ApkInfo::LocationShell(const std::string& serial) {
    return [this, serial](const std::string& request) {
        ShellBeside(serial, request, CommandTime::kQuery);
    };
}

void ApkInfo::AfterStreamed(const std::string& serial, LearntLocation& location) {
    // The room the install took, for the next one's check, beside the location's restore.
    std::future<void> room =
        std::async(std::launch::async, [this, serial] { RelearnRoom(serial); });
    location.PutBack();
    room.wait();
}

// The location is read and set while the APK is pushed, and put back while the
// pushed copy is removed: neither exchange needs the other, and each costs a
// whole package-manager start on a real phone. The maker's option is tried beside
// the push too: a phone that refuses it says so before it looks at the file, and
// then only its fallback runs after the push; a phone that takes it gets the try
// again on the whole file. The package manager installs only once the location is
// set. Shell exchanges keep their socket per call, so they may run beside the
// push; other callers stay out for the whole install.
std::string ApkInfo::InstallBesideLocation(bool toSdCard, const std::string& serial,
                                           const PhoneProfile& profile,
                                           const PushProgress& progress,
                                           const std::function<void(const std::string&)>& replied) {
    std::lock_guard<std::mutex> one(adbMutex_);
    std::future<LocationChange> setting =
        std::async(std::launch::async, [this, serial, toSdCard, profile] {
            const auto shell = [this, &serial](const std::string& service) {
                return ShellBeside(serial, service, CommandTime::kQuery);
            };
            // Read when the phone was learnt: only the setting is left.
            if (profile.locationForm != LocationForm::kUnknown)
                return ChangeLearntLocation(toSdCard, profile, shell);
            return ChangeLocation(toSdCard, shell);
        });
    const bool internal = !toSdCard;
    const std::string remote = adb.TemporaryPath(internal);
    std::future<std::string> tried = std::async(std::launch::async, [&] {
        return ShellBeside(
            serial,
            InstallRequest(InstallStep::kWithMakerOption, remote, internal, adb.installOptions()),
            CommandTime::kProbe);
    });
    std::string reply = adb.PushForInstall(serial, apkPath, remote, progress);
    const LocationChange change = setting.get();
    const InstallStep next = StepAfterEarlyTry(tried.get(), internal);
    const bool pushed = reply.empty();
    if (pushed) {
        reply = adb.RunPackageManager(serial, remote, internal, next);
        // The outcome is known: the clean-up below changes nothing the user is told.
        replied(reply);
    }
    std::future<void> restoring;
    if (change.changed) {
        restoring = std::async(std::launch::async, [this, serial, change] {
            ShellBeside(serial, SetLocationRequest(change.form, change.previous),
                        CommandTime::kQuery);
        });
    }
    if (pushed) adb.RemoveTemporary(serial, remote);
    if (restoring.valid()) restoring.wait();
    return reply;
}
