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

#include "main_window.h"
#include "shared_instance.h"
#include "timeline.h"

// Seen by every running copy of the program file.
SharedInstanceBlock g_sharedInstance __attribute__((section("sharesec"), shared)) = {};

namespace {

const char kTooLongTip[] = "APK路径过长，无法打开";

// The command line after the program's name, quotes left in place.
std::string CommandLineTail() {
    const char* line = GetCommandLineA();
    if (*line == '"') {
        ++line;
        while (*line && *line != '"') ++line;
        if (*line == '"') ++line;
    } else {
        while (*line && *line != ' ' && *line != '\t') ++line;
    }
    while (*line == ' ' || *line == '\t') ++line;
    return line;
}

bool FileOpensForReading(const std::string& path) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    CloseHandle(file);
    return true;
}

}  // namespace

// Returns false when this is a later copy (which has then been ended).
bool CquomApkInstallerDlg::CheckSingleInstance() {
    if (g_sharedInstance.mainWindow == nullptr) {
        g_sharedInstance.mainWindow = hwnd();
        return true;
    }
    HWND first = g_sharedInstance.mainWindow;
    ShowWindow(first, SW_SHOW);
    SetActiveWindow(first);
    SetForegroundWindow(first);
    if (g_sharedInstance.installing == 1) {
        MessageBoxA(first, "正在安装或卸载程序，无法进行此操作", nullptr, MB_OK);
        ExitProcess(0);
    }
    memset(g_sharedInstance.handedOverPath, 0, sizeof g_sharedInstance.handedOverPath);
    std::string tail = CommandLineTail();
    if (!tail.empty()) {
        // handedOverPath holds 259 characters: a longer path is refused here, never cut.
        if (tail.size() >= sizeof g_sharedInstance.handedOverPath) {
            MessageBoxA(first, kTooLongTip, ProgramName().c_str(), MB_OK | MB_ICONWARNING);
            ExitProcess(0);
        }
        memcpy(g_sharedInstance.handedOverPath, tail.data(), tail.size());
        SendMessageA(first, UM_OPEN_APK, 0, 0);
    }
    ExitProcess(0);
    return false;
}

// aapt.exe is the slowest step before the window shows: start it now, while the
// window is made, with the same tool and file TakeCommandLineApk and CheckTools
// will settle on. A later copy only hands its path over, so it reads nothing.
void CquomApkInstallerDlg::StartEarlyReading() {
    if (__argc < 2 || g_sharedInstance.mainWindow != nullptr) return;
    std::string tail = CommandLineTail();
    if (GetFileAttributesA(tail.c_str()) == INVALID_FILE_ATTRIBUTES) return;
    // A bundle's base APK must first be taken out of it; that reading stays as it is.
    if (BundleKindOf(tail) != BundleKind::kNone) return;
    apkInfo->StartEarlyBadging(ProgramFolder() + "aapt.exe", tail);
}

void CquomApkInstallerDlg::TakeCommandLineApk() {
    if (__argc < 2) return;
    std::string tail = CommandLineTail();
    if (GetFileAttributesA(tail.c_str()) == INVALID_FILE_ATTRIBUTES) {
        apkFile.clear();
        ShowTip("获取APK信息失败，请检查APK文件名是否含空格", false);
        return;
    }
    apkFile = tail;
    apkInfo->apkPath = tail;
}

bool CquomApkInstallerDlg::CheckTools() {
    bool ok = true;
    std::string folder = ProgramFolder();
    folder.pop_back();  // the folder without its trailing backslash
    aaptPath = folder + "\\" + "aapt.exe";
    if (!FileOpensForReading(aaptPath)) {
        ShowTip("数据损坏，请到手机助手官网重新下载安装器:", true);
        ok = false;
    } else {
        apkInfo->toolPath = aaptPath;
    }
    adbPath = folder + "\\" + "adb.exe";
    if (!FileOpensForReading(adbPath)) {
        ShowTip("数据损坏，请到手机助手官网重新下载安装器:", true);
        ok = false;
    } else {
        AdbHelper probe;
        probe.EnsureServer();
    }
    return ok;
}

BOOL CquomApkInstallerDlg::OnInitDialog() {
    TimelineMark("init");
    CheckSingleInstance();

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

