// Device watch and selection. (Filled in by the device watch work.)
#include "main_window.h"

#include <dbt.h>

namespace {
// The Android USB debugging interface class.
const GUID kAndroidUsbClass = {0xF72FE0D4, 0xCBCB, 0x407D,
                               {0x88, 0x14, 0x9E, 0xD6, 0x73, 0xD0, 0xDD, 0x6B}};
}  // namespace

bool CquomApkInstallerDlg::RegisterDeviceNotifications() {
    DEV_BROADCAST_DEVICEINTERFACE_A filter = {};
    filter.dbcc_size = 32;
    filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    filter.dbcc_classguid = kAndroidUsbClass;
    return RegisterDeviceNotificationA(hwnd(), &filter, 0) != nullptr;
}

LRESULT CquomApkInstallerDlg::OnDeviceChange(WPARAM) { return 1; }

void CquomApkInstallerDlg::StartPhoneSearch() {
    StartJob(JOB_FIND_PHONE);
    skin()->SetText(staDev2Install, "查找设备中");
}

void CquomApkInstallerDlg::RunPhoneSearchJob() {}
void CquomApkInstallerDlg::OnPhoneChosen(unsigned) {}
void CquomApkInstallerDlg::OnLocationChosen(int) {}
void CquomApkInstallerDlg::ShowPhoneMenu() {}
void CquomApkInstallerDlg::ShowInstallLocationMenu() {}
