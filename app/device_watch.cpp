// Device watch and selection: device-change notifications, the phone search job,
// the phone and install-location popups.
#include <windows.h>
// dbt.h needs windows.h's types first.
#include <dbt.h>

#include <memory>
#include <string>
#include <vector>

#include "detached_thread.h"
#include "main_window.h"
#include "network_phone.h"
#include "network_phone_dialog.h"
#include "off_window.h"
#include "phone_change.h"
#include "phone_state.h"
#include "phone_tips.h"
#include "queue_tips.h"
#include "sysdeps.h"

namespace {

// The Android USB debugging interface class.
const GUID kAndroidUsbClass = {
    0xF72FE0D4, 0xCBCB, 0x407D, {0x88, 0x14, 0x9E, 0xD6, 0x73, 0xD0, 0xDD, 0x6B}};

const char kSearchingText[] = "查找设备中";
const char kNoPhoneText[] = "无匹配设备";
const char kNetworkPhoneItemText[] = "连接网络上的手机…";
const char kConnectingTip[] = "正在连接网络上的手机…";
const char kPairingTip[] = "正在与手机配对…";
const char kConnectedTip[] = "手机已连接";
// adb.exe could not start a server (another phone tool may hold its port).
const char kNoServerTip[] = "无法启动ADB服务，请关闭其他手机助手后点击刷新重试";

// A search waits at most this long for a reading to be shown before it shows its own.
constexpr DWORD kReadingWaitMs = 60000;

// Changes closer together than this make one phone search.
constexpr UINT kSearchDelayMs = 300;

constexpr int kWaitPasses = 50;
constexpr DWORD kWaitPassMs = 256;

// Polls the server after a device arrival until a phone appears or about 12.8
// seconds have passed, then tells the window, which starts the phone search. The
// phone list itself is left alone (an install may be using it); a pass that finds
// the device link busy just waits for the next.
void WaitForNewPhone(ApkInfo* info, HWND window) {
    const PhoneList snapshot = info->CopyPhones();
    for (int pass = 0; pass < kWaitPasses; ++pass) {
        Sleep(kWaitPassMs);
        std::vector<std::string> serials;
        if (!info->TryListSerials(&serials)) continue;
        if (PhoneAppeared(snapshot, serials)) break;
    }
    PostMessageA(window, UM_PHONE_WAIT_OVER, 0, 0);
}

// The popup opens just below and left of the control's bottom-left corner.
POINT PopupPoint(HWND window, SkinSurface& skin, SkinRef below) {
    SkinPoint corner = skin.GetPosition(below);
    POINT point = {corner.x, corner.y};
    ClientToScreen(window, &point);
    return {point.x - 3, point.y + 3};
}

}  // namespace

std::string ModelForDisplay(std::string model) {
    while (!model.empty() && (model.back() == '\n' || model.back() == '\r')) model.pop_back();
    return model;
}

bool CquomApkInstallerDlg::RegisterDeviceNotifications() {
    DEV_BROADCAST_DEVICEINTERFACE_A filter = {};
    filter.dbcc_size = 32;
    filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    filter.dbcc_classguid = kAndroidUsbClass;
    // What no device event shows (a phone allowed, one on the network, one gone
    // offline) the server's own stream tells.
    const HWND window = hwnd();
    tracker_ = std::make_unique<DeviceTracker>(
        [window](const std::string&) { PostMessageA(window, UM_DEVICES_CHANGED, 0, 0); });
    return RegisterDeviceNotificationA(hwnd(), &filter, 0) != nullptr;
}

void CquomApkInstallerDlg::RequestPhoneSearch(bool keepsOutcome) {
    searchKeepsOutcome_ = searchRequested_ ? searchKeepsOutcome_ && keepsOutcome : keepsOutcome;
    searchRequested_ = true;
    SetTimer(hwnd(), kPhoneSearchTimer, kSearchDelayMs, nullptr);  // again: the delay restarts
}

void CquomApkInstallerDlg::OnSearchTimer() {
    KillTimer(hwnd(), kPhoneSearchTimer);
    searchRequested_ = false;
    if (!waitingForPhone_) StartPhoneSearch(searchKeepsOutcome_);
}

LRESULT CquomApkInstallerDlg::OnDeviceChange(WPARAM event) {
    if (event == DBT_DEVNODES_CHANGED) return 1;
    if (event != DBT_DEVICEARRIVAL) {
        // The tracker usually reports the same removal: both make one search.
        RequestPhoneSearch();
        return 1;
    }
    // A phone takes seconds to come up in the server: wait for it on a thread of
    // its own and answer at once. An arrival during a wait joins that wait.
    if (waitingForPhone_) return 1;
    ApkInfo* info = apkInfo.get();
    HWND window = hwnd();
    if (!StartDetachedThread([info, window] { WaitForNewPhone(info, window); })) {
        StartPhoneSearch();
        return 1;
    }
    waitingForPhone_ = true;
    skin_->SetText(staDev2Install, kSearchingText);
    return 1;
}

void CquomApkInstallerDlg::OnPhoneWaitOver() {
    waitingForPhone_ = false;
    StartPhoneSearch();
}

void CquomApkInstallerDlg::StartPhoneSearch(bool keepsOutcome) {
    KillTimer(hwnd(), kPhoneSearchTimer);  // this search answers what the timer waited for
    searchRequested_ = false;
    StartJob(JOB_FIND_PHONE, keepsOutcome);
    skin_->SetText(staDev2Install, kSearchingText);
}

void CquomApkInstallerDlg::RunPhoneSearchJob(bool keepsOutcome) {
    const std::string chosen = apkInfo->CurrentSerial();
    const bool found = apkInfo->RefreshPhones();
    // A change only the server saw (another phone's link, a prompt answered) keeps the
    // phone the user chose, while it is still listed; else the first phone is taken.
    WPARAM pick = 0;
    const PhoneList listed = apkInfo->CopyPhones();
    for (size_t i = 0; keepsOutcome && i < listed.size(); ++i) {
        if (listed[i]->serial == chosen) pick = i;
    }
    // The reading's tips (welcome, ready) come first, then what the search found.
    WaitForSingleObject(readingIdle_.Get(), kReadingWaitMs);
    // Why none answers, when none does: a prompt waiting on the phone, an offline one.
    const std::vector<DeviceState> states = apkInfo->LastDeviceStates();
    {
        std::lock_guard<std::mutex> keep(searchStatesMutex_);
        searchStates_ = states;
    }
    const PhoneTrouble trouble = TroubleOf(states);
    // The phone kept chosen may be the one that went offline while another answers.
    const PhoneTrouble pickedTrouble =
        pick < listed.size() ? TroubleOfPhone(states, listed[pick]->serial) : trouble;
    if (found) {
        if (trouble == PhoneTrouble::kNone && pickedTrouble != PhoneTrouble::kNone) {
            ShowTip(PhoneTroubleTip(pickedTrouble), false);
        } else if (trouble == PhoneTrouble::kNone || trouble == PhoneTrouble::kNoPhone) {
            // A link that dropped and came back does not hide how the install ended.
            SendTip(kConnectedTip, keepsOutcome ? UM_SHOW_TIP_UNLESS_OUTCOME : 0);
        } else {
            ShowTip(PhoneTroubleTip(trouble), false);
        }
        SendMessageA(hwnd(), UM_PICK_PHONE, pick, 0);
        StartUsageReport();
        return;
    }
    if (!apkInfo->ServerAnswered()) {
        // Another program on the port: named, never stopped.
        const PortHolder holder = apkInfo->FindPortHolder();
        if (holder.foreign) {
            ShowTip(PortTakenTip(adb_server_port(), holder.image, holder.pid).c_str(), false);
        } else {
            ShowTip(kNoServerTip, false);
        }
    } else if (trouble == PhoneTrouble::kNoPhone || trouble == PhoneTrouble::kNone) {
        ShowTip(kNoPhoneTip, true);
    } else {
        ShowTip(PhoneTroubleTip(trouble), false);
    }
    SendMessageA(hwnd(), UM_PICK_PHONE, pick, 0);
    SendMessageA(hwnd(), UM_ENABLE_INSTALL, 0, 0);
}

void CquomApkInstallerDlg::OnPhoneChosen(unsigned index) {
    if (!apkInfo->SelectPhone(index)) {
        skin_->SetText(staDev2Install, kNoPhoneText);
        return;
    }
    skin_->SetText(staDev2Install, ModelForDisplay(apkInfo->CurrentModel()).c_str());
    if (!apkFile.empty()) skin_->SetEnabled(btnInstall, kSkinTrue, kSkinTrue);
    // A bundle's size is what this phone gets of it. A reading under way may have
    // asked the phone chosen before: the size follows once it is shown, and so does
    // the learning, which would take the processor from aapt.exe before the first paint.
    if (reading_) {
        sizeAfterReading_ = true;
        return;
    }
    StartPhoneLearning();
    StartBundleSizeRefresh();
}

void CquomApkInstallerDlg::StartPhoneLearning() {
    // What the install needs of this phone is learnt now: the click then costs as few
    // phone commands as the phone allows.
    ApkInfo* info = apkInfo.get();
    const std::string serial = apkInfo->CurrentSerial();
    if (serial.empty()) return;
    RunOffWindow([info, serial] { info->LearnPhone(serial); });
}

void CquomApkInstallerDlg::OnPhoneChosenFromMenu(unsigned index) {
    OnPhoneChosen(index);
    std::vector<DeviceState> states;
    {
        std::lock_guard<std::mutex> keep(searchStatesMutex_);
        states = searchStates_;
    }
    const PhoneList listed = apkInfo->CopyPhones();
    const PhoneTrouble trouble =
        index < listed.size() ? TroubleOfPhone(states, listed[index]->serial) : PhoneTrouble::kNone;
    if (trouble == PhoneTrouble::kNone || trouble == PhoneTrouble::kNoPhone) {
        ShowReadyTipAgain();
        return;
    }
    // Kept like an outcome: the next choice of a phone puts the ready tip back.
    ShowOutcomeTip(PhoneTroubleTip(trouble));
}

void CquomApkInstallerDlg::OnAllPhonesChosen() {
    if (apkInfo->CopyPhones().size() < 2) return;
    allPhones_ = true;
    skin_->SetText(staDev2Install, kAllPhonesText);
    if (!apkFile.empty() && !busy) skin_->SetEnabled(btnInstall, kSkinTrue, kSkinTrue);
}

void CquomApkInstallerDlg::StartBundleSizeRefresh() {
    const BundleLayout* shown = apkInfo->Bundle();
    if (!shown) return;
    // The phone may wait for an install to let go of the device link, or not answer
    // at all: the worker asks it about a copy of the layout, and only the latest
    // request's answer is shown.
    const WPARAM ticket = ++sizeTicket_;
    ApkInfo* info = apkInfo.get();
    const HWND window = hwnd();
    RunOffWindow([info, window, ticket, layout = *shown, serial = apkInfo->CurrentSerial()] {
        auto text = std::make_unique<std::string>(info->BundleSizeText(layout, serial));
        if (PostMessageA(window, UM_BUNDLE_SIZE, ticket, reinterpret_cast<LPARAM>(text.get())))
            text.release();  // the message's now
    });
}

void CquomApkInstallerDlg::OnBundleSize(WPARAM ticket, std::string* text) {
    const std::unique_ptr<std::string> owned(text);
    if (reading_ || ticket != sizeTicket_) return;  // asked for an APK or phone since left
    apkInfo->sizeText = *owned;
    skin_->SetText(staSize, owned->c_str());
}

void CquomApkInstallerDlg::OnLocationChosen(int id) {
    bool sdCard = id == 1002;
    skin_->SetText(staInstallLoc, sdCard ? "SD卡" : "手机");
    installToSdCard = sdCard ? 1 : 0;
}

void CquomApkInstallerDlg::ShowPhoneMenu() {
    for (int count = skin_->GetMenuItemCount(popSelDev); count >= 1; --count) {
        skin_->RemoveMenuItem(popSelDev, count - 1, -1);
    }
    if (!apkInfo->TryTakeLock()) return;  // a refresh holds the list: no popup
    const PhoneList& phones = apkInfo->phones;
    for (size_t i = 0; i < phones.size(); ++i) {
        std::string model = ModelForDisplay(phones[i]->model);
        skin_->AddMenuItem(popSelDev, static_cast<int>(i), "", model.c_str(), 0, 0, kSkinFalse,
                           kSkinFalse);
    }
    const bool several = phones.size() > 1;
    apkInfo->ReleaseLock();
    if (several) {
        skin_->AddMenuItem(popSelDev, kAllPhonesItem, "", kAllPhonesText, 0, 0,
                           allPhones_ ? kSkinTrue : kSkinFalse, kSkinFalse);
    }
    skin_->AddMenuItem(popSelDev, kNetworkPhoneItem, "", kNetworkPhoneItemText, 0, 0, kSkinFalse,
                       kSkinFalse);
    POINT at = PopupPoint(hwnd(), *skin_, staDev2Install);
    skin_->PopupAt(popSelDev, 1, at.x, at.y, hwnd());
    skin_->Refresh(popSelDev);
}

void CquomApkInstallerDlg::ShowInstallLocationMenu() {
    POINT at = PopupPoint(hwnd(), *skin_, staInstallLoc);
    skin_->PopupAt(popSelLoc, 1, at.x, at.y, hwnd());
    skin_->Refresh(popSelLoc);
}

void CquomApkInstallerDlg::AskAndConnectNetworkPhone() {
    const std::optional<NetworkPhoneForm> form = AskForNetworkPhone(hwnd());
    if (!form) return;
    const bool pair = form->request == NetworkRequest::kPair;
    ShowTip(pair ? kPairingTip : kConnectingTip, false);
    // The server tries the phone before it answers (up to its own limits): never
    // on the window's thread. The window outlives the thread (the process ends with it).
    StartDetachedThread([this, request = *form] {
        const NetworkAnswer answer = request.request == NetworkRequest::kPair
                                         ? PairNetworkPhone(request.address, request.code)
                                         : ConnectNetworkPhone(request.address);
        if (!answer.serverAnswered) {
            ShowTip(kNetworkNoServerTip, false);
            return;
        }
        ShowTip(
            NetworkAnswerTip(request.request, answer.reply, answer.text, request.address).c_str(),
            false);
        // The tracker sees the phone arrive too; this covers a server it does not follow.
        PostMessageA(hwnd(), UM_DEVICES_CHANGED, 0, 0);
    });
}
