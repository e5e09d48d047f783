// Start-up steps of the main window: the single-instance hand-over, the
// command-line APK and the checks of the two Android tools.
#include <windows.h>

#include <commctrl.h>
#include <objidl.h>  // gdiplus.h needs it under WIN32_LEAN_AND_MEAN
#include <gdiplus.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ansi_path.h"
#include "apk_icon.h"
#include "bundle_kind.h"
#include "command_line.h"
#include "detached_thread.h"
#include "main_window.h"
#include "name_tips.h"
#include "running_mark.h"
#include "scratch_folder.h"
#include "shared_instance.h"
#include "timeline.h"

// Seen by every running copy of the program file.
SharedInstanceBlock g_sharedInstance __attribute__((section("sharesec"), shared)) = {};

namespace {

const char kTooLongTip[] = "APK路径过长，无法打开";
const char kMissingFileTip[] = "获取APK信息失败，请检查APK文件名是否含空格";
const char kNoAnswerText[] = "已运行的quomAPK安装器没有响应，请在任务管理器中结束它后重试";
// How long a later copy waits for one answer of the first copy: a first copy that is
// stuck, or stopped, must not hold every later copy for ever. Its handlers answer
// in milliseconds; one that shows a box replies before it.
constexpr UINT kAnswerLimitMs = 10000;
constexpr UINT kAnswerFlags = SMTO_NORMAL | SMTO_ABORTIFHUNG;
// How long a starting copy waits for its turn. A copy holding the lock gives up on
// an unanswering first copy within about kAnswerLimitMs; several copies opened
// together wait for each other in turn.
constexpr DWORD kTurnLimitMs = 60000;

// The command line after the program's name, quotes left in place, in UTF-16.
std::wstring WideCommandLineTail() { return CommandLineTail(GetCommandLineW(), ProgramFileWide()); }

bool FileOpensForReading(const std::string& path) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    CloseHandle(file);
    return true;
}

// Owns the start mutex (running_mark.h) for its lifetime, once its turn came: copies
// started together take turns, and no two hand-overs overlap. A copy that died holding
// it leaves it abandoned; the next owner goes on, since the shared block is checked
// anew. Without a mutex at all the copy goes on unguarded, as before.
class StartLock {
public:
    StartLock() : mutex_(CreateMutexA(nullptr, FALSE, kStartMutexName)) {
        if (!mutex_) return;
        const DWORD waited = WaitForSingleObject(mutex_, kTurnLimitMs);
        owned_ = waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;
    }
    ~StartLock() {
        if (!mutex_) return;
        if (owned_) ReleaseMutex(mutex_);
        CloseHandle(mutex_);
    }
    StartLock(const StartLock&) = delete;
    StartLock& operator=(const StartLock&) = delete;

    // False when another starting copy kept the turn beyond the limit.
    bool TurnCame() const { return !mutex_ || owned_; }

private:
    HANDLE mutex_;
    bool owned_ = false;
};

// The first copy's window, or null when none lives (never started, or died).
HWND LiveFirstWindow() {
    HWND window = g_sharedInstance.mainWindow;
    if (window == nullptr || !IsWindow(window)) return nullptr;
    return GetPropA(window, kFirstCopyProperty) != nullptr ? window : nullptr;
}

enum class HandOver { kNothing, kSent, kTooLong, kUnusableName, kNoAnswer, kFirstCopy };

// When this copy started: copies that Explorer starts together, one per file, are
// created in the order of the user's selection, whatever order their turns come in.
std::uint64_t StartedAt() {
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0;
    return (std::uint64_t{created.dwHighDateTime} << 32) | created.dwLowDateTime;
}

// What a later copy does for its command-line tail: the tail turned into a name
// the first copy's ANSI calls can open, or why it cannot be handed over.
HandOver PrepareHandOver(std::string* path) {
    const std::wstring tail = WideCommandLineTail();
    if (tail.empty()) return HandOver::kNothing;
    if (AnsiPathFor(tail, path) != AnsiPathStatus::kUsable) return HandOver::kUnusableName;
    // handedOverPath holds 259 characters: a longer path is refused here, never cut.
    if (path->size() >= sizeof g_sharedInstance.handedOverPath) return HandOver::kTooLong;
    return HandOver::kSent;
}

// Under the start lock: brings the first copy forward and hands it the path, which
// joins its queue (during an install too). No call here waits on the first copy
// without a limit (ShowWindow would).
HandOver HandOverTo(HWND first, HandOver prepared, const std::string& path) {
    ShowWindowAsync(first, SW_SHOW);
    SetActiveWindow(first);
    SetForegroundWindow(first);
    DWORD_PTR ignored = 0;
    if (!SendMessageTimeoutA(first, WM_NULL, 0, 0, kAnswerFlags, kAnswerLimitMs, &ignored)) {
        return HandOver::kNoAnswer;
    }
    if (prepared != HandOver::kSent) return prepared;
    memset(g_sharedInstance.handedOverPath, 0, sizeof g_sharedInstance.handedOverPath);
    memcpy(g_sharedInstance.handedOverPath, path.data(), path.size());
    g_sharedInstance.handedOverStarted = StartedAt();
    // The first copy takes the path while we wait; then this copy ends.
    if (!SendMessageTimeoutA(first, UM_OPEN_APK, 0, 0, kAnswerFlags, kAnswerLimitMs, &ignored)) {
        return HandOver::kNoAnswer;
    }
    return HandOver::kSent;
}

// Under the start lock: claims the first-copy role for `self` when no first copy
// lives, else hands over to it (*first).
HandOver TakeTurn(HWND self, HandOver prepared, const std::string& path, HWND* first) {
    StartLock lock;
    if (!lock.TurnCame()) return HandOver::kNoAnswer;
    *first = LiveFirstWindow();
    if (*first == nullptr) {
        SetPropA(self, kFirstCopyProperty, reinterpret_cast<HANDLE>(1));
        g_sharedInstance.mainWindow = self;
        return HandOver::kFirstCopy;
    }
    return HandOverTo(*first, prepared, path);
}

void SayWhyNotHandedOver(HWND first, HandOver outcome) {
    switch (outcome) {
        case HandOver::kTooLong:
            MessageBoxA(first, kTooLongTip, ProgramName().c_str(), MB_OK | MB_ICONWARNING);
            break;
        case HandOver::kNoAnswer:
            // No owner: a box owned by a window that does not answer would wait on it.
            MessageBoxA(nullptr, kNoAnswerText, ProgramName().c_str(), MB_OK | MB_ICONWARNING);
            break;
        case HandOver::kUnusableName:
            MessageBoxA(first, NameProblemTip(AnsiPathStatus::kUnspellable), ProgramName().c_str(),
                        MB_OK | MB_ICONWARNING);
            break;
        default:
            break;
    }
}

}  // namespace

// Returns true for the first copy. A later copy hands over its APK and ends here.
bool CquomApkInstallerDlg::CheckSingleInstance() {
    std::string path;
    const HandOver prepared = PrepareHandOver(&path);
    HWND first = nullptr;
    const HandOver outcome = TakeTurn(hwnd(), prepared, path, &first);
    if (outcome == HandOver::kFirstCopy) return true;
    SayWhyNotHandedOver(first, outcome);
    ExitProcess(0);
    return false;
}

// aapt.exe is the slowest step before the window shows: start it now, while the
// window is made, with the same tool and file TakeCommandLineApk and CheckTools
// will settle on. A later copy only hands its path over, so it reads nothing.
EarlyBadging CquomApkInstallerDlg::StartEarlyReading() {
    if (LiveFirstWindow() != nullptr) return EarlyBadging();
    const std::wstring tail = WideCommandLineTail();
    std::string path;
    if (tail.empty() || AnsiPathFor(tail, &path) != AnsiPathStatus::kUsable) return EarlyBadging();
    if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) return EarlyBadging();
    // A bundle's base APK must first be taken out of it; that reading stays as it is.
    if (BundleKindOfFile(path) != BundleKind::kNone) return EarlyBadging();
    return StartEarlyBadging(ProgramFolder() + "aapt.exe", path);
}

void CquomApkInstallerDlg::TakeCommandLineApk() {
    const std::wstring tail = WideCommandLineTail();
    if (tail.empty()) return;
    std::string path;
    // A quoted path names no file: it fails here, as the association never quotes %1.
    if (GetFileAttributesW(tail.c_str()) == INVALID_FILE_ATTRIBUTES) {
        apkFile.clear();
        ShowTip(kMissingFileTip, false);
        return;
    }
    const AnsiPathStatus status = names_.Resolve(tail, &path);
    if (status != AnsiPathStatus::kUsable) {
        apkFile.clear();
        ShowTip(NameProblemTip(status), false);
        return;
    }
    apkFile = path;
    apkInfo->apkPath = path;
    queue_.Add(path);  // the first waiting file, read by the start-up's reading
}

bool CquomApkInstallerDlg::CheckTools() {
    bool ok = true;
    std::string folder = ProgramFolder();
    if (!folder.empty()) folder.pop_back();  // the folder without its trailing backslash
    aaptPath = folder + "\\" + "aapt.exe";
    if (!FileOpensForReading(aaptPath)) {
        ShowTip("数据损坏，请到手机助手官网重新下载安装器:", true);
        ok = false;
    } else {
        apkInfo->toolPath = aaptPath;
    }
    adbPath = folder + "\\" + "adb.exe";
    // The server is started by the first question to it, off the window's thread:
    // starting one takes seconds, and a program on its port that never answers
    // takes longer still.
    if (!FileOpensForReading(adbPath)) {
        ShowTip("数据损坏，请到手机助手官网重新下载安装器:", true);
        ok = false;
    }
    return ok;
}

BOOL CquomApkInstallerDlg::OnInitDialog() {
    TimelineMark("init");
    CheckSingleInstance();
    // What copies that were killed left in the temporary folder, off the window's thread.
    StartDetachedThread([] { SweepScratchFolders(false); });

    static ULONG_PTR gdiplusToken = 0;
    Gdiplus::GdiplusStartupInput input;
    Gdiplus::GdiplusStartup(&gdiplusToken, &input, nullptr);

    InitializeCriticalSection(&jobLock);
    TakeCommandLineApk();
    bool ok = CheckTools();
    TimelineMark("tools checked");
    LoadAndShowApk();
    SendMessageA(hwnd(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(appIcon));
    SendMessageA(hwnd(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(appIcon));
    SetWindowTextA(hwnd(), "quomAPK安装器");
    StartDetachedThread(WarmIconDecoder);  // while aapt.exe still reads
    if (ok) StartPhoneSearch();
    TimelineMark("search started");
    bool registered = RegisterDeviceNotifications();
    TimelineMark("notifications registered");
    if (!registered) {
        MessageBoxA(hwnd(), "RegisterDeviceNotificationFailed", ProgramName().c_str(), MB_OK);
        return FALSE;
    }
    return TRUE;
}
