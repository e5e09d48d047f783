// APK loading and display. (Filled in by the APK view work.)
#include "main_window.h"

void CquomApkInstallerDlg::ChooseApkFile() {}
void CquomApkInstallerDlg::OnDropFiles(HDROP drop) { DragFinish(drop); }
void CquomApkInstallerDlg::MakeApkCurrent(const std::string& path) {
    apkFile = path;
    apkInfo->apkPath = path;
    LoadAndShowApk();
}
void CquomApkInstallerDlg::LoadAndShowApk() { skin()->ClearItems(listPermission); }
void CquomApkInstallerDlg::ShowIcon() {}
void CquomApkInstallerDlg::FillRiskyPermissions() {}
void CquomApkInstallerDlg::ShowAllPermissions() {}
