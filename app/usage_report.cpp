// Starting one usage count from the window.
#include "main_window.h"
#include "usage_reporter.h"

// The model is read here, on the caller's thread, so the report thread never
// touches ApkInfo (empty while no phone is current).
void CquomApkInstallerDlg::StartUsageReport() { StartUsageReportThread(apkInfo->CurrentModel()); }
