// The main window's creation, message table and click dispatch.
#include "main_window.h"

#include <shellapi.h>

#include <cstring>
#include <utility>

#include "phone_tips.h"
#include "resource.h"
#include "shared_instance.h"
#include "timeline.h"

CRITICAL_SECTION jobLock;
const char kNoPhoneTip[] = "没找到设备，请连接手机并下载安装手机驱动:";

CquomApkInstallerDlg::CquomApkInstallerDlg(SkinSurface* skin, EarlyBadging&& early)
    : DialogBase(IDD_QUOMAPKINSTALLER_DIALOG),
      appIcon(LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDR_MAINFRAME))),
      aboutBox(skin),
      apkInfo(std::make_unique<ApkInfo>()),
      skin_(skin) {
    apkInfo->TakeEarlyBadging(std::move(early));
}

void CquomApkInstallerDlg::FindControls() {
    struct Binding {
        const char* name;
        SkinRef* ref;
    };
    const Binding bindings[] = {
        {"Btn_Aboutus", &btnAboutus},
        {"Btn_MainClose", &btnMainClose},
        {"StaSearchApk", &staSearchApk},
        {"StaInstallLoc", &staInstallLoc},
        {"StaSelLoc", &staSelLoc},
        {"StaAllPermission", &staAllPermission},
        {"StaDev2Install", &staDev2Install},
        {"StaSelDev", &staSelDev},
        {"BtnRefreshDev", &btnRefreshDev},
        {"BtnSelApk", &btnSelApk},
        {"BtnInstall", &btnInstall},
        {"BtnQuomAssis", &btnQuomAssis},
        {"CheckDefaultInstaller", &checkDefaultInstaller},
        {"StaRuntTips", &staRuntTips},
        {"StaTips_Url", &staTipsUrl},
        {"StaName", &staName},
        {"StaVersion", &staVersion},
        {"StaSize", &staSize},
        {"Sta_apkIcon", &staApkIcon},
        {"Logo_apkIco", &logoApkIco},
        {"ListPermission", &listPermission},
        {"PopSelLoc", &popSelLoc},
        {"PopSelDev", &popSelDev},
        // Beyond the fixed table: the remedy link beside an install's outcome.
        {"StaRemedy", &staRemedy},
        // The files waiting beyond the one shown, and their list.
        {"StaQueue", &staQueue},
        {"PopQueue", &popQueue},
    };
    for (const Binding& b : bindings) {
        *b.ref = skin_->FindControl(kSkinAnyKind, b.name, root, kSkinTrue);
        if (b.ref == &staSearchApk)
            skin_->SetVisible(staSearchApk, kSkinFalse, kSkinTrue, kSkinFalse);
        if (b.ref == &btnInstall) skin_->SetEnabled(btnInstall, kSkinFalse, kSkinTrue);
        if (b.ref == &logoApkIco) skin_->SetVisible(logoApkIco, kSkinFalse, kSkinTrue, kSkinFalse);
        if (b.ref == &popSelLoc || b.ref == &popSelDev || b.ref == &popQueue)
            skin_->AttachPopup(*b.ref, root);
    }
}

LRESULT CquomApkInstallerDlg::OnCreate(UINT message, WPARAM wParam, LPARAM lParam) {
    if (Default(message, wParam, lParam) == -1) return -1;
    DragAcceptFiles(hwnd(), TRUE);
    root = skin_ ? skin_->AttachWindow("DuiQuomInstallerMain", hwnd()) : nullptr;
    if (root) FindControls();
    TimelineMark("controls found");
    ApplyDefaultInstallerSetting();
    TimelineMark("association applied");
    ReadSuitePath();
    StartUsageReport();
    return 0;
}

void CquomApkInstallerDlg::OnControlClicked(SkinRef control) {
    if (!control) return;
    if (control == btnAboutus) {
        aboutBox.RunModal(hwnd());
    } else if (control == btnMainClose) {
        SendMessageA(hwnd(), WM_CLOSE, 0, 0);
    } else if (control == staSearchApk) {
        SearchApkInSuite();
    } else if (control == staInstallLoc || control == staSelLoc) {
        ShowInstallLocationMenu();
    } else if (control == staAllPermission) {
        ShowAllPermissions();
    } else if (control == staDev2Install || control == staSelDev) {
        ShowPhoneMenu();
    } else if (control == staRemedy) {
        OnRemedyClicked();
    } else if (control == staQueue) {
        ShowQueueMenu();
    } else if (control == btnRefreshDev) {
        StartPhoneSearch();
    } else if (control == btnSelApk) {
        ChooseApkFile();
    } else if (control == btnInstall) {
        OnInstallClicked();
    } else if (control == btnQuomAssis) {
        OpenSuite();
    } else if (control == checkDefaultInstaller) {
        OnDefaultInstallerToggled();
    } else if ((control == logoApkIco || control == staApkIcon) && busy == 0) {
        ChooseApkFile();
    }
}

void CquomApkInstallerDlg::OnMenuItem(int id) {
    if (id == 1001 || id == 1002) {
        OnLocationChosen(id);
    } else if (id == kNetworkPhoneItem) {
        AskAndConnectNetworkPhone();
    } else if (id == kAllPhonesItem) {
        OnAllPhonesChosen();
        ShowReadyTipAgain();
    } else if (id >= kFailureItems) {
        OnFailureChosen(static_cast<std::size_t>(id - kFailureItems));
    } else if (id >= kQueueItems) {
        OnQueueItemChosen(static_cast<std::size_t>(id - kQueueItems));
    } else {
        allPhones_ = false;
        OnPhoneChosenFromMenu(static_cast<unsigned>(id));
    }
}

void CquomApkInstallerDlg::ShowTip(const char* text, bool showLink) {
    SendTip(text, showLink ? 1 : 0);
}

void CquomApkInstallerDlg::ShowOutcomeTip(const char* text) { SendTip(text, UM_SHOW_TIP_OUTCOME); }

void CquomApkInstallerDlg::SendTip(const char* text, LPARAM kind) {
    if (!staRuntTips) return;
    // Not waited for from a worker: the window may be busy painting, and a job
    // has no reason to stand still meanwhile. Sent messages keep their order, and
    // on the window's own thread this still runs at once.
    SendNotifyMessageA(hwnd(), UM_SHOW_TIP, reinterpret_cast<WPARAM>(_strdup(text)), kind);
}

void CquomApkInstallerDlg::OnShowTip(char* text, LPARAM kind) {
    if (kind == UM_SHOW_TIP_UNLESS_OUTCOME && tipIsOutcome_) {
        free(text);
        return;
    }
    const bool showLink = kind == 1;
    tipIsOutcome_ = kind == UM_SHOW_TIP_OUTCOME;
    if (staRuntTips && text) skin_->SetText(staRuntTips, text);
    if (text) TimelineMark(tipIsOutcome_ ? "outcome tip" : "tip");
    free(text);  // the message owns the text, shown or not
    if (staTipsUrl)
        skin_->SetVisible(staTipsUrl, showLink ? kSkinTrue : kSkinFalse, kSkinTrue, kSkinFalse);
    // A remedy belongs to the outcome it follows: any new tip takes it away.
    if (staRemedy && offeredRemedy_ != Remedy::kNone) {
        offeredRemedy_ = Remedy::kNone;
        skin_->SetVisible(staRemedy, kSkinFalse, kSkinTrue, kSkinFalse);
    }
}

void CquomApkInstallerDlg::OnSetBusy(int value) {
    // A job that ends by reading the APK again stays busy until that reading is shown.
    if (value == 0 && reading_) {
        idleAfterReading_ = true;
        return;
    }
    busy = value;
    if (apkInfo->CopyPhones().empty()) return;
    SkinBool enabled = value == 0 ? kSkinTrue : kSkinFalse;
    skin_->SetEnabled(btnInstall, enabled, kSkinTrue);
    skin_->SetEnabled(btnSelApk, enabled, kSkinTrue);
}

bool CquomApkInstallerDlg::OnOpenApk() {
    // A later copy wrote the path and waits while we take it; during an install too,
    // the file joins the queue.
    std::string path(
        g_sharedInstance.handedOverPath,
        strnlen(g_sharedInstance.handedOverPath, sizeof g_sharedInstance.handedOverPath));
    const std::uint64_t started = g_sharedInstance.handedOverStarted;
    // Answered before the file is taken in: the later copy may end now.
    ReplyMessage(1);
    TakeArrival(path, started);
    return true;
}

void CquomApkInstallerDlg::PaintMinimised() {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(hwnd(), &paint);
    SendMessageA(hwnd(), WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    RECT client;
    GetClientRect(hwnd(), &client);
    int x = (client.right - client.left - GetSystemMetrics(SM_CXICON) + 1) / 2;
    int y = (client.bottom - client.top - GetSystemMetrics(SM_CYICON) + 1) / 2;
    DrawIcon(dc, x, y, appIcon);
    EndPaint(hwnd(), &paint);
}

LRESULT CquomApkInstallerDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE:
            return OnCreate(message, wParam, lParam);
        case WM_PAINT:
            if (!IsIconic(hwnd())) break;
            PaintMinimised();
            return 0;
        case WM_QUERYDRAGICON:
            return reinterpret_cast<LRESULT>(appIcon);
        case WM_DESTROY:
            RemovePropA(hwnd(), kFirstCopyProperty);
            break;
        case WM_DROPFILES:
            OnDropFiles(reinterpret_cast<HDROP>(wParam));
            return 0;
        case WM_DEVICECHANGE:
            return OnDeviceChange(wParam);
        case UM_CONTROL_CLICKED:
            OnControlClicked(reinterpret_cast<SkinRef>(wParam));
            return 0;
        case UM_MENU_ITEM:
            OnMenuItem(static_cast<int>(wParam));
            return 0;
        case UM_OPEN_APK:
            return OnOpenApk() ? 1 : 0;
        case UM_SHOW_TIP:
            OnShowTip(reinterpret_cast<char*>(wParam), lParam);
            return 0;
        case UM_SET_BUSY:
            OnSetBusy(static_cast<int>(wParam));
            return 0;
        case UM_PICK_PHONE:
            OnPhoneChosen(static_cast<unsigned>(wParam));
            // A search keeps "所有手机" while there is more than one phone.
            if (allPhones_ && apkInfo->CopyPhones().size() > 1) {
                OnAllPhonesChosen();
            } else {
                allPhones_ = false;
            }
            return 0;
        case UM_ENABLE_INSTALL:
            skin_->SetEnabled(btnInstall, wParam ? kSkinTrue : kSkinFalse, kSkinTrue);
            return 0;
        case UM_PHONE_WAIT_OVER:
            OnPhoneWaitOver();
            return 0;
        case UM_READING_DONE:
            OnReadingDone(reinterpret_cast<ReadingResult*>(lParam));
            return 0;
        case UM_BUNDLE_SIZE:
            OnBundleSize(wParam, reinterpret_cast<std::string*>(lParam));
            return 0;
        case UM_INSTALL_WAITS:
            // Only while the install still runs: its outcome may have come meanwhile.
            if (jobKind == JOB_INSTALL && busy && !tipIsOutcome_)
                ShowTip(kConfirmOnPhoneTip, false);
            return 0;
        case UM_OFFER_REMEDY:
            OnOfferRemedy(static_cast<Remedy>(wParam));
            return 0;
        case UM_INSTALL_ENDED:
            OnInstallEnded(*reinterpret_cast<const InstallEnd*>(lParam));
            return 0;
        case UM_DEVICES_CHANGED:
            // Else the wait searches when it ends. Only the server saw it: a link that
            // dropped and came back, not a phone the user plugged in.
            if (!waitingForPhone_) RequestPhoneSearch(true);
            return 0;
        case WM_TIMER:
            if (wParam != kPhoneSearchTimer) break;
            OnSearchTimer();
            return 0;
        case UM_PUSH_PROGRESS:
            OnPushProgress(static_cast<int>(wParam));
            return 0;
    }
    return DialogBase::WindowProc(message, wParam, lParam);
}
