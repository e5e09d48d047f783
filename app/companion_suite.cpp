// Companion suite integration. (Filled in by the companion suite work.)
#include "main_window.h"

void CquomApkInstallerDlg::ReadSuitePath() {}
void CquomApkInstallerDlg::OpenSuite() {}
void CquomApkInstallerDlg::SearchApkInSuite() {}
