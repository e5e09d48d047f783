#include "suite_link_win32.h"

#include <windows.h>

#include <shellapi.h>

#include <vector>

#include "registry_key_win32.h"
#include "suite_text.h"
#include "win32_handle.h"

namespace {

// A suite that does not take the command within this time is treated as having taken
// it, so a hung suite cannot freeze this window.
constexpr UINT kSuiteReplyMs = 5000;

// A suite running with higher rights may refuse us the mutex: it exists all the same.
bool MutexExists(const char* name) {
    Win32Handle mutex(OpenMutexA(SYNCHRONIZE, FALSE, name));
    return mutex || GetLastError() == ERROR_ACCESS_DENIED;
}

}  // namespace

std::string ReadSuiteExePath() {
    // Read only: a user without administrator rights may not write the machine-wide
    // record, and must find the installed suite all the same.
    RegistryKey record;
    if (!record.Open(HKEY_LOCAL_MACHINE, kSuiteRecordKey, KEY_READ)) return "";
    char data[kSuitePathCapacity];
    DWORD type = 0;
    DWORD size = sizeof data;
    if (RegQueryValueExA(record.get(), kSuiteAppPathValue, nullptr, &type,
                         reinterpret_cast<BYTE*>(data), &size) != ERROR_SUCCESS)
        return "";
    return SuiteExeFromRecord(type, data, size);
}

SuiteReach SendToSuite(const std::string& command) {
    if (!MutexExists(kSuiteRunningMutex)) {
        return MutexExists(kSuiteUpdatingMutex) ? SuiteReach::kUpdating : SuiteReach::kNotRunning;
    }
    HWND suite = FindWindowA(nullptr, kSuiteWindowTitle);
    if (!suite) return SuiteReach::kNoWindow;
    // cbData counts the command's bytes; the copy carries a terminating zero besides.
    std::vector<char> bytes(command.begin(), command.end());
    bytes.push_back('\0');
    COPYDATASTRUCT data = {0, static_cast<DWORD>(command.size()), bytes.data()};
    SetForegroundWindow(suite);
    DWORD_PTR result = 0;
    SendMessageTimeoutA(suite, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG,
                        kSuiteReplyMs, &result);
    return SuiteReach::kSent;
}

bool StartSuite(const std::string& program, const std::string& commandLine) {
    std::vector<char> line(commandLine.begin(), commandLine.end());
    line.push_back('\0');
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    // The program is named apart from its command line, so an unquoted path with blanks
    // cannot start another program found at an earlier blank. Nothing is inherited.
    if (!CreateProcessA(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
        return false;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

bool OpenWebPage(const std::string& url) {
    SHELLEXECUTEINFOA info = {};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
    info.lpVerb = "open";
    info.lpFile = url.c_str();
    info.nShow = SW_SHOWNORMAL;
    bool opened = ShellExecuteExA(&info) != FALSE;
    if (info.hProcess) CloseHandle(info.hProcess);
    return opened;
}
