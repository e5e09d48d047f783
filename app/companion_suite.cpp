// Companion suite integration: the caption of "BtnQuomAssis", opening the suite
// and asking it to search for the shown package.
#include "main_window.h"
#include "suite_link_win32.h"
#include "suite_text.h"

namespace {

void OpenDownloadPage(CquomApkInstallerDlg& window) {
    std::string host = DownloadHost();
    if (host.empty()) {
        window.ShowTip(kNoDownloadHostTip, false);
        return;
    }
    OpenWebPage(DownloadPageUrl(host));
}

// False when no suite runs (the caller starts one); true when there is nothing more
// to do: the command went, the suite's window is missing, or the suite is updating.
bool ReachRunningSuite(CquomApkInstallerDlg& window, const std::string& command) {
    switch (SendToSuite(command)) {
        case SuiteReach::kNotRunning:
            return false;
        case SuiteReach::kUpdating:
            MessageBoxA(window.hwnd(), kSuiteUpdatingText,
                        ProgramName().c_str(), MB_OK);
            return true;
        case SuiteReach::kSent:
        case SuiteReach::kNoWindow:
            return true;
    }
    return true;
}

}  // namespace

void CquomApkInstallerDlg::ReadSuitePath() {
    suiteExePath = ReadSuiteExePath();
    if (!skin()) return;
    skin()->SetText(btnQuomAssis, suiteExePath.empty() ? kDownloadSuiteCaption : kOpenSuiteCaption);
}

void CquomApkInstallerDlg::OpenSuite() {
    ReadSuitePath();
    if (suiteExePath.empty()) {
        OpenDownloadPage(*this);
        return;
    }
    if (!ReachRunningSuite(*this, kShowCommand)) StartSuite(suiteExePath, suiteExePath);
}

void CquomApkInstallerDlg::SearchApkInSuite() {
    ReadSuitePath();
    if (suiteExePath.empty()) {
        if (MessageBoxA(hwnd(), kAskDownloadText, kAskDownloadCaption, MB_OKCANCEL) == IDOK)
            OpenDownloadPage(*this);
        return;
    }
    // No package shown (or one still being read), or a name that is not a package
    // name: the suite gets nothing.
    if (reading_) return;
    std::string command = SearchApkCommand(apkInfo->packageName);
    if (command.empty()) return;
    if (!ReachRunningSuite(*this, command)) StartSuite(suiteExePath, command);
}
