// The install job: the click on the install button, the job thread that runs
// one job at a time, and the install itself.
#include <windows.h>

#include <future>
#include <memory>
#include <string>

#include "bundle_kind.h"
#include "detached_thread.h"
#include "install_outcome.h"
#include "install_remedies.h"
#include "main_window.h"
#include "outcome_tips.h"
#include "phone_state.h"
#include "phone_tips.h"
#include "precheck_tips.h"
#include "queue_tips.h"
#include "timeline.h"

namespace {

const char kInstallingTip[] = "正在安装软件...";
constexpr int kSucceeded = 1;
// Installed, with OBB files missing: the phone holds the application all the same.
constexpr int kInstalledWithoutExpansions = static_cast<int>(InstallOutcome::ExpansionsFailed);
constexpr int kProgressStep = 10;  // per mille between two bar updates
// and at least this long: each update repaints the window, which took processor time
// from the push itself. A push quicker than this shows no bar at all.
constexpr DWORD kProgressIntervalMs = 200;
constexpr WPARAM kPushOver = WPARAM(-1);  // UM_PUSH_PROGRESS: hide the bar

// Where the install copy goes: beside the program, under a fixed name whose
// extension says what it is (the chosen name may be a short one that does not).
std::string InstallCopyPath(const std::string& source) {
    const char* extension = ".apk";
    switch (BundleKindOfFile(source)) {
        case BundleKind::kApks:
            extension = ".apks";
            break;
        case BundleKind::kXapk:
            extension = ".xapk";
            break;
        case BundleKind::kApkm:
            extension = ".apkm";
            break;
        case BundleKind::kNone:
            break;
    }
    return ProgramFolder() + "temp" + extension;
}

// Hands the push's progress to the window. The message is posted, not waited
// for: the push holds the device link meanwhile, and a window that is itself
// waiting for the link (a device arrival polls the phone list) must not stop the
// push. Posted, the bar's updates also never hold up a tip, which is sent and so
// handled first, however many updates a fast push has queued.
PushProgress ProgressToWindow(HWND window) {
    struct Shown {
        DWORD start = GetTickCount();
        DWORD at = 0;
        int perMille = -1;  // none shown yet
    };
    auto last = std::make_shared<Shown>();
    return [window, last](uint64_t sent, uint64_t total) {
        const int perMille = total ? static_cast<int>(sent * 1000 / total) : 1000;
        const DWORD now = GetTickCount();
        const bool shown = last->perMille >= 0;
        if (perMille == 1000) {
            if (!shown || last->perMille == 1000) return;  // the bar, if any, fills up
        } else if (!shown ? now - last->start < kProgressIntervalMs
                          : perMille < last->perMille + kProgressStep ||
                                now - last->at < kProgressIntervalMs) {
            return;
        }
        last->perMille = perMille;
        last->at = now;
        PostMessageA(window, UM_PUSH_PROGRESS, static_cast<WPARAM>(perMille), 0);
    };
}

}  // namespace

void CquomApkInstallerDlg::OnInstallClicked() {
    TimelineMark("click");
    if (reading_ || run_.active) return;  // the APK's details are still coming in
    if (apkInfo->CurrentSerial().empty()) {
        ShowTip(kNoPhoneTip, true);
        return;
    }
    if (apkFile.empty()) {
        ChooseApkFile();  // what is chosen is read first, then installed on the next click
        return;
    }
    // Several files: the user asked for all of them, and a question per file would
    // hold the rest up. A phone that holds a newer version refuses it, and says so.
    const bool several = queue_.Size() > 1 || allPhones_;
    int state = apkInfo->installState;
    if (!several && (state & 4)) {
        bool newer = state == 7;
        const char* text = newer ? "手机中已有此软件，且版本更新，是否继续安装"
                                 : "手机中已有相同版本的软件，是否继续安装";
        const char* caption = newer ? "已含有此软件" : "含有相同软件";
        if (MessageBoxA(hwnd(), text, caption, MB_YESNO) == IDNO) return;
    }
    StartRun(several);
}

void CquomApkInstallerDlg::StartRun(bool several, Remedy remedy, const std::string& serial) {
    run_ = InstallRun();
    if (several) failures_.clear();  // the list is of the last install of several
    run_.active = true;
    run_.several = several;
    // The file shown is the queue's first, unless it was installed before (a second
    // try, a remedy): then the run is that file alone.
    run_.left = !queue_.Empty() && queue_.Front() == apkFile ? (several ? queue_.Size() : 1) : 0;
    // Every phone listed at the click, or the one chosen (a remedy's second try goes
    // to the phone shown, which refused).
    if (allPhones_ && several) {
        for (const auto& phone : apkInfo->CopyPhones())
            run_.phones.emplace_back(phone->serial, ModelForDisplay(phone->model));
    }
    if (run_.phones.empty())
        run_.phones.emplace_back(serial.empty() ? apkInfo->CurrentSerial() : serial, "");
    SendMessageA(hwnd(), UM_SET_BUSY, 1, 0);
    ShowQueue();
    if (several) {
        InstallShownOrSkip();
        return;
    }
    StartJob(JOB_INSTALL, false, remedy, run_.phones.front().first);
}

void CquomApkInstallerDlg::InstallShownOrSkip() {
    // Read when its turn came: a file gone from the disk, or one nothing could be read
    // from, is reported at the end and never stops the files after it.
    const bool readable = !apkInfo->label.empty() || !apkInfo->packageName.empty();
    if (!readable || GetFileAttributesA(apkFile.c_str()) == INVALID_FILE_ATTRIBUTES) {
        failures_.push_back(
            {FileLabel(apkFile), kQueuedFileUnreadable, apkFile, "", Remedy::kNone});
        ShowOutcomeTip(kQueuedFileUnreadable);
        NextInRun();
        return;
    }
    run_.phone = 0;
    StartJob(JOB_INSTALL, false, Remedy::kNone, run_.phones.front().first);
}

void CquomApkInstallerDlg::OnInstallEnded(const InstallEnd& end) {
    const bool succeeded = end.outcome == kSucceeded || end.outcome == kInstalledWithoutExpansions;
    // With several phones, the summary counts each file on each phone.
    std::string label = FileLabel(apkFile);
    if (run_.phones.size() > 1) label = FileOnPhone(label, run_.phones[run_.phone].second);
    if (succeeded) {
        ++run_.succeeded;
    } else if (run_.several) {
        // Its remedy waits in the list: the files after it go on.
        failures_.push_back(
            {label, end.sentence, apkFile, run_.phones[run_.phone].first, end.offered});
    }
    if (run_.several) {
        if (++run_.phone < run_.phones.size()) {
            StartJob(JOB_INSTALL, false, Remedy::kNone, run_.phones[run_.phone].first);
            return;
        }
        NextInRun();
        return;
    }
    // One file: it leaves the queue, and stays shown with its outcome, read again so
    // the caption reflects the phone; a file that arrived meanwhile is shown instead.
    run_.active = false;
    const std::string installed = apkFile;
    if (run_.left > 0 && !queue_.Empty() && queue_.Front() == installed) queue_.RemoveAt(0);
    if (!queue_.Empty()) {
        ShowFrontIfNew(true);
    } else if (succeeded) {
        LoadAndShowApk(true);
    }
    OnSetBusy(0);
    ShowQueue();
    // Once the window is idle (the link is offered only then), after the outcome's tip.
    if (end.offered != Remedy::kNone && apkFile == installed)
        PostMessageA(hwnd(), UM_OFFER_REMEDY, static_cast<WPARAM>(end.offered), 0);
}

void CquomApkInstallerDlg::NextInRun() {
    if (run_.left > 0 && !queue_.Empty() && queue_.Front() == apkFile) {
        queue_.RemoveAt(0);
        --run_.left;
    }
    if (run_.left > 0 && !queue_.Empty()) {
        // Read now that its turn has come; the install follows the reading.
        run_.awaitsReading = true;
        ShowQueue();
        MakeApkCurrent(queue_.Front(), true);
        return;
    }
    run_.active = false;
    std::vector<std::string> failed;
    for (const Failure& failure : failures_) failed.push_back(failure.label);
    ShowOutcomeTip(InstallSummaryTip(run_.succeeded, failed).c_str());
    ShowFrontIfNew(true);  // files that arrived during the run
    OnSetBusy(0);
    ShowQueue();
}

void CquomApkInstallerDlg::StartJob(int kind, bool keepsOutcome, Remedy remedy,
                                    const std::string& serial) {
    jobKind = kind;
    // The kind travels with the thread, so a second job started before the first
    // thread runs cannot change what the first does.
    StartDetachedThread([this, kind, keepsOutcome, remedy, serial] {
        EnterCriticalSection(&jobLock);
        if (kind == JOB_FIND_PHONE) RunPhoneSearchJob(keepsOutcome);
        if (kind == JOB_INSTALL) RunInstallJob(remedy, serial);
        LeaveCriticalSection(&jobLock);
    });
}

bool CquomApkInstallerDlg::PhoneTakesInstall(const std::string& serial, std::string* why) {
    if (serial.empty()) return true;  // the job says so itself
    // Asked of the server now: the phone may have gone offline since it was chosen, and
    // a push into an offline link fails as if the APK were damaged.
    const PhoneTrouble trouble = TroubleOfPhone(apkInfo->DeviceStatesNow(), serial);
    if (trouble == PhoneTrouble::kNone) return true;
    if (trouble == PhoneTrouble::kNoPhone) {
        *why = kNoPhoneTip;
        ShowTip(kNoPhoneTip, true);
    } else {
        *why = PhoneTroubleTip(trouble);
        ShowOutcomeTip(PhoneTroubleTip(trouble));
    }
    return false;
}

void CquomApkInstallerDlg::RunInstallJob(Remedy remedy, const std::string& serial) {
    TimelineMark("job start");
    SendNotifyMessageA(hwnd(), UM_SET_BUSY, 1, 0);
    ShowTip(kInstallingTip, false);
    const std::string source = apkFile;
    // A phone that takes the APK on a stream reads the chosen file itself, held open
    // and unwritable meanwhile: its copy would only delay the first byte. A click that
    // comes before the phone's learning has ended waits for it (the install needs it
    // anyway), so the file the phone gets does not depend on the click's moment.
    const bool streams = !serial.empty() && apkInfo->LearnPhone(serial).streams;
    const std::string copy = streams ? source : InstallCopyPath(source);
    InstallEnd end;
    // The server is asked for the phone's state while the copy is made; with no copy
    // to make, at once on this thread.
    const auto launch = copy == source ? std::launch::deferred : std::launch::async;
    std::future<bool> phoneTakes = std::async(
        launch, [this, serial, &end] { return PhoneTakesInstall(serial, &end.sentence); });

    // Install the copy when it could be made. When it could not (a program folder
    // the user may not write), install the chosen file itself: whatever an earlier
    // run left under the copy's name is never installed, and never deleted.
    std::string installed = source;
    bool madeCopy = false;
    TimelineMark("copy begin");
    if (source != copy && CopyFileA(source.c_str(), copy.c_str(), FALSE)) {
        installed = copy;
        madeCopy = true;
        // The copy takes the source's attributes: a read-only one could not be deleted
        // below, nor be overwritten by the next install's copy.
        SetFileAttributesA(copy.c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    TimelineMark("copy end");
    apkInfo->apkPath = installed;
    // Not installed to (the tip says why): a phone the server does not list as "device".
    const bool takes = phoneTakes.get();
    // No serial would mean "the one USB device": never install on a phone not chosen.
    if (!serial.empty() && takes) {
        // The user hears the outcome as soon as the phone has given it; the pushed copy
        // and the install location are seen to while the window stays busy.
        const HWND window = hwnd();
        apkInfo->OnInstallWaits([window] { PostMessageA(window, UM_INSTALL_WAITS, 0, 0); });
        RemedyRun run;
        run.first = remedy;
        run.allowed = AllowedBy(remedy);
        // Both run on this thread: the flag needs no guard.
        bool asTestBuild = false;
        run.trying = [this, &asTestBuild](Remedy next) {
            asTestBuild = asTestBuild || next == Remedy::kTestBuild;
            ShowTip(RemedyNotice(next), false);
        };
        run.decided = [this, window, &asTestBuild, &end](int decided) {
            PostMessageA(window, UM_PUSH_PROGRESS, kPushOver, 0);  // after every update
            if (decided == kSucceeded && asTestBuild) {
                end.sentence = kInstalledAsTestBuildTip;
            } else if (decided == kSucceeded && apkInfo->InPhoneStorageInstead()) {
                end.sentence = kInstalledToPhoneStorageTip;
            } else {
                // A check before sending says its numbers (versions, sizes, processors).
                end.sentence = InstallOutcomeSentence(decided, apkInfo->LastCheck());
            }
            ShowOutcomeTip(end.sentence.c_str());
        };
        end.outcome = InstallWithRemedies(*apkInfo, installToSdCard != 0, serial,
                                          ProgressToWindow(window), run, &end.offered);
        if (Allows(run.allowed, end.offered)) end.offered = Remedy::kNone;  // it ran, and failed
        TimelineMark("install end");
    }
    apkInfo->apkPath = apkFile;
    if (madeCopy) DeleteFileA(copy.c_str());

    if (serial.empty()) {
        end.sentence = kNoPhoneTip;
        ShowTip(kNoPhoneTip, true);
    }
    // The window records the outcome and goes on with the next file, or goes idle.
    SendMessageA(hwnd(), UM_INSTALL_ENDED, 0, reinterpret_cast<LPARAM>(&end));
    TimelineMark("idle");
}

void CquomApkInstallerDlg::OnOfferRemedy(Remedy remedy) {
    // Only beside the outcome it answers: a later tip (a new file, a phone) voids it.
    const char* text = RemedyLinkText(remedy);
    if (!staRemedy || !text || !tipIsOutcome_ || busy) return;
    offeredRemedy_ = remedy;
    skin_->SetText(staRemedy, text);
    skin_->SetVisible(staRemedy, kSkinTrue, kSkinTrue, kSkinFalse);
}

void CquomApkInstallerDlg::OnRemedyClicked() {
    const Remedy remedy = offeredRemedy_;
    if (remedy == Remedy::kNone || busy || reading_ || apkFile.empty()) return;
    if (apkInfo->CurrentSerial().empty()) return;
    if (remedy == Remedy::kReinstall) {
        const std::string name = apkInfo->label.empty() ? apkInfo->packageName : apkInfo->label;
        const std::string warning = ReinstallWarning(name);
        if (MessageBoxA(hwnd(), warning.c_str(), RemedyLinkText(remedy),
                        MB_YESNO | MB_ICONWARNING) != IDYES)
            return;
    }
    StartRun(false, remedy);
}

void CquomApkInstallerDlg::OnFailureChosen(std::size_t index) {
    if (index >= failures_.size() || busy || reading_ || run_.active) return;
    const Failure failure = failures_[index];
    if (failure.remedy == Remedy::kNone) return;  // there to be read
    if (failure.remedy == Remedy::kReinstall) {
        const std::string warning = ReinstallWarning(failure.label);
        if (MessageBoxA(hwnd(), warning.c_str(), RemedyLinkText(failure.remedy),
                        MB_YESNO | MB_ICONWARNING) != IDYES)
            return;
    }
    failures_.erase(failures_.begin() + static_cast<std::ptrdiff_t>(index));
    pendingRemedy_ = {failure.remedy, failure.serial};
    if (apkFile == failure.path) {
        TakePendingRemedy();
        return;
    }
    MakeApkCurrent(failure.path, true);  // shown first; the queue's first comes back after
}

void CquomApkInstallerDlg::TakePendingRemedy() {
    if (pendingRemedy_.remedy == Remedy::kNone || reading_) return;
    const PendingRemedy pending = pendingRemedy_;
    pendingRemedy_ = PendingRemedy();
    StartRun(false, pending.remedy, pending.serial);
}
