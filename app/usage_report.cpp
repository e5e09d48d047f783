// Starting one usage count from the window.
#include "main_window.h"

void CquomApkInstallerDlg::StartUsageReport() {}
