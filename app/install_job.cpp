// The install job. (Filled in by the install job work.)
#include "main_window.h"
#include "shared_instance.h"

void CquomApkInstallerDlg::OnInstallClicked() {}

void CquomApkInstallerDlg::StartJob(int kind) {
    jobKind = kind;
    HANDLE thread = CreateThread(nullptr, 0, JobThread, this, 0, nullptr);
    if (thread) CloseHandle(thread);
}

DWORD WINAPI CquomApkInstallerDlg::JobThread(LPVOID window) {
    auto* self = static_cast<CquomApkInstallerDlg*>(window);
    int kind = self->jobKind;
    EnterCriticalSection(&jobLock);
    g_sharedInstance.installing = 1;
    if (kind == JOB_FIND_PHONE) self->RunPhoneSearchJob();
    if (kind == JOB_INSTALL) self->RunInstallJob();
    g_sharedInstance.installing = 0;
    LeaveCriticalSection(&jobLock);
    return 1;
}

void CquomApkInstallerDlg::RunInstallJob() {}
void CquomApkInstallerDlg::OnPushProgress(int) {}
