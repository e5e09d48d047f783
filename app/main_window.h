// CquomApkInstallerDlg: the one main window. Every visible control is drawn by
// the skin; the window keeps the user's choices, turns clicks into operations
// and is the only place where controls change (workers send it messages).
#pragma once
#include <windows.h>
#include <shellapi.h>
// shellapi.h maps ExtractIcon to ExtractIconA, which would rename ApkInfo::ExtractIcon.
#undef ExtractIcon

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "about_dialog.h"
#include "apk_info.h"
#include "device_tracker.h"
#include "dialog_base.h"
#include "install_queue.h"
#include "install_remedy.h"
#include "messages.h"
#include "program_path.h"
#include "readable_names.h"
#include "skin.h"
#include "win32_handle.h"

struct ReadingResult;

// What the install job tells the window when one file's install has ended.
struct InstallEnd {
    int outcome = 0;
    Remedy offered = Remedy::kNone;
    std::string sentence;  // the outcome as the tip line said it
};

class CquomApkInstallerDlg : public DialogBase {
public:
    // `early`: aapt's reading of the command line's APK, when start-up began one.
    explicit CquomApkInstallerDlg(SkinSurface* skin, EarlyBadging&& early = EarlyBadging());
    // Starts aapt.exe on the command line's APK, before anything else the window needs:
    // nothing when this copy will hand its file to a running one, or for a bundle.
    static EarlyBadging StartEarlyReading();

    // The one way, from any thread, to put a sentence on the tip line.
    void ShowTip(const char* text, bool showLink);
    // The same for an install's outcome, which stays until the user's next action.
    void ShowOutcomeTip(const char* text);

    // Fields, in declaration order.
    HICON appIcon;
    SkinRef root = nullptr;
    SkinRef btnAboutus = nullptr;
    SkinRef btnMainClose = nullptr;
    SkinRef staSearchApk = nullptr;
    SkinRef staInstallLoc = nullptr;
    SkinRef staSelLoc = nullptr;
    SkinRef staAllPermission = nullptr;
    SkinRef staDev2Install = nullptr;
    SkinRef staSelDev = nullptr;
    SkinRef btnRefreshDev = nullptr;
    SkinRef btnSelApk = nullptr;
    SkinRef btnInstall = nullptr;
    SkinRef btnQuomAssis = nullptr;
    SkinRef checkDefaultInstaller = nullptr;
    SkinRef staRuntTips = nullptr;
    SkinRef staTipsUrl = nullptr;
    SkinRef staRemedy = nullptr;
    SkinRef staName = nullptr;
    SkinRef staVersion = nullptr;
    SkinRef staSize = nullptr;
    SkinRef staApkIcon = nullptr;
    SkinRef logoApkIco = nullptr;
    SkinRef listPermission = nullptr;
    SkinRef popSelLoc = nullptr;
    SkinRef popSelDev = nullptr;
    SkinRef staQueue = nullptr;
    SkinRef popQueue = nullptr;
    bool nameIsPackage = false;
    CAboutUsDlg aboutBox;
    HKEY regKey = nullptr;
    std::string aaptPath;
    std::string adbPath;
    std::string iconFile;
    std::string suiteExePath;
    std::string apkFile;
    std::unique_ptr<ApkInfo> apkInfo;
    int jobKind = 0;
    std::uint8_t installToSdCard = 0;
    int busy = 0;

    // Start-up (startup_steps.cpp).
    void TakeCommandLineApk();
    bool CheckTools();

    // APK loading and display (apk_view.cpp).
    void ChooseApkFile();
    void OnDropFiles(HDROP drop);
    // Reads and shows the file (the first waiting one).
    void MakeApkCurrent(const std::string& path, bool keepTip = false);
    // A name from a drop or the open dialog: queued in a form the ANSI calls open,
    // or a tip that the name cannot be used.
    void TakeArrival(const std::wstring& path);
    // keepTip: the tip line keeps what it shows (the outcome of an install). The
    // reading runs on a thread of its own; UM_READING_DONE shows what it found.
    void LoadAndShowApk(bool keepTip = false);
    void OnReadingDone(ReadingResult* result);
    // The picture decoded by the reading (null: none); the skin keeps its own copy.
    void ShowIcon(HBITMAP picture);
    void FillRiskyPermissions();
    void ShowAllPermissions();

    // The files waiting to be installed (install_queue_view.cpp). Every file that
    // reaches the window joins the queue; the first waiting one is shown. started:
    // of a later copy that handed the file over (InstallQueue::Add).
    void TakeArrival(const std::string& path, std::uint64_t started = 0);
    // The line "还有N个待安装" (or the failures' link) and the install button's caption.
    void ShowQueue();
    void ShowQueueMenu();
    void OnQueueItemChosen(std::size_t index);
    // The first waiting file, when it is not the one shown, is read and shown.
    void ShowFrontIfNew(bool keepTip);
    // No file waits and none is shown any more.
    void ClearShownApk();

    // Install job (install_job.cpp).
    void OnInstallClicked();
    // One click installs every waiting file (several) or the one shown.
    // serial: the phone of a remedy chosen in the failures' list.
    void StartRun(bool several, Remedy remedy = Remedy::kNone,
                  const std::string& serial = std::string());
    // A failure of the list chosen: its remedy, when it has one, runs on its phone.
    void OnFailureChosen(std::size_t index);
    void TakePendingRemedy();
    // The shown file's turn in a run: installed, or skipped when it cannot be read.
    void InstallShownOrSkip();
    void OnInstallEnded(const InstallEnd& end);
    // The shown file's part of the run is over: the next one, or the run's end.
    void NextInRun();
    // keepsOutcome: of a phone search (see RequestPhoneSearch).
    // serial: of an install, the phone it goes to.
    void StartJob(int kind, bool keepsOutcome = false, Remedy remedy = Remedy::kNone,
                  const std::string& serial = std::string());
    // remedy: the one the user clicked, run before the install.
    void RunInstallJob(Remedy remedy, const std::string& serial);
    // Whether the chosen phone can take an install now, as the server says; when it
    // cannot, the tip says why (offline: plug it in again, also in *why) and nothing
    // is sent.
    bool PhoneTakesInstall(const std::string& serial, std::string* why);
    // The link beside an outcome whose refusal has a second try; a click asks (the
    // data warning, for an uninstall) and runs it as a new install job.
    void OnOfferRemedy(Remedy remedy);
    void OnRemedyClicked();
    void OnPushProgress(int perMille);

    // Device watch and selection (device_watch.cpp).
    bool RegisterDeviceNotifications();
    LRESULT OnDeviceChange(WPARAM event);
    // A change seen by the device tracker or a device event: one phone search for
    // all that arrive close together. keepsOutcome: the search's "connected" tip leaves
    // an install's outcome in place (true only when every change came from the tracker).
    void RequestPhoneSearch(bool keepsOutcome = false);
    void OnSearchTimer();
    void OnPhoneWaitOver();
    void StartPhoneSearch(bool keepsOutcome = false);
    void RunPhoneSearchJob(bool keepsOutcome);
    void OnPhoneChosen(unsigned index);
    // The user's choice from the phone menu: also says when that phone cannot take
    // an install (offline, a prompt waiting on it), as the last search found it.
    void OnPhoneChosenFromMenu(unsigned index);
    // "所有手机": installs go to every phone listed, one after the other.
    void OnAllPhonesChosen();
    // A bundle's size for the phone chosen now, asked of the phone on a thread of its
    // own; UM_BUNDLE_SIZE brings the text.
    void StartBundleSizeRefresh();
    // Learns what installs need of the chosen phone, off the window's thread.
    void StartPhoneLearning();
    void OnBundleSize(WPARAM ticket, std::string* text);
    void OnLocationChosen(int id);
    void ShowPhoneMenu();
    // The network phone form, then its request on a thread of its own; the answer
    // comes to the tip line, the phone through the device tracker.
    void AskAndConnectNetworkPhone();
    void ShowInstallLocationMenu();

    // Default-installer file association (file_association.cpp).
    void ApplyDefaultInstallerSetting();
    void OnDefaultInstallerToggled();

    // Companion suite (companion_suite.cpp).
    void ReadSuitePath();
    void OpenSuite();
    void SearchApkInSuite();

    // One usage count on its own thread, never waited for.
    void StartUsageReport();


    SkinSurface* skin() const { return skin_; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnInitDialog() override;

private:
    LRESULT OnCreate(UINT message, WPARAM wParam, LPARAM lParam);
    void FindControls();
    void OnControlClicked(SkinRef control);
    void OnMenuItem(int id);
    // kind: 0 a tip, 1 a tip with the link shown, UM_SHOW_TIP_OUTCOME an install's outcome,
    // UM_SHOW_TIP_UNLESS_OUTCOME a tip dropped while an outcome shows.
    // SendTip sends UM_SHOW_TIP with a copy of text; OnShowTip shows it and frees it.
    void SendTip(const char* text, LPARAM kind);
    void OnShowTip(char* text, LPARAM kind);
    void OnSetBusy(int value);
    bool OnOpenApk();
    bool CheckSingleInstance();
    void PaintMinimised();
    void TakePendingReading();
    // After an outcome, a change of phone puts the ready tip back.
    void ShowReadyTipAgain();

    SkinSurface* skin_;
    // The UI thread's own state of the APK reading (never touched by workers).
    bool reading_ = false;
    std::string pendingApk_;  // chosen while a reading ran
    // Stand-ins of files named outside the code page on volumes without short names;
    // kept while the window lives, since a reading or an install may still use one.
    ReadableNames names_;
    bool reloadPending_ = false;
    bool reloadKeepsTip_ = false;
    bool readingKeepsTip_ = false;   // of the reading under way
    bool idleAfterReading_ = false;  // a job ended during the reading it asked for
    // A phone was chosen during a reading: its bundle size and learning follow it.
    bool sizeAfterReading_ = false;
    WPARAM sizeTicket_ = 0;          // of the latest size request; a reading voids it
    bool tipIsOutcome_ = false;
    Remedy offeredRemedy_ = Remedy::kNone;  // while its link shows
    // Signalled while no reading runs: a phone search shows its finding after the
    // reading's own tips, as when the reading held the window.
    Win32Handle readingIdle_{CreateEventA(nullptr, TRUE, TRUE, nullptr)};
    bool waitingForPhone_ = false;  // a device arrival's wait runs
    bool searchRequested_ = false;  // the search timer runs
    bool searchKeepsOutcome_ = false;  // of the search the timer will start
    std::unique_ptr<DeviceTracker> tracker_;
    // The server's device states as the last phone search found them: written by the
    // search job, read when the user chooses a phone (no wait on the device link).
    std::mutex searchStatesMutex_;
    std::vector<DeviceState> searchStates_;

    InstallQueue queue_;
    // The install started by one click: the files it takes from the queue's front,
    // and how they ended.
    struct InstallRun {
        bool active = false;
        bool several = false;        // more than one file waited at the click
        std::size_t left = 0;        // of the run's files, those still in the queue
        std::vector<std::pair<std::string, std::string>> phones;  // serial, model
        std::size_t phone = 0;       // the one the shown file goes to now
        bool awaitsReading = false;  // the next file's reading comes first
        std::size_t succeeded = 0;
    };
    InstallRun run_;
    // The failures of the last install of several, listed by the line beside the tip
    // until the next such install or a file shown anew. A remedy waits here.
    struct Failure {
        std::string label;
        std::string sentence;
        std::string path;
        std::string serial;  // the phone that refused
        Remedy remedy = Remedy::kNone;
    };
    std::vector<Failure> failures_;
    // A remedy chosen in that list for a file not shown: it runs once the file is.
    struct PendingRemedy {
        Remedy remedy = Remedy::kNone;
        std::string serial;
    };
    PendingRemedy pendingRemedy_;
    bool allPhones_ = false;  // "所有手机" chosen
};

// Process-wide: jobs run one at a time (created during start-up, never deleted).
extern CRITICAL_SECTION jobLock;

// The model as the phone printed it, without its line end.
std::string ModelForDisplay(std::string model);
// The caption of the install button for an installState, or null to leave it.
const char* InstallCaption(int state);
// Said when no phone is found, with the link to the drivers shown beside it.
extern const char kNoPhoneTip[];
