// Default-installer file association. (Filled in by the association work.)
#include "main_window.h"

void CquomApkInstallerDlg::ApplyDefaultInstallerSetting() {
    skin()->SetChecked(checkDefaultInstaller, 1);
}
void CquomApkInstallerDlg::OnDefaultInstallerToggled() {}
